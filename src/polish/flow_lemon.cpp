// The minimum cut over LEMON's Preflow (Goldberg-Tarjan push-relabel, highest label, with the
// gap heuristic), started from a preflow built by rounds of pushes along shortest residual paths
// toward the sink (warm_start_preflow) and handed to Preflow through its own init(flowMap).
// Whatever that warm start routes or leaves, Preflow's two phases end with a maximum flow; the
// source side is read from its residual network: every node that the source reaches. That set is
// the same for every maximum flow (the smallest source side of a minimum cut), so the cut does
// not depend on how the flow was found.
//
// The network is kept twice, both allocated once per polish and grown when a step needs more:
// in compressed rows (each inner arc beside its reverse) for the warm start and the residual
// search, and as LEMON's SmartDigraph, whose arc k is the row arc k, for Preflow.
#include <algorithm>
#include <lemon/preflow.h>
#include <lemon/smart_graph.h>
#include <vector>

#include "polish/flow_network.h"

using Digraph = lemon::SmartDigraph;
using CapacityMap = Digraph::ArcMap<long long>;
using FlowMap = Digraph::ArcMap<long long>;

struct FlowNetwork {
    std::int32_t innerNodes = 0;
    // as added: the undirected edges and each node's terminal capacities
    std::vector<std::int32_t> edgeEnds; // 2k, 2k + 1: the ends of edge k
    std::vector<long long> edgeCapacity;
    std::vector<long long> sourceCapacity, sinkCapacity;
    // compressed rows: node v's arcs are rowStart[v] .. rowStart[v + 1] - 1; arc k goes to
    // head[k], reverse[k] is the arc back; residual[k] is arc k's residual capacity (its own
    // capacity less its flow, plus the flow on its reverse) and reverseResidual[k] that of
    // reverse[k], kept beside it so that a search toward the sink reads each row in order
    std::vector<std::int32_t> rowStart, head, reverse;
    std::vector<long long> capacity, residual, reverseResidual;
    std::vector<long long> sinkFlow, excess;
    std::vector<std::int32_t> distance, queue;
    Digraph graph;
    CapacityMap lemonCapacity{graph};
    FlowMap lemonFlow{graph};
};

const char *const FLOW_LIBRARY_NAME = "LEMON Preflow";

FlowNetwork *allocate_flow_network(std::int64_t max_nodes, std::int64_t max_edges) {
    FlowNetwork *network = new FlowNetwork;
    const size_t nodes = (size_t)max_nodes;
    const size_t arcs = (size_t)(2 * max_edges);
    network->edgeEnds.reserve(arcs);
    network->edgeCapacity.reserve((size_t)max_edges);
    network->sourceCapacity.reserve(nodes);
    network->sinkCapacity.reserve(nodes);
    network->rowStart.reserve(nodes + 1);
    network->head.reserve(arcs);
    network->reverse.reserve(arcs);
    network->capacity.reserve(arcs);
    network->residual.reserve(arcs);
    network->reverseResidual.reserve(arcs);
    network->sinkFlow.reserve(nodes);
    network->excess.reserve(nodes);
    network->distance.reserve(nodes);
    network->queue.reserve(nodes);
    network->graph.reserveNode((int)(max_nodes + 2));
    network->graph.reserveArc((int)(arcs + nodes));
    return network;
}

void start_flow_network(FlowNetwork *network, std::int32_t inner_nodes) {
    network->innerNodes = inner_nodes;
    network->edgeEnds.clear();
    network->edgeCapacity.clear();
    network->sourceCapacity.assign((size_t)inner_nodes, 0);
    network->sinkCapacity.assign((size_t)inner_nodes, 0);
}

void add_source_arc(FlowNetwork *network, std::int32_t v, std::int64_t capacity) {
    network->sourceCapacity[(size_t)v] = capacity;
}

void add_sink_arc(FlowNetwork *network, std::int32_t v, std::int64_t capacity) {
    network->sinkCapacity[(size_t)v] = capacity;
}

void add_flow_edge(FlowNetwork *network, std::int32_t u, std::int32_t v, std::int64_t capacity) {
    network->edgeEnds.push_back(u);
    network->edgeEnds.push_back(v);
    network->edgeCapacity.push_back(capacity);
}

