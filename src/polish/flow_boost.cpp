// The minimum cut over Boost.Graph: push_relabel_max_flow (POLISH_FLOW_BOOST_PR) or
// boykov_kolmogorov_max_flow (POLISH_FLOW_BOOST_BK) on a compressed sparse row graph built for
// each step from the arcs collected in arrays that keep their capacity between steps. The
// source side is what the source reaches in the residual network.
#include "polish/flow_network.h"

#if POLISH_FLOW_BOOST_PR || POLISH_FLOW_BOOST_BK

#include <boost/graph/boykov_kolmogorov_max_flow.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/push_relabel_max_flow.hpp>
#include <boost/property_map/property_map.hpp>
#include <utility>
#include <vector>

using Graph = boost::compressed_sparse_row_graph<boost::directedS,
                                                 boost::no_property,
                                                 boost::no_property,
                                                 boost::no_property,
                                                 std::uint32_t,
                                                 std::uint32_t>;
using Edge = Graph::edge_descriptor;

// Holds the arcs twice: as they were added, and laid out by source for Boost. Inner nodes are 0 to
// innerNodes - 1, the source is innerNodes and the sink innerNodes + 1. Each step calls
// start_flow_network, then the add functions, then find_minimum_cut, which sorts the arcs, runs
// the flow and searches the residual network.
struct FlowNetwork {
    std::int32_t innerNodes = 0;
    // arcs in insertion order; arc 2k and 2k + 1 are each other's reverse
    std::vector<std::uint32_t> arcSource, arcTarget;
    std::vector<long long> arcCapacity;
    // the same arcs sorted by source (the graph's edge order)
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sorted;
    // rowStart holds row offsets only until the arcs are placed; position leads from an arc's
    // insertion index to its graph index.
    std::vector<std::uint32_t> position, rowStart;
    // These two and reverse are indexed in graph order, unlike arcCapacity, which follows
    // insertion order.
    std::vector<long long> capacity, residual;
    std::vector<Edge> reverse;
};

const long long FLOW_BYTES_PER_NODE = 100;
const long long FLOW_BYTES_PER_EDGE_END = 60;
#if POLISH_FLOW_BOOST_BK
const char *const FLOW_LIBRARY_NAME = "Boost.Graph boykov_kolmogorov_max_flow";
#else
const char *const FLOW_LIBRARY_NAME = "Boost.Graph push_relabel_max_flow";
#endif

FlowNetwork *allocate_flow_network(std::int64_t max_nodes, std::int64_t max_edges) {
    FlowNetwork *network = new FlowNetwork;
    // A reservation only: push_back still grows the arrays when a step brings more arcs.
    const size_t arcs = (size_t)(4 * max_edges + 2 * max_nodes);
    network->arcSource.reserve(arcs);
    network->arcTarget.reserve(arcs);
    network->arcCapacity.reserve(arcs);
    return network;
}

// Must run before the add functions, because innerNodes fixes the source and sink numbers they
// store in the arcs.
void start_flow_network(FlowNetwork *network, std::int32_t inner_nodes) {
    network->innerNodes = inner_nodes;
    network->arcSource.clear();
    network->arcTarget.clear();
    network->arcCapacity.clear();
}

namespace {

// Pushing both arcs together is what makes k ^ 1 the reverse of arc k: pair 3 is arcs 6 and 7. An
// arc added alone would shift every later pair.
void add_pair(
    FlowNetwork *network, std::uint32_t u, std::uint32_t v, long long forward, long long backward) {
    network->arcSource.push_back(u);
    network->arcTarget.push_back(v);
    network->arcCapacity.push_back(forward);
    network->arcSource.push_back(v);
    network->arcTarget.push_back(u);
    network->arcCapacity.push_back(backward);
}

} // namespace

// The reverse arc has capacity 0, so it can only take back flow sent along the forward one. The
// flow algorithms need it to exist.
void add_source_arc(FlowNetwork *network, std::int32_t v, std::int64_t capacity) {
    add_pair(network, (std::uint32_t)network->innerNodes, (std::uint32_t)v, capacity, 0);
}

void add_sink_arc(FlowNetwork *network, std::int32_t v, std::int64_t capacity) {
    add_pair(network, (std::uint32_t)v, (std::uint32_t)network->innerNodes + 1, capacity, 0);
}

