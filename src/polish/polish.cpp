#include "polish/polish.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"

#include "polish/flow_network.h"

namespace {

// Capacities and their sums stay below this bound, so that no sum the flow library forms can
// overflow 64 bits.
constexpr std::int64_t CAPACITY_LIMIT = (std::int64_t)1 << 62;

// The node and arc numbers of the flow library are 32-bit.
constexpr long long NUMBERING_LIMIT = 2147483647LL - 2;

// The state of one polish call, allocated once by start_polish.
struct Polish {
    std::int32_t *membership;
    std::int32_t *order;      // side 0's vertices in order[0 .. size[0]), side 1's after
    std::int32_t *localIndex; // a vertex's node in the current network, or -1
    std::uint8_t *sourceSide; // per node of the current network, from find_minimum_cut
    FlowNetwork *network;
    std::int64_t size[2];
    std::int64_t volume[2];
    std::int64_t cut;
    std::int64_t objective;
    std::int64_t steps;
    PolishObserver onImprovement;
};

// The edges with both ends on side `side` of membership.
std::int64_t count_inner_edges(const std::int32_t *membership, std::int32_t side) {
    std::int64_t entries = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        if (membership[v] != side) {
            continue;
        }
        for (std::int64_t j = 0; j < adjacLength[v]; j++) {
            entries += membership[adjacTable[v][j]] == side ? 1 : 0;
        }
    }
    return entries / 2;
}

// Counts the partition and fills the side order; false when a side has volume 0 or the graph is
// beyond the 32-bit numbering (nothing is allocated then).
bool start_polish(Polish &p, std::int32_t *membership, PolishObserver on_improvement) {
    const PartitionCounts counts = count_partition(membership);
    if (counts.volume[0] == 0 || counts.volume[1] == 0 || nbNodes > NUMBERING_LIMIT) {
        return false;
    }
    p.membership = membership;
    p.onImprovement = on_improvement;
    for (int side = 0; side < 2; side++) {
        p.size[side] = counts.size[side];
        p.volume[side] = counts.volume[side];
    }
    p.cut = counts.cut;
    p.objective = objective_value(p.cut, p.volume[0], p.volume[1]);
    p.steps = 0;
    p.order = checked_alloc<std::int32_t>(nbNodes, "the polish's side order");
    p.localIndex = checked_alloc<std::int32_t>(nbNodes, "the polish's network index");
    p.sourceSide = checked_alloc<std::uint8_t>(nbNodes, "the polish's minimum cut");
    std::int64_t next[2] = {0, p.size[0]};
    for (std::int64_t v = 0; v < nbNodes; v++) {
        p.order[next[membership[v]]++] = (std::int32_t)v;
        p.localIndex[v] = -1;
    }
    const int larger = p.size[0] >= p.size[1] ? 0 : 1;
    p.network = allocate_flow_network(p.size[larger], count_inner_edges(membership, larger));
    return true;
}

void free_polish(Polish &p) {
    free_flow_network(p.network);
    free(p.order);
    free(p.localIndex);
    free(p.sourceSide);
}