namespace {

// Sorts the edges' arcs into rows (counting sort by tail, in the order the edges came).
void build_rows(FlowNetwork *network) {
    const size_t n = (size_t)network->innerNodes;
    const size_t arcs = network->edgeEnds.size();
    std::vector<std::int32_t> &row = network->rowStart;
    row.assign(n + 1, 0);
    for (size_t a = 0; a < arcs; a++) {
        row[(size_t)network->edgeEnds[a] + 1]++;
    }
    for (size_t v = 0; v < n; v++) {
        row[v + 1] += row[v];
    }
    network->head.resize(arcs);
    network->reverse.resize(arcs);
    network->capacity.resize(arcs);
    // queue serves as each row's next free place
    std::vector<std::int32_t> &next = network->queue;
    next.assign(row.begin(), row.end() - 1);
    for (size_t e = 0; e < network->edgeCapacity.size(); e++) {
        const std::int32_t u = network->edgeEnds[2 * e];
        const std::int32_t v = network->edgeEnds[2 * e + 1];
        const std::int32_t uv = next[(size_t)u]++;
        const std::int32_t vu = next[(size_t)v]++;
        network->head[(size_t)uv] = v;
        network->head[(size_t)vu] = u;
        network->reverse[(size_t)uv] = vu;
        network->reverse[(size_t)vu] = uv;
        network->capacity[(size_t)uv] = network->edgeCapacity[e];
        network->capacity[(size_t)vu] = network->edgeCapacity[e];
    }
}

// Labels with their distance to the sink, in the residual network, the nodes that can reach it
// (distance -1 for the others) and lists them in queue by distance. With stop_at_excess, the
// search ends once every node with excess is labelled (the farther ones are not needed).
void label_distances(FlowNetwork *network, bool stop_at_excess) {
    const std::int32_t n = network->innerNodes;
    std::vector<std::int32_t> &distance = network->distance;
    std::vector<std::int32_t> &queue = network->queue;
    distance.assign((size_t)n, -1);
    queue.clear();
    std::int64_t unlabelled_excess = 0;
    for (std::int32_t v = 0; v < n; v++) {
        unlabelled_excess += network->excess[(size_t)v] > 0 ? 1 : 0;
    }
    for (std::int32_t v = 0; v < n; v++) {
        if (network->sinkCapacity[(size_t)v] > network->sinkFlow[(size_t)v]) {
            distance[(size_t)v] = 1;
            queue.push_back(v);
            unlabelled_excess -= network->excess[(size_t)v] > 0 ? 1 : 0;
        }
    }
    for (size_t h = 0; h < queue.size() && (!stop_at_excess || unlabelled_excess > 0); h++) {
        const std::int32_t w = queue[h];
        for (std::int32_t k = network->rowStart[(size_t)w]; k < network->rowStart[(size_t)w + 1];
             k++) {
            const std::int32_t u = network->head[(size_t)k];
            if (distance[(size_t)u] < 0 && network->reverseResidual[(size_t)k] > 0) {
                distance[(size_t)u] = distance[(size_t)w] + 1;
                queue.push_back(u);
                unlabelled_excess -= network->excess[(size_t)u] > 0 ? 1 : 0;
            }
        }
    }
}

// The most rounds of the warm start, and the share of the excess left routable that a round
// must route for the next one to run (1 / ROUND_PROGRESS_DIVISOR).
constexpr int WARM_START_ROUNDS = 64;
constexpr long long ROUND_PROGRESS_DIVISOR = 64;

// A preflow to start Preflow from: every source arc saturated, then rounds of one sweep each:
// the nodes that can reach the sink are labelled with their residual distance to it, and from
// the farthest down each node's excess is pushed to nodes one arc nearer (the sink arc first;
// on an inner arc, flow on its reverse is cancelled before its own flow grows) as far as the
// residual capacities take it. Whatever cannot go on stays as excess, so that the flow is always a
// preflow. The rounds stop when no node with excess can reach the sink, when a round routes less
// than a small share of the routable excess, or after WARM_START_ROUNDS; Preflow moves what is
// left.
void warm_start_preflow(FlowNetwork *network) {
    const std::int32_t n = network->innerNodes;
    network->residual.assign(network->capacity.begin(), network->capacity.end());
    network->reverseResidual.resize(network->head.size());
    for (size_t k = 0; k < network->head.size(); k++) {
        network->reverseResidual[k] = network->capacity[(size_t)network->reverse[k]];
    }
    network->sinkFlow.assign((size_t)n, 0);
    network->excess.assign(network->sourceCapacity.begin(), network->sourceCapacity.end());
    for (int round = 0; round < WARM_START_ROUNDS; round++) {
        label_distances(network, true);
        long long routable = 0;
        for (const std::int32_t v : network->queue) {
            routable += network->excess[(size_t)v];
        }
        if (routable == 0) {
            return;
        }
        long long routed = 0;
        for (size_t q = network->queue.size(); q-- > 0;) {
            const std::int32_t v = network->queue[q];
            long long excess = network->excess[(size_t)v];
            if (excess == 0) {
                continue;
            }
            const std::int32_t nearer = network->distance[(size_t)v] - 1;
            if (nearer == 0) {
                const long long pushed = std::min(excess, network->sinkCapacity[(size_t)v] -
                                                              network->sinkFlow[(size_t)v]);
                network->sinkFlow[(size_t)v] += pushed;
                excess -= pushed;
                routed += pushed;
            }
            for (std::int32_t k = network->rowStart[(size_t)v];
                 k < network->rowStart[(size_t)v + 1] && excess > 0; k++) {
                const std::int32_t w = network->head[(size_t)k];
                if (network->distance[(size_t)w] != nearer) {
                    continue;
                }
                const long long pushed = std::min(excess, network->residual[(size_t)k]);
                if (pushed == 0) {
                    continue;
                }
                const std::int32_t back = network->reverse[(size_t)k];
                network->residual[(size_t)k] -= pushed;
                network->reverseResidual[(size_t)k] += pushed;
                network->residual[(size_t)back] += pushed;
                network->reverseResidual[(size_t)back] -= pushed;
                network->excess[(size_t)w] += pushed;
                excess -= pushed;
            }
            network->excess[(size_t)v] = excess;
        }
        if (routed * ROUND_PROGRESS_DIVISOR < routable) {
            return;
        }
    }
}

// LEMON's copy of the network, arc k being the row arc k, then the terminal arcs; the flow map
// holds the warm start.
void build_lemon_network(FlowNetwork *network) {
    Digraph &g = network->graph;
    const std::int32_t n = network->innerNodes;
    g.clear();
    for (std::int32_t v = 0; v < n + 2; v++) {
        g.addNode();
    }
    for (std::int32_t v = 0; v < n; v++) {
        for (std::int32_t k = network->rowStart[(size_t)v]; k < network->rowStart[(size_t)v + 1];
             k++) {
            const Digraph::Arc arc =
                g.addArc(g.nodeFromId(v), g.nodeFromId(network->head[(size_t)k]));
            // the net flow from v over the edge, on the arc of its direction
            network->lemonCapacity[arc] = network->capacity[(size_t)k];
            network->lemonFlow[arc] =
                std::max(0LL, network->capacity[(size_t)k] - network->residual[(size_t)k]);
        }
    }
    for (std::int32_t v = 0; v < n; v++) {
        if (network->sourceCapacity[(size_t)v] > 0) {
            const Digraph::Arc arc = g.addArc(g.nodeFromId(n), g.nodeFromId(v));
            network->lemonCapacity[arc] = network->sourceCapacity[(size_t)v];
            network->lemonFlow[arc] = network->sourceCapacity[(size_t)v];
        }
        if (network->sinkCapacity[(size_t)v] > 0) {
            const Digraph::Arc arc = g.addArc(g.nodeFromId(v), g.nodeFromId(n + 1));
            network->lemonCapacity[arc] = network->sinkCapacity[(size_t)v];
            network->lemonFlow[arc] = network->sinkFlow[(size_t)v];
        }
    }
}

// Reads Preflow's flow back into the rows' residual capacities (inner arcs) and the source arcs'
// residual capacities (into excess, which the warm start no longer needs).
void read_lemon_flow(FlowNetwork *network, const FlowMap &flow) {
    const Digraph &g = network->graph;
    const std::int32_t n = network->innerNodes;
    const std::int32_t inner_arcs = (std::int32_t)network->head.size();
    for (std::int32_t k = 0; k < inner_arcs; k++) {
        const std::int32_t back = network->reverse[(size_t)k];
        network->residual[(size_t)k] =
            network->capacity[(size_t)k] - flow[g.arcFromId(k)] + flow[g.arcFromId(back)];
    }
    std::int32_t arc = inner_arcs;
    for (std::int32_t v = 0; v < n; v++) {
        network->excess[(size_t)v] = 0;
        if (network->sourceCapacity[(size_t)v] > 0) {
            network->excess[(size_t)v] =
                network->sourceCapacity[(size_t)v] - flow[g.arcFromId(arc++)];
        }
        arc += network->sinkCapacity[(size_t)v] > 0 ? 1 : 0;
    }
}

// Marks in sourceSide the nodes that the source reaches in the residual network of the flow
// read by read_lemon_flow.
void mark_source_side(FlowNetwork *network, std::uint8_t *source_side) {
    const std::int32_t n = network->innerNodes;
    std::vector<std::int32_t> &queue = network->queue;
    queue.clear();
    for (std::int32_t v = 0; v < n; v++) {
        source_side[v] = network->excess[(size_t)v] > 0 ? 1 : 0;
        if (source_side[v]) {
            queue.push_back(v);
        }
    }
    for (size_t h = 0; h < queue.size(); h++) {
        const std::int32_t v = queue[h];
        for (std::int32_t k = network->rowStart[(size_t)v]; k < network->rowStart[(size_t)v + 1];
             k++) {
            const std::int32_t w = network->head[(size_t)k];
            if (!source_side[w] && network->residual[(size_t)k] > 0) {
                source_side[w] = 1;
                queue.push_back(w);
            }
        }
    }
}

} // namespace

void find_minimum_cut(FlowNetwork *network, std::uint8_t *source_side) {
    build_rows(network);
    warm_start_preflow(network);
    build_lemon_network(network);
    Digraph &g = network->graph;
    const std::int32_t n = network->innerNodes;
    lemon::Preflow<Digraph, CapacityMap> preflow(g, network->lemonCapacity, g.nodeFromId(n),
                                                 g.nodeFromId(n + 1));
    preflow.flowMap(network->lemonFlow);
    // the warm start is a preflow by construction; were it not, Preflow starts from zero
    if (!preflow.init(network->lemonFlow)) {
        preflow.init();
    }
    // a maximum preflow, then the excess it leaves returned to the source: a maximum flow
    preflow.startFirstPhase();
    preflow.startSecondPhase();
    read_lemon_flow(network, network->lemonFlow);
    mark_source_side(network, source_side);
}

void free_flow_network(FlowNetwork *network) {
    delete network;
}