// One pair is enough for an undirected edge: each arc carries the full capacity and is also the
// other's reverse.
void add_flow_edge(FlowNetwork *network, std::int32_t u, std::int32_t v, std::int64_t capacity) {
    add_pair(network, (std::uint32_t)u, (std::uint32_t)v, capacity, capacity);
}

void find_minimum_cut(FlowNetwork *network, std::uint8_t *source_side) {
    const std::uint32_t nodes = (std::uint32_t)network->innerNodes + 2;
    const size_t arcs = network->arcSource.size();
    // counting sort of the arcs by source: position[k] is arc k's index in the graph
    network->rowStart.assign(nodes + 1, 0);
    // Counts go one entry up so that the sums below give first indices. One inner node with a
    // source arc and a sink arc has 2, 1 and 1 arcs leaving nodes 0, 1 and 2, and rowStart becomes
    // 0, 2, 3, 4.
    for (size_t k = 0; k < arcs; k++) {
        network->rowStart[network->arcSource[k] + 1]++;
    }
    for (std::uint32_t v = 0; v < nodes; v++) {
        network->rowStart[v + 1] += network->rowStart[v];
    }
    network->position.resize(arcs);
    network->sorted.resize(arcs);
    for (size_t k = 0; k < arcs; k++) {
        // Takes the row's next free place, so arcs of one source keep their insertion order.
        // Afterwards rowStart[v] is the end of row v, no longer its start.
        const std::uint32_t p = network->rowStart[network->arcSource[k]]++;
        network->position[k] = p;
        network->sorted[p] = {network->arcSource[k], network->arcTarget[k]};
    }
    // With edges_are_sorted the graph keeps the given order, so an arc's edge index is its place p
    // in sorted. The property arrays filled below rely on this.
    Graph g(boost::edges_are_sorted, network->sorted.begin(), network->sorted.end(), nodes);
    network->capacity.resize(arcs);
    network->residual.assign(arcs, 0);
    network->reverse.resize(arcs);
    for (size_t k = 0; k < arcs; k++) {
        const std::uint32_t p = network->position[k];
        const std::uint32_t r = network->position[k ^ 1];
        network->capacity[p] = network->arcCapacity[k];
        // An edge descriptor here is a source node and an edge index. The reverse arc starts at
        // this arc's target, so it can be built without searching the graph.
        network->reverse[p] = Edge(network->arcTarget[k], r);
    }
    auto edge_index = get(boost::edge_index, g);
    auto capacity = boost::make_iterator_property_map(network->capacity.begin(), edge_index);
    auto residual = boost::make_iterator_property_map(network->residual.begin(), edge_index);
    auto reverse = boost::make_iterator_property_map(network->reverse.begin(), edge_index);
    const std::uint32_t s = nodes - 2;
    const std::uint32_t t = nodes - 1;
#if POLISH_FLOW_BOOST_BK
    // Working maps for the algorithm, not read after it returns.
    std::vector<Edge> predecessor(nodes);
    std::vector<boost::default_color_type> color(nodes);
    std::vector<long> distance(nodes);
    boost::boykov_kolmogorov_max_flow(g, capacity, residual, reverse, predecessor.data(),
                                      color.data(), distance.data(), get(boost::vertex_index, g), s,
                                      t);
#else
    boost::push_relabel_max_flow(g, s, t, capacity, residual, reverse, get(boost::vertex_index, g));
#endif
    // what the source reaches through arcs with residual capacity
    std::vector<std::uint32_t> queue;
    std::vector<std::uint8_t> reached(nodes, 0);
    queue.push_back(s);
    reached[s] = 1;
    // Breadth-first search with the vector as its queue. Arcs with no residual capacity stop it,
    // and since the flow is maximum it cannot reach the sink.
    for (size_t head = 0; head < queue.size(); head++) {
        const std::uint32_t v = queue[head];
        for (auto [e, end] = out_edges(v, g); e != end; ++e) {
            const std::uint32_t w = (std::uint32_t)target(*e, g);
            if (!reached[w] && network->residual[get(edge_index, *e)] > 0) {
                reached[w] = 1;
                queue.push_back(w);
            }
        }
    }
    // Only inner nodes are written, so source_side needs innerNodes entries. A node the source
    // does not reach gets 0, even if it cannot reach the sink either.
    for (std::int32_t v = 0; v < network->innerNodes; v++) {
        source_side[v] = reached[(size_t)v];
    }
}

void free_flow_network(FlowNetwork *network) {
    delete network;
}

#endif
