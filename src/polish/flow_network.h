// The s-t minimum cut behind the polish, over LEMON's Preflow: one network per polish, rebuilt in
// place for each step. Nodes 0 .. innerNodes - 1 are the vertices of the
// side a step works on; the source and the sink are implicit. Capacities are 64-bit and must
// keep every sum of them below 2^62 (the polish checks this before it builds a network).
#pragma once

#include <cstdint>

struct FlowNetwork;

// A network with room for maxNodes inner nodes and maxEdges edges between them (terminal arcs
// come on top, one per inner node); it grows past that room when a later step needs more.
FlowNetwork *allocate_flow_network(std::int64_t max_nodes, std::int64_t max_edges);

// Empties the network and gives it innerNodes inner nodes, without terminal arcs or edges.
void start_flow_network(FlowNetwork *network, std::int32_t inner_nodes);

// An arc from the source to inner node v (source) or from v to the sink (sink) of capacity
// capacity > 0; at most one of the two per node.
void add_source_arc(FlowNetwork *network, std::int32_t v, std::int64_t capacity);
void add_sink_arc(FlowNetwork *network, std::int32_t v, std::int64_t capacity);

// An undirected edge between inner nodes u and v: capacity in each direction.
void add_flow_edge(FlowNetwork *network, std::int32_t u, std::int32_t v, std::int64_t capacity);

// Computes a minimum s-t cut and sets sourceSide[v] to 1 for each inner node on its source
// side, 0 for the others. The source side is the smallest one: the nodes that the source
// reaches in the residual network of a maximum flow, the same for every maximum flow.
void find_minimum_cut(FlowNetwork *network, std::uint8_t *source_side);

// The name of the flow library, for messages.
extern const char *const FLOW_LIBRARY_NAME;

void free_flow_network(FlowNetwork *network);
