/*
 * Sizes, empties and releases the global arrays that the header's inline probes share.
 */
#include "index/slot_hash.h"

#include <cstdlib>

#include "common/fatal.h"

std::uint64_t *slotHashKeys = nullptr;
std::int32_t *slotHashSlots = nullptr;
std::uint64_t slotHashMask = 0;

void allocate_slot_hash(std::int64_t capacity) {
    std::uint64_t table = 2;
    // Doubling from 2 keeps a power of two, as masking needs: capacity 5 gives 16 entries, mask
    // 15.
    while (table < 2 * (std::uint64_t)capacity) {
        table *= 2;
    }
    slotHashMask = table - 1;
    slotHashKeys = checked_alloc<std::uint64_t>((std::int64_t)table, "class slots");
    slotHashSlots = checked_alloc<std::int32_t>((std::int64_t)table, "class slots");
}

void free_slot_hash() {
    free(slotHashKeys);
    free(slotHashSlots);
    slotHashKeys = nullptr;
    slotHashSlots = nullptr;
    slotHashMask = 0;
}

void clear_slot_hash() {
    // Old keys can stay, since probes check the slot's sign before comparing the key.
    for (std::uint64_t i = 0; i <= slotHashMask; i++) {
        slotHashSlots[i] = -1;
    }
}