// One MQI step on side a; true when it was kept. The network: from the source to each vertex v
// of A, alpha deg(v); from v to the sink, beta times v's neighbours outside A; each edge inside
// A, beta both ways; alpha / beta = cut / vol(A) in lowest terms. A source side {s} + T costs
// alpha (vol(A) - vol(T)) + beta cut(T), so the minimum cut minimises cut(T) - phi vol(T). Each
// vertex keeps only the difference of its two terminal arcs, which changes every cut by the
// same amount.
bool polish_step(Polish &p, std::int32_t a) {
    const std::int64_t lo = a == 0 ? 0 : p.size[0];
    const std::int64_t k = p.size[a];
    // arcs: at most vol(A) edge ends and one terminal arc per vertex
    if (p.cut == 0 || k < 2 || p.volume[a] + k > NUMBERING_LIMIT) {
        return false;
    }
    const std::int64_t divisor = std::gcd(p.cut, p.volume[a]);
    const std::int64_t alpha = p.cut / divisor;
    const std::int64_t beta = p.volume[a] / divisor;
    if (alpha + beta > (CAPACITY_LIMIT - 1) / p.volume[a]) { // (alpha + beta) vol(A) < 2^62
        return false;
    }
    std::int32_t *members = p.order + lo;
    for (std::int64_t i = 0; i < k; i++) {
        p.localIndex[members[i]] = (std::int32_t)i;
    }
    start_flow_network(p.network, (std::int32_t)k);
    for (std::int64_t i = 0; i < k; i++) {
        const std::int32_t v = members[i];
        std::int64_t outside = 0;
        for (std::int64_t j = 0; j < adjacLength[v]; j++) {
            const std::int32_t u = p.localIndex[adjacTable[v][j]];
            if (u < 0) {
                outside++;
            } else if (u > i) {
                add_flow_edge(p.network, (std::int32_t)i, u, beta);
            }
        }
        const std::int64_t difference = alpha * adjacLength[v] - beta * outside;
        if (difference > 0) {
            add_source_arc(p.network, (std::int32_t)i, difference);
        } else if (difference < 0) {
            add_sink_arc(p.network, (std::int32_t)i, -difference);
        }
    }
    find_minimum_cut(p.network, p.sourceSide);

    // the partition T against the rest
    std::int64_t size_t_side = 0;
    std::int64_t volume_t = 0;
    std::int64_t cut_t = 0;
    for (std::int64_t i = 0; i < k; i++) {
        if (!p.sourceSide[i]) {
            continue;
        }
        const std::int32_t v = members[i];
        size_t_side++;
        volume_t += adjacLength[v];
        for (std::int64_t j = 0; j < adjacLength[v]; j++) {
            const std::int32_t u = p.localIndex[adjacTable[v][j]];
            cut_t += u < 0 || !p.sourceSide[u] ? 1 : 0;
        }
    }
    const std::int64_t total = p.volume[0] + p.volume[1];
    bool kept = false;
    std::int64_t objective = p.objective;
    if (size_t_side > 0 && size_t_side < k && volume_t > 0) {
        objective = objective_value(cut_t, volume_t, total - volume_t);
        kept = objective < p.objective;
    }
    if (kept) {
        // A's entries of order: T first on side 0 (the rest begins side 1), last on side 1
        std::int64_t front = 0;
        std::int64_t back = k - 1;
        const std::uint8_t first = a == 0 ? 1 : 0;
        while (front <= back) {
            if (p.sourceSide[p.localIndex[members[front]]] == first) {
                front++;
            } else {
                const std::int32_t swapped = members[front];
                members[front] = members[back];
                members[back--] = swapped;
            }
        }
        for (std::int64_t i = 0; i < k; i++) {
            const std::int32_t v = members[i];
            if (!p.sourceSide[p.localIndex[v]]) {
                p.membership[v] = 1 - a;
            }
        }
        const std::int64_t moved = k - size_t_side;
        p.size[a] = size_t_side;
        p.size[1 - a] += moved;
        p.volume[a] = volume_t;
        p.volume[1 - a] = total - volume_t;
        p.cut = cut_t;
        p.objective = objective;
        p.steps++;
    }
    for (std::int64_t i = 0; i < k; i++) {
        p.localIndex[members[i]] = -1;
    }
    if (kept && p.onImprovement != nullptr) {
        p.onImprovement(p.objective);
    }
    return kept;
}

PolishResult finish_polish(Polish &p, std::int64_t before) {
    free_polish(p);
    return {before, p.objective, p.steps};
}

// The result of a call that could not polish: -1 when a side has volume 0.
PolishResult unpolished(const std::int32_t *membership) {
    const PartitionCounts counts = count_partition(membership);
    if (counts.volume[0] == 0 || counts.volume[1] == 0) {
        return {-1, -1, 0};
    }
    const std::int64_t objective = objective_value(counts.cut, counts.volume[0], counts.volume[1]);
    return {objective, objective, 0};
}

} // namespace

PolishResult polish_partition(std::int32_t *membership, PolishObserver on_improvement) {
    Polish p;
    if (!start_polish(p, membership, on_improvement)) {
        return unpolished(membership);
    }
    const std::int64_t before = p.objective;
    std::int32_t side = p.volume[0] <= p.volume[1] ? 0 : 1;
    int idle = 0; // consecutive steps not kept, each on the other side
    while (idle < 2) {
        if (polish_step(p, side)) {
            idle = 0;
        } else {
            idle++;
            side = 1 - side;
        }
    }
    return finish_polish(p, before);
}

PolishResult
polish_side(std::int32_t *membership, std::int32_t side, PolishObserver on_improvement) {
    Polish p;
    if (!start_polish(p, membership, on_improvement)) {
        return unpolished(membership);
    }
    const std::int64_t before = p.objective;
    while (polish_step(p, side)) {
    }
    return finish_polish(p, before);
}

namespace {

std::int64_t count_neighbour_entries() {
    std::int64_t entries = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        entries += adjacLength[v];
    }
    return entries;
}

} // namespace

long long polish_memory_bytes() {
    return nbNodes * (POLISH_BYTES_PER_GRAPH_VERTEX + POLISH_BYTES_PER_SIDE_VERTEX) +
           count_neighbour_entries() * POLISH_BYTES_PER_SIDE_ENTRY;
}

void check_polish_memory(long long bytes_in_use) {
    const std::int64_t entries = count_neighbour_entries();
    if (nbNodes > NUMBERING_LIMIT || entries / 2 + nbNodes > NUMBERING_LIMIT / 2) {
        fprintf(stderr,
                "polish: %lld vertices and %lld edges are beyond the 32-bit node and arc "
                "numbers of %s\n",
                (long long)nbNodes, (long long)(entries / 2), FLOW_LIBRARY_NAME);
        end_process(-1);
    }
    const long long needed = polish_memory_bytes();
    const long long left = memory_budget_bytes() - graph_memory_bytes() - bytes_in_use;
    if (needed > left) {
        fprintf(stderr,
                "polish: the flow network of %lld vertices and %lld edges needs %lld bytes, "
                "more than the %lld bytes of memory left\n",
                (long long)nbNodes, (long long)(entries / 2), needed, left < 0 ? 0 : left);
        end_process(-1);
    }
}

const char *polish_flow_library() {
    return FLOW_LIBRARY_NAME;
}
