// The minimum cut over LEMON's Preflow (Goldberg-Tarjan push-relabel, highest label, with the
// global relabelling and gap heuristics), on a SmartDigraph whose arrays keep their capacity
// from one step to the next. Preflow starts from the preflow of one sweep toward the sink
// (sweep_preflow), through its own init(flowMap): the minimum cut is Preflow's.
#include <algorithm>
#include <lemon/preflow.h>
#include <lemon/smart_graph.h>
#include <vector>

#include "polish/flow_network.h"

using Digraph = lemon::SmartDigraph;
using CapacityMap = Digraph::ArcMap<long long>;

using FlowMap = Digraph::ArcMap<long long>;

struct FlowNetwork {
    Digraph graph;
    CapacityMap capacity{graph};
    FlowMap flow{graph};
    std::vector<int> distance; // per node, arcs to the sink (-1: none)
    std::vector<int> queue;    // the nodes in the order of their distance
    std::vector<long long> excess;
    std::int32_t innerNodes = 0;
};

const char *const FLOW_LIBRARY_NAME = "LEMON Preflow";

FlowNetwork *allocate_flow_network(std::int64_t max_nodes, std::int64_t max_edges) {
    FlowNetwork *network = new FlowNetwork;
    network->graph.reserveNode((int)(max_nodes + 2));
    network->graph.reserveArc((int)(2 * max_edges + max_nodes));
    return network;
}

void start_flow_network(FlowNetwork *network, std::int32_t inner_nodes) {
    network->graph.clear();
    for (std::int32_t v = 0; v < inner_nodes + 2; v++) {
        network->graph.addNode();
    }
    network->innerNodes = inner_nodes;
}

void add_source_arc(FlowNetwork *network, std::int32_t v, std::int64_t capacity) {
    Digraph &g = network->graph;
    const Digraph::Arc arc = g.addArc(g.nodeFromId(network->innerNodes), g.nodeFromId(v));
    network->capacity[arc] = capacity;
}

void add_sink_arc(FlowNetwork *network, std::int32_t v, std::int64_t capacity) {
    Digraph &g = network->graph;
    const Digraph::Arc arc = g.addArc(g.nodeFromId(v), g.nodeFromId(network->innerNodes + 1));
    network->capacity[arc] = capacity;
}

void add_flow_edge(FlowNetwork *network, std::int32_t u, std::int32_t v, std::int64_t capacity) {
    Digraph &g = network->graph;
    network->capacity[g.addArc(g.nodeFromId(u), g.nodeFromId(v))] = capacity;
    network->capacity[g.addArc(g.nodeFromId(v), g.nodeFromId(u))] = capacity;
}

namespace {

// A preflow to start Preflow from: every source arc saturated, then, from the nodes farthest
// from the sink down, each node's excess pushed along its arcs to nodes one arc nearer to the
// sink (the sink arc first) as far as they take it. Whatever cannot go on stays as excess, so
// that the flow is a preflow; Preflow's first phase then moves only what this sweep left.
void sweep_preflow(FlowNetwork *network) {
    Digraph &g = network->graph;
    const int nodes = network->innerNodes + 2;
    const int source = network->innerNodes;
    const int sink = source + 1;
    network->distance.assign((size_t)nodes, -1);
    network->excess.assign((size_t)nodes, 0);
    network->queue.clear();
    network->queue.push_back(sink);
    network->distance[(size_t)sink] = 0;
    for (size_t head = 0; head < network->queue.size(); head++) {
        const Digraph::Node v = g.nodeFromId(network->queue[head]);
        for (Digraph::InArcIt arc(g, v); arc != lemon::INVALID; ++arc) {
            const int u = g.id(g.source(arc));
            if (network->distance[(size_t)u] < 0 && u != source) {
                network->distance[(size_t)u] = network->distance[(size_t)g.id(v)] + 1;
                network->queue.push_back(u);
            }
        }
    }
    for (Digraph::ArcIt arc(g); arc != lemon::INVALID; ++arc) {
        network->flow[arc] = 0;
    }
    for (Digraph::OutArcIt arc(g, g.nodeFromId(source)); arc != lemon::INVALID; ++arc) {
        network->flow[arc] = network->capacity[arc];
        network->excess[(size_t)g.id(g.target(arc))] += network->capacity[arc];
    }
    for (size_t k = network->queue.size(); k-- > 1;) {
        const int v = network->queue[k];
        long long excess = network->excess[(size_t)v];
        const int nearer = network->distance[(size_t)v] - 1;
        for (Digraph::OutArcIt arc(g, g.nodeFromId(v)); arc != lemon::INVALID && excess > 0;
             ++arc) {
            const int w = g.id(g.target(arc));
            if (network->distance[(size_t)w] != nearer) {
                continue;
            }
            const long long pushed = std::min(excess, network->capacity[arc]);
            network->flow[arc] = pushed;
            network->excess[(size_t)w] += pushed;
            excess -= pushed;
        }
        network->excess[(size_t)v] = excess;
    }
}

} // namespace

void find_minimum_cut(FlowNetwork *network, std::uint8_t *source_side) {
    Digraph &g = network->graph;
    lemon::Preflow<Digraph, CapacityMap> preflow(g, network->capacity,
                                                 g.nodeFromId(network->innerNodes),
                                                 g.nodeFromId(network->innerNodes + 1));
    sweep_preflow(network);
    preflow.flowMap(network->flow);
    preflow.init(network->flow);
    // the first phase alone yields a minimum cut: the nodes that cannot reach the sink
    preflow.startFirstPhase();
    for (std::int32_t v = 0; v < network->innerNodes; v++) {
        source_side[v] = preflow.minCut(g.nodeFromId(v)) ? 1 : 0;
    }
}

void free_flow_network(FlowNetwork *network) {
    delete network;
}
