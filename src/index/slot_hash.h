// The slots of the non-empty classes by class key: open addressing with linear probing in a table
// of at least twice the slots that can be in use (a power of two), so that it is at most half
// full and a probe run is short. The lookups run once per moved vertex and per neighbour of one:
// they are static inline, compiled into each file that uses them as its own helpers are, so
// that the compiler inlines them there as it would those.
#pragma once

#include <cstdint>

extern std::uint64_t *slotHashKeys;
extern std::int32_t *slotHashSlots; // -1: empty entry
extern std::uint64_t slotHashMask;  // entries - 1

// Allocates the table for at most `capacity` keys at once, contents undefined until the first
// clear_slot_hash; free_slot_hash releases it.
void allocate_slot_hash(std::int64_t capacity);
void free_slot_hash();

// Empties every entry.
void clear_slot_hash();

// The home entry of key: where its probe run starts.
static inline std::uint64_t hash_key(std::uint64_t key) {
    key ^= key >> 30;
    key *= 0xbf58476d1ce4e5b9ULL;
    key ^= key >> 27;
    key *= 0x94d049bb133111ebULL;
    key ^= key >> 31;
    return key & slotHashMask;
}

// The entry holding key, or the empty entry that ends its probe run when it is absent (where
// fill_key_entry may put it).
static inline std::uint64_t find_key_entry(std::uint64_t key) {
    std::uint64_t i = hash_key(key);
    while (slotHashSlots[i] >= 0 && slotHashKeys[i] != key) {
        i = (i + 1) & slotHashMask;
    }
    return i;
}

// The slot of key, or -1 when it is absent.
static inline std::int32_t find_slot(std::uint64_t key) {
    return slotHashSlots[find_key_entry(key)];
}

// Puts key, absent, with its slot into the empty entry that find_key_entry gave for it.
static inline void fill_key_entry(std::uint64_t entry, std::uint64_t key, std::int32_t slot) {
    slotHashKeys[entry] = key;
    slotHashSlots[entry] = slot;
}

// Removes key (present) from the table, moving later entries of its probe run back so that no
// lookup meets a hole before its entry.
static inline void forget_key(std::uint64_t key) {
    std::uint64_t hole = hash_key(key);
    while (slotHashSlots[hole] < 0 || slotHashKeys[hole] != key) {
        hole = (hole + 1) & slotHashMask;
    }
    for (std::uint64_t j = (hole + 1) & slotHashMask; slotHashSlots[j] >= 0;
         j = (j + 1) & slotHashMask) {
        const std::uint64_t home = hash_key(slotHashKeys[j]);
        // the entry at j stays when its home lies cyclically in (hole, j]
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!stays) {
            slotHashKeys[hole] = slotHashKeys[j];
            slotHashSlots[hole] = slotHashSlots[j];
            hole = j;
        }
    }
    slotHashSlots[hole] = -1;
}
