// Population generation, parent selection, crossover and replacement.
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <set>

#include "common/clock.h"

#include "mollan/population.h"
#include "mollan_fixture.h"

namespace {

using MollanPopulationTest = MollanTest;

// Recounts each member from its array instead of relying on kept volumes. The ASSERT comes first
// so that no objective is taken of an invalid bipartition; it leaves only this helper, and the
// calling test goes on.
void expect_population_valid() {
    for (std::int32_t i = 0; i < p; i++) {
        SCOPED_TRACE("member " + std::to_string(i));
        Recount r = recount(as_vector(popPool[i]));
        ASSERT_TRUE(r.valid());
        EXPECT_EQ(popSol[i], r.objective());
    }
}

// Limit -1 means the time is up before the first member, yet the population must still be complete
// and valid. The far limit leaves room for redraws.
TEST_F(MollanPopulationTest, EveryMemberHoldsTwoSidesOfPositiveVolumeAndItsOwnObjective) {
    struct Case {
        const char *name;
        std::string graph;
        std::int32_t limit;
    } cases[] = {
        {"two triangles", TWO_TRIANGLES, 1000000},
        // draws at low ps put every vertex with neighbours on one side most of the time
        {"path and seven vertices without neighbours", "10 2\n2\n1 3\n2\n", 1000000},
        {"60 vertices", "", 1000000},
        {"60 vertices, time up", "", -1},
    };
    std::mt19937 gen(5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty graph text stands for a random graph. Both such cases draw from the same
        // generator, one after the other, so their graphs differ.
        load(c.graph.empty() ? random_graph_text(60, 0.08, gen) : c.graph);
        for (unsigned seed = 1; seed <= 3; seed++) {
            start_clock(c.limit);
            // LS records strict improvements only, so without this reset the best of the previous
            // seed, or of the previous graph, could survive and hide this one's.
            globalBestSol = MAX_INT;
            seed_random(seed);
            generate_pop();
            expect_population_valid();
            std::int64_t best = MAX_INT;
            for (std::int32_t i = 0; i < p; i++) {
                best = std::min(best, popSol[i]);
            }
            EXPECT_EQ(globalBestSol, best) << "every member passed through LS";
            // At MAX_INT no member improved on the initial value, so globalsetFlag was not written
            // in this round and says nothing about it.
            if (globalBestSol < MAX_INT) { // on a path of 3 every bipartition has conductance 1
                EXPECT_EQ(recount(as_vector(globalsetFlag)).objective(), globalBestSol);
            }
        }
        free_memory();
    }
}

// A member is redrawn only while time remains. With a limit of 0, ps goes from 0.5 to 0.25 and
// stops there; ps shows this for the last member only, as it restarts at 0.5 for each.
TEST_F(MollanPopulationTest, WithRunTimeZeroEveryMemberIsDrawnOnce) {
    std::mt19937 gen(2);
    load(random_graph_text(40, 0.1, gen));
    start_clock(0);
    globalBestSol = MAX_INT;
    seed_random(9);
    generate_pop();
    EXPECT_EQ(ps, 0.25) << "the last member was drawn at 0.5 only";
    expect_population_valid();
}

// Member i holds i in its first entry (crossover and copies do not look at the values).
void label_members(const std::vector<std::int64_t> &sols) {
    // The number in entry 0 lets a test tell from an array alone which member it was copied from,
    // even when objectives tie.
    for (std::int32_t i = 0; i < p; i++) {
        std::fill(popPool[i], popPool[i] + nbNodes, 0);
        popPool[i][0] = i;
        popSol[i] = sols[(size_t)i];
    }
}

// The three populations cover all objectives tied at 5, many ties among 0 to 2, and mostly
// distinct values below 1000. Ties matter because the two parents must differ by member number,
// not by objective.
TEST_F(MollanPopulationTest, ChooseParentNeverCopiesTheSameMemberIntoBoth) {
    load(TWO_TRIANGLES);
    std::mt19937 gen(1);
    for (int population = 0; population < 3; population++) {
        std::vector<std::int64_t> sols((size_t)p);
        for (auto &s : sols) {
            s = population == 0 ? 5 : (std::int64_t)(gen() % (population == 1 ? 3 : 1000));
        }
        sols[99] = MAX_INT; // the unique worst never wins a tournament of two distinct members
        label_members(sols);
        std::set<std::int32_t> moms;
        for (unsigned seed = 1; seed <= 300; seed++) {
            seed_random(seed);
            choose_parent();
            EXPECT_NE(mom[0], dad[0]);
            EXPECT_NE(mom[0], 99);
            EXPECT_NE(dad[0], 99);
            moms.insert(mom[0]);
        }
        // A low bar that catches a selection stuck on a few members: the winners over 300 seeds
        // must include more than 20 different ones.
        EXPECT_GT(moms.size(), 20u);
    }
}

// With two vertices the only permitted length is 1, so the result does not depend on the seed: mom
// 0 1 and dad 1 0 become 1 1 and 0 0. Length 0 would leave both as they were, and length 2 would
// swap them whole.
TEST_F(MollanPopulationTest, CrossoverExchangesAPrefixOfOneToNMinusOneEntries) {
    load("2 1\n2\n1\n");
    for (unsigned seed = 1; seed <= 50; seed++) {
        seed_random(seed);
        mom[0] = 0;
        mom[1] = 1;
        dad[0] = 1;
        dad[1] = 0;
        crossover();
        EXPECT_EQ(mom[0], 1);
        EXPECT_EQ(mom[1], 1);
        EXPECT_EQ(dad[0], 0);
        EXPECT_EQ(dad[1], 0);
    }
    free_memory();

    load(TWO_TRIANGLES);
    std::set<int> lengths;
    for (unsigned seed = 1; seed <= 100; seed++) {
        seed_random(seed);
        std::fill(mom, mom + 6, 0);
        std::fill(dad, dad + 6, 1);
        crossover();
        // Mom starts all 0 and dad all 1, so the run of leading ones in mom is the exchanged
        // length. The loop after it checks that no entry beyond that prefix moved and that dad
        // received the matching zeros.
        int pos = 0;
        while (pos < 6 && mom[pos] == 1) {
            pos++;
        }
        lengths.insert(pos);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(mom[i], i < pos ? 1 : 0);
            EXPECT_EQ(dad[i], i < pos ? 0 : 1);
        }
    }
    // The set must match exactly: lengths 0 and 6 never occur, and 100 seeds are enough to show
    // each length between them.
    EXPECT_EQ(lengths, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(MollanPopulationTest, UpdatePopReplacesAWorstMemberOnlyByABetterNewObjective) {
    load(TWO_TRIANGLES);
    // Members 0 .. 99 hold objectives 1000 + i (member 99 the worst) unless a case says
    // otherwise; mom is labelled 1000, dad 2000.
    struct Replacement {
        // Number of the member that is overwritten; sol and label are what its slot holds
        // afterwards, the label telling mom's array from dad's.
        int member;
        std::int64_t sol;
        int label;
    };
    struct Case {
        const char *name;
        // Pairs of member number and objective that override the 1000 + i pattern before the
        // update.
        std::vector<std::pair<int, std::int64_t>> changes;
        std::int64_t sol_mom, sol_dad;
        std::vector<Replacement> replacements;
        // Member whose array and objective must be exposed as setFlag and localBestSol. Ties go to
        // the lower number: when 99 and 98 both end at 7, it is 98.
        int best_member;
    } cases[] = {
        {"both better: mom replaces 99, then dad the new worst 98",
         {},
         10,
         20,
         {{99, 10, 1000}, {98, 20, 2000}},
         99},
        {"mom's objective equals a member's: a duplicate, whatever the arrays",
         {},
         1050,
         20,
         {{99, 20, 2000}},
         99},
        {"equal offspring objectives, neither a duplicate: the test precedes both, both go in",
         {},
         7,
         7,
         {{99, 7, 1000}, {98, 7, 2000}},
         98},
        {"equal to the worst: not inserted", {}, 1099, 1099, {}, 0},
        {"worse than the worst: not inserted", {}, 5000, 5000, {}, 0},
        {"two members tied for the best: the lower number", {{40, 3}, {20, 3}}, 5000, 5000, {}, 20},
        {"dad better than mom: mom goes in, dad takes the next worst",
         {},
         30,
         5,
         {{99, 30, 1000}, {98, 5, 2000}},
         98},
    };
    // The graph stays loaded across cases, since label_members rewrites each member's array and
    // objective.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> sols((size_t)p);
        for (std::int32_t i = 0; i < p; i++) {
            sols[(size_t)i] = 1000 + i;
        }
        for (auto [i, s] : c.changes) {
            sols[(size_t)i] = s;
        }
        label_members(sols);
        std::fill(mom, mom + nbNodes, 0);
        std::fill(dad, dad + nbNodes, 0);
        // Labels outside 0 to 99 cannot be confused with a member's own number.
        mom[0] = 1000;
        dad[0] = 2000;
        solMom = c.sol_mom;
        solDad = c.sol_dad;
        // In these cases the worst member is unique at each replacement, 99 at 1099 and then 98 at
        // 1098, so the seed does not influence the outcome.
        seed_random(1);
        update_pop();
        std::vector<std::int64_t> expected = sols;
        std::vector<std::int32_t> labels((size_t)p);
        for (std::int32_t i = 0; i < p; i++) {
            labels[(size_t)i] = i;
        }
        for (const Replacement &r : c.replacements) {
            expected[(size_t)r.member] = r.sol;
            labels[(size_t)r.member] = r.label;
        }
        EXPECT_EQ(std::vector<std::int64_t>(popSol, popSol + p), expected);
        for (std::int32_t i = 0; i < p; i++) {
            EXPECT_EQ(popPool[i][0], labels[(size_t)i]) << "member " << i;
        }
        EXPECT_EQ(setFlag[0], labels[(size_t)c.best_member]);
        EXPECT_EQ(localBestSol, expected[(size_t)c.best_member]);
    }
}

// Mom's 500 is below the worst value 900 and equals no member's objective, so she goes in; dad's
// 100 is a duplicate and stays out. Just one replacement takes place, and its member is predicted
// from the first draw of the same seed: a draw of 7 gives 7 % 3 = 1, which is member 50.
TEST_F(MollanPopulationTest, AmongMembersTiedForTheWorstTheReplacedOneIsDrawnUniformly) {
    load(TWO_TRIANGLES);
    std::vector<std::int64_t> sols((size_t)p, 100);
    const std::vector<int> worst = {3, 50, 97};
    for (int i : worst) {
        sols[(size_t)i] = 900;
    }
    std::set<int> replaced;
    for (unsigned seed = 1; seed <= 60; seed++) {
        // The previous update overwrote one of the tied members, so the population is restored for
        // each seed.
        label_members(sols);
        solMom = 500;
        solDad = 100; // a duplicate
        seed_random(seed);
        const int expected = worst[(size_t)(random_draw() % 3)];
        seed_random(seed);
        update_pop();
        for (std::int32_t i = 0; i < p; i++) {
            EXPECT_EQ(popSol[i], i == expected ? 500 : sols[(size_t)i]);
        }
        replaced.insert(expected);
    }
    EXPECT_EQ(replaced.size(), 3u);
}

// Both offspring equal existing objectives and are left out as duplicates. No member is strictly
// below MAX_INT, so the search for the best keeps its starting choice, member 0, and must still
// fill setFlag and localBestSol.
TEST_F(MollanPopulationTest, WhenEveryObjectiveIsConductanceOneMemberZeroIsExposed) {
    load(TWO_TRIANGLES);
    label_members(std::vector<std::int64_t>((size_t)p, MAX_INT));
    solMom = solDad = MAX_INT;
    update_pop();
    EXPECT_EQ(setFlag[0], 0);
    EXPECT_EQ(localBestSol, MAX_INT);
}

} // namespace
