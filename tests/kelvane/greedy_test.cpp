// The greedy construction's sampling, drawn ahead of its evaluations, against the plain loop it
// replaces: one draw, one read of setVS and one offer per sample, in draw order.
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/state.h"

#include "kelvane/greedy.h"
#include "kelvane/memory.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

void plain_sample_additions(const std::int32_t *set, TieList<AddingSample> &adding) {
    const std::int64_t samples = sizeVS;
    for (std::int64_t s = 0; s < samples; s++) {
        const std::int64_t pos = rand_index(sizeVS);
        const std::int64_t u = setVS[pos];
        if (volumeS + adjacLength[u] <= 0 || volumeVS - adjacLength[u] <= 0) {
            continue;
        }
        adding.offer(eval_move(set, u, adjacLength[u]), AddingSample{pos, u});
    }
}

void expect_same_list(const TieList<AddingSample> &fast, const TieList<AddingSample> &plain) {
    ASSERT_EQ(fast.best, plain.best);
    ASSERT_EQ(fast.count, plain.count);
    for (std::int32_t k = 0; k < plain.count; k++) {
        ASSERT_EQ(fast.entries[k].pos, plain.entries[k].pos) << "entry " << k;
        ASSERT_EQ(fast.entries[k].node, plain.entries[k].node) << "entry " << k;
    }
}

// Graphs of several kinds: a ring of five 5-cliques, smaller than the samples drawn ahead; a
// grid; a star of
// 12000 leaves, where every leaf ties once the centre is in S, so that the tie list fills past
// its capacity; a power-law graph beside as many isolated vertices, so that starts of volume 0
// meet samples of degree 0, which no evaluation may take; a geometric graph.
std::vector<std::string> graphs() {
    Adjacency with_isolated = build_preferential_attachment(1500, 2, 5);
    with_isolated.resize(3001);
    return {format_metis(build_ring_of_cliques(5, 5)), format_metis(build_grid(120, 101)),
            format_metis(build_star(12000)), format_metis(with_isolated),
            format_metis(build_random_geometric(2000, 3))};
}

// Long move sequences: greedy steps as the construction makes them, and once a construction
// would end, random moves of VS vertices to S that lead it on to other states; at every step the
// sampling gives the same tie list and consumes the same draws as the plain loop.
TEST(GreedySampling, SamplesDrawnAheadEqualThePlainLoop) {
    auto plain = std::make_unique<TieList<AddingSample>>();
    auto fast = std::make_unique<TieList<AddingSample>>();
    for (const std::string &text : graphs()) {
        load_graph_text(text);
        std::vector<std::int32_t> set((size_t)nbNodes);
        for (unsigned seed_value = 1; seed_value <= 5; seed_value++) {
            SCOPED_TRACE("n = " + std::to_string(nbNodes) + ", seed " + std::to_string(seed_value));
            seed_random(seed_value);
            std::int64_t sol = 0;
            generate_initialize(set.data(), sol);
            plain->reset();
            fast->reset();
            for (int step = 0; step < 300 && sizeVS > 1; step++) {
                const RandomState before = randomState;
                plain_sample_additions(set.data(), *plain);
                const RandomState after = randomState;
                randomState = before;
                sample_additions(*fast);
                ASSERT_NO_FATAL_FAILURE(expect_same_list(*fast, *plain)) << "step " << step;
                ASSERT_EQ(randomState.next, after.next);
                ASSERT_EQ(memcmp(randomState.ring, after.ring, sizeof after.ring), 0);
                AddingSample chosen;
                if (plain->count > 0 && plain->best < sol) {
                    chosen = plain->entries[random_draw() % plain->count];
                    sol = plain->best;
                } else {
                    chosen.pos = rand_index(sizeVS);
                    chosen.node = setVS[chosen.pos];
                    if (volumeVS - adjacLength[chosen.node] <= 0) {
                        continue;
                    }
                    sol = MAX_INT;
                    plain->reset();
                    fast->reset();
                }
                setVS[chosen.pos] = setVS[sizeVS - 1];
                move_node_to_S(set.data(), chosen.node);
            }
        }
        free_memory();
    }
}

} // namespace
