// The slot hash against a map: random insertions and removals of keys, up to the capacity the
// table was sized for, leave every key findable with its slot and every removed key absent. The
// small tables make long probe runs that wrap around the end, which the removals must close up.
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

#include "index/slot_hash.h"

namespace {

TEST(SlotHashTest, RandomInsertionsAndRemovalsAnswerAsAMap) {
    std::mt19937_64 gen(5);
    for (std::int64_t capacity : {1, 5, 8, 100}) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        allocate_slot_hash(capacity);
        EXPECT_GE(slotHashMask + 1, 2 * (std::uint64_t)capacity);
        clear_slot_hash();
        // keys of the class index's form (degree, neighbours in S, side) and arbitrary words
        std::vector<std::uint64_t> keys;
        for (std::uint64_t k = 0; k < 3 * (std::uint64_t)capacity + 3; k++) {
            keys.push_back(k % 2 == 0 ? (k << 33) | ((k / 2) << 1) | (k & 1) : gen());
        }
        std::map<std::uint64_t, std::int32_t> ref;
        for (int step = 0; step < 4000; step++) {
            const std::uint64_t key = keys[gen() % keys.size()];
            const auto at = ref.find(key);
            if (at != ref.end()) {
                forget_key(key);
                ref.erase(at);
            } else if ((std::int64_t)ref.size() < capacity) {
                const std::uint64_t entry = find_key_entry(key);
                ASSERT_LT(slotHashSlots[entry], 0) << "an absent key's entry is empty";
                const std::int32_t slot = (std::int32_t)(gen() % 1000);
                fill_key_entry(entry, key, slot);
                ref[key] = slot;
            }
            for (std::uint64_t k : keys) {
                const auto found = ref.find(k);
                ASSERT_EQ(find_slot(k), found == ref.end() ? -1 : found->second) << "step " << step;
            }
        }
        // a cleared table holds nothing
        clear_slot_hash();
        for (std::uint64_t k : keys) {
            EXPECT_EQ(find_slot(k), -1);
        }
        free_slot_hash();
    }
}

} // namespace
