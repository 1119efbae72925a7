#include "tabu/candidate_index.h"

#include <cstdlib>
#include <vector>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"

#include "tabu/state.h"

#include "index/ordered_member_set.h"

std::int64_t candidateIndexFrom = CANDIDATE_INDEX_FROM;
std::int64_t candidateIndexPerGroup = CANDIDATE_INDEX_PER_GROUP;

namespace {

// ---- Classes and groups ------------------------------------------------------------------

// Group 2 k + side holds the classes of the k-th degree present (groupDegree[k], at least 1) on
// that side, one per count of neighbours in S (0 .. degree), from classBase[group] on.
bool indexFits = false;
std::int64_t maxDegree = 0;
std::int64_t totalVolume = 0;
std::int32_t *degreeRank = nullptr; // per degree 0 .. maxDegree: its k, or -1
std::int64_t *groupDegree = nullptr;
std::int64_t groupCount = 0;
std::int64_t *classBase = nullptr;
std::int64_t classCount = 0;
std::int32_t *classRoot = nullptr;    // per class and status (2 c + status): its ordered set
std::int64_t *groupMembers = nullptr; // per group and status (2 g + status)

// The classes tied for each list's best in the latest evaluate_candidates.
std::int64_t *tiedClasses[2] = {nullptr, nullptr};
std::int64_t tiedCount[2] = {0, 0};

// ---- Tabu status -------------------------------------------------------------------------

// The phase's iteration counter as the index follows it; a vertex is tabu while it is below
// the vertex's tenure (is_tabu).
std::int32_t indexIter = 0;
// The distinct vertices moved in the phase, in the order of their first move.
std::int32_t *phaseMoved = nullptr;
std::int64_t phaseCount = 0;
std::int64_t phaseCapacity = 0;
// Min-heap of (tenure << 32 | vertex), one entry for every tabu vertex at least; entries of a
// vertex whose tenure changed since, or repeated, are skipped when they come out.
std::int64_t *tenureHeap = nullptr;
std::int64_t heapSize = 0;
std::int64_t heapCapacity = 0;
bool outOfRoom = false;

// The vertices at the end of setCut that the current move may shift (start_indexed_move).
std::int64_t *shiftedTail = nullptr;
std::int64_t shiftedCount = 0;

inline std::int32_t status_of(std::int64_t u) {
    return is_tabu(u, indexIter) ? 1 : 0;
}

inline std::int64_t group_of(std::int64_t u) {
    return 2 * (std::int64_t)degreeRank[degvtoS[u] + degvtoVS[u]] + (setFlag[u] == 0 ? 0 : 1);
}

inline std::int64_t class_of(std::int64_t u) {
    return classBase[group_of(u)] + degvtoS[u];
}

// Takes u out of its set when it is a boundary vertex still in one (a node of size 0 is in no
// set: every node in a set counts itself).
void detach(std::int64_t u) {
    const std::int64_t p = posCut[u];
    if (p < 0 || setNodes[p].size == 0) {
        return;
    }
    const std::int32_t status = status_of(u);
    erase_set_member(classRoot[2 * class_of(u) + status], (std::int32_t)p);
    setNodes[p].size = 0;
    groupMembers[2 * group_of(u) + status]--;
}

// Puts u, when it is a boundary vertex in no set, into the set of its class and status.
void attach(std::int64_t u) {
    const std::int64_t p = posCut[u];
    if (p < 0 || setNodes[p].size != 0) {
        return;
    }
    const std::int32_t status = status_of(u);
    insert_set_member(classRoot[2 * class_of(u) + status], (std::int32_t)p);
    groupMembers[2 * group_of(u) + status]++;
}

// u, a boundary vertex in the set of status from, goes to the set of the other status.
void change_status(std::int64_t u, std::int32_t from) {
    const std::int64_t p = posCut[u];
    const std::int64_t c = class_of(u);
    const std::int64_t g = group_of(u);
    erase_set_member(classRoot[2 * c + from], (std::int32_t)p);
    insert_set_member(classRoot[2 * c + 1 - from], (std::int32_t)p);
    groupMembers[2 * g + from]--;
    groupMembers[2 * g + 1 - from]++;
}

inline std::int64_t tenure_key(std::int64_t u) {
    return ((std::int64_t)tabu_tenure(u) << 32) | u;
}

void sift_down(std::int64_t i) {
    const std::int64_t key = tenureHeap[i];
    for (;;) {
        std::int64_t child = 2 * i + 1;
        if (child >= heapSize) {
            break;
        }
        if (child + 1 < heapSize && tenureHeap[child + 1] < tenureHeap[child]) {
            child++;
        }
        if (tenureHeap[child] >= key) {
            break;
        }
        tenureHeap[i] = tenureHeap[child];
        i = child;
    }
    tenureHeap[i] = key;
}

bool push_tenure(std::int64_t key) {
    if (heapSize == heapCapacity) {
        return false;
    }
    std::int64_t i = heapSize++;
    while (i > 0 && tenureHeap[(i - 1) / 2] > key) {
        tenureHeap[i] = tenureHeap[(i - 1) / 2];
        i = (i - 1) / 2;
    }
    tenureHeap[i] = key;
    return true;
}

std::int64_t pop_tenure() {
    const std::int64_t top = tenureHeap[0];
    tenureHeap[0] = tenureHeap[--heapSize];
    if (heapSize > 0) {
        sift_down(0);
    }
    return top;
}

// The counter goes up by one: the vertices whose tenure it reaches become free.
void advance_counter() {
    const std::int64_t next = (std::int64_t)indexIter + 1;
    std::int64_t last = -1;
    while (heapSize > 0 && (tenureHeap[0] >> 32) <= next) {
        const std::int64_t key = pop_tenure();
        const std::int64_t u = key & 0xffffffffLL;
        if (key == last || tabu_tenure(u) != (key >> 32)) {
            continue; // a repeated entry, or one of an earlier tenure
        }
        last = key;
        if (posCut[u] >= 0) {
            change_status(u, 1);
        }
    }
    indexIter = (std::int32_t)next;
}

// The counter goes back to 0: every vertex moved in the phase with a positive tenure is tabu.
bool reset_counter() {
    heapSize = 0;
    for (std::int64_t k = 0; k < phaseCount; k++) {
        const std::int64_t u = phaseMoved[k];
        if (tabu_tenure(u) <= 0) {
            continue;
        }
        if (!is_tabu(u, indexIter) && posCut[u] >= 0) {
            change_status(u, 0);
        }
        if (heapSize == heapCapacity) {
            return false;
        }
        tenureHeap[heapSize++] = tenure_key(u);
    }
    for (std::int64_t i = heapSize / 2; i-- > 0;) {
        sift_down(i);
    }
    indexIter = 0;
    return true;
}

// The number of boundary removals that moving v makes (cut_set_update's, on the state before).
std::int64_t count_removals(std::int64_t v) {
    const bool leaves_vs = setFlag[v] == 1;
    const std::int64_t *own = leaves_vs ? degvtoVS : degvtoS;
    const std::int64_t *other = leaves_vs ? degvtoS : degvtoVS;
    if (other[v] == 0) {
        return 0;
    }
    std::int64_t removals = own[v] == 0 ? 1 : 0;
    for (std::int64_t j = 0; j < adjacLength[v]; j++) {
        const std::int64_t k = adjacTable[v][j];
        removals += setFlag[k] != setFlag[v] && own[k] == 1 ? 1 : 0;
    }
    return removals;
}

// The move counts of a member of class (side, degree, to_s).
MoveCounts class_move_counts(std::int64_t side, std::int64_t degree, std::int64_t to_s) {
    if (side == 1) {
        return {cG - to_s + (degree - to_s), volumeS + degree, volumeVS - degree};
    }
    return {cG + to_s - (degree - to_s), volumeS - degree, volumeVS + degree};
}

bool keeps_sides(std::int64_t side, std::int64_t degree) {
    if (side == 1) {
        return sizeVS > 1 && volumeVS - degree > 0;
    }
    return sizeS > 1 && volumeS - degree > 0;
}

inline std::int64_t class_size(std::int64_t c, std::int32_t status) {
    return setNodes[classRoot[2 * c + status]].size;
}

} // namespace

bool candidate_index_fits() {
    return indexFits;
}

bool candidate_index_exact() {
    return indexFits && volumeS + volumeVS <= MAX_INT;
}

bool candidate_index_pays() {
    return candidate_index_exact() && sizeCut >= candidateIndexFrom &&
           sizeCut >= candidateIndexPerGroup * groupCount;
}

void allocate_candidate_index() {
    indexFits = false;
    maxDegree = 0;
    totalVolume = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        maxDegree = MAX(maxDegree, adjacLength[v]);
        totalVolume += adjacLength[v];
    }
    // what CANDIDATE_INDEX_BYTES_PER_VERTEX reserves beside the set nodes: the degrees (a rank
    // and an entry of the shifted tail), the phase's moved vertices and the queue for a sixteenth
    // of the vertices each, the classes for a quarter (at least 4096 of each)
    const std::int64_t room = MAX(nbNodes / 16, (std::int64_t)4096);
    if (maxDegree + 1 > room) {
        return;
    }
    degreeRank = checked_alloc<std::int32_t>(maxDegree + 1, "the candidate index");
    for (std::int64_t d = 0; d <= maxDegree; d++) {
        degreeRank[d] = -1;
    }
    std::int64_t degrees = 0;
    classCount = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        const std::int64_t d = adjacLength[v];
        if (d > 0 && degreeRank[d] < 0) {
            degreeRank[d] = (std::int32_t)degrees++;
            classCount += 2 * (d + 1);
        }
    }
    if (classCount > 4 * room) {
        free(degreeRank);
        degreeRank = nullptr;
        return;
    }
    groupCount = 2 * degrees;
    groupDegree = checked_alloc<std::int64_t>(MAX(degrees, (std::int64_t)1), "the candidate index");
    classBase =
        checked_alloc<std::int64_t>(MAX(groupCount, (std::int64_t)1), "the candidate index");
    groupMembers =
        checked_alloc<std::int64_t>(MAX(2 * groupCount, (std::int64_t)1), "the candidate index");
    for (std::int64_t d = 1; d <= maxDegree; d++) {
        if (degreeRank[d] >= 0) {
            groupDegree[degreeRank[d]] = d;
        }
    }
    std::int64_t base = 0;
    for (std::int64_t g = 0; g < groupCount; g++) {
        classBase[g] = base;
        base += groupDegree[g / 2] + 1;
        groupMembers[2 * g] = groupMembers[2 * g + 1] = 0;
    }
    for (std::int32_t status = 0; status < 2; status++) {
        tiedClasses[status] =
            checked_alloc<std::int64_t>(MAX(groupCount, (std::int64_t)1), "the candidate index");
        tiedCount[status] = 0;
    }
    allocate_member_set_nodes();
    for (std::int64_t p = 0; p < nbNodes; p++) {
        setNodes[p].size = 0;
    }
    classRoot =
        checked_alloc<std::int32_t>(MAX(2 * classCount, (std::int64_t)1), "the candidate index");
    for (std::int64_t c = 0; c < 2 * classCount; c++) {
        classRoot[c] = emptySet;
    }
    phaseCapacity = room;
    heapCapacity = room;
    phaseMoved = checked_alloc<std::int32_t>(phaseCapacity, "the candidate index");
    tenureHeap = checked_alloc<std::int64_t>(heapCapacity, "the candidate index");
    shiftedTail = checked_alloc<std::int64_t>(maxDegree + 1, "the candidate index");
    indexFits = true;
}

void free_candidate_index() {
    if (indexFits) {
        free_member_sets();
    }
    free(degreeRank);
    free(groupDegree);
    free(classBase);
    free(groupMembers);
    free(classRoot);
    free(tiedClasses[0]);
    free(tiedClasses[1]);
    free(phaseMoved);
    free(tenureHeap);
    free(shiftedTail);
    degreeRank = nullptr;
    groupDegree = nullptr;
    classBase = nullptr;
    groupMembers = nullptr;
    classRoot = nullptr;
    tiedClasses[0] = tiedClasses[1] = nullptr;
    phaseMoved = nullptr;
    tenureHeap = nullptr;
    shiftedTail = nullptr;
    indexFits = false;
}

void build_candidate_index() {
    indexIter = 0;
    phaseCount = 0;
    heapSize = 0;
    outOfRoom = false;
    // every member is free: each class's free set is appended in increasing position, the tabu
    // root (empty) holding the latest appended member until the sets are finished
    for (std::int64_t p = 0; p < sizeCut; p++) {
        const std::int64_t u = setCut[p];
        const std::int64_t c = class_of(u);
        append_set_member(classRoot[2 * c], classRoot[2 * c + 1], (std::int32_t)p);
        groupMembers[2 * group_of(u)]++;
    }
    for (std::int64_t p = 0; p < sizeCut; p++) {
        const std::int64_t c = class_of(setCut[p]);
        if (classRoot[2 * c + 1] != emptySet) {
            finish_appended_set(classRoot[2 * c + 1]);
            classRoot[2 * c + 1] = emptySet;
        }
    }
}

void clear_candidate_index() {
    for (std::int64_t p = 0; p < sizeCut; p++) {
        const std::int64_t c = class_of(setCut[p]);
        classRoot[2 * c] = classRoot[2 * c + 1] = emptySet;
        setNodes[p].size = 0;
    }
    for (std::int64_t g = 0; g < 2 * groupCount; g++) {
        groupMembers[g] = 0;
    }
}

void start_indexed_move(std::int64_t v) {
    if (tabuTenure[v] - tenureBase < INT32_MIN) { // v's first move in the phase
        if (phaseCount == phaseCapacity) {
            outOfRoom = true;
        } else {
            phaseMoved[phaseCount++] = (std::int32_t)v;
        }
    }
    // each removal moves the last entry of setCut into the freed slot: with r removals, only
    // the last r entries before the move can be shifted
    const std::int64_t removals = count_removals(v);
    shiftedCount = 0;
    for (std::int64_t p = sizeCut - removals; p < sizeCut; p++) {
        shiftedTail[shiftedCount++] = setCut[p];
        detach(setCut[p]);
    }
    detach(v);
    for (std::int64_t j = 0; j < adjacLength[v]; j++) {
        detach(adjacTable[v][j]);
    }
}

bool finish_indexed_move(std::int64_t v, bool improved) {
    attach(v);
    for (std::int64_t j = 0; j < adjacLength[v]; j++) {
        attach(adjacTable[v][j]);
    }
    for (std::int64_t k = 0; k < shiftedCount; k++) {
        attach(shiftedTail[k]);
    }
    if (outOfRoom) {
        return false;
    }
    if (is_tabu(v, indexIter) && !push_tenure(tenure_key(v))) {
        return false;
    }
    if (improved) {
        return reset_counter();
    }
    advance_counter();
    return true;
}

void evaluate_candidates(TieSummary &free_list, TieSummary &tabu_list) {
    TieSummary *lists[2] = {&free_list, &tabu_list};
    std::int64_t total[2] = {0, 0};
    for (std::int32_t status = 0; status < 2; status++) {
        lists[status]->best = MAX_INT;
        lists[status]->count = 0;
        tiedCount[status] = 0;
    }
    for (std::int64_t g = 0; g < groupCount; g++) {
        const std::int64_t side = g & 1;
        const std::int64_t degree = groupDegree[g / 2];
        if (groupMembers[2 * g] + groupMembers[2 * g + 1] == 0 || !keeps_sides(side, degree)) {
            continue;
        }
        for (std::int32_t status = 0; status < 2; status++) {
            if (groupMembers[2 * g + status] == 0) {
                continue;
            }
            // the best class of the group: the fewest neighbours in S on side S, the most on VS
            std::int64_t to_s = side == 0 ? 0 : degree;
            const std::int64_t step = side == 0 ? 1 : -1;
            while (classRoot[2 * (classBase[g] + to_s) + status] == emptySet) {
                to_s += step;
            }
            const MoveCounts c = class_move_counts(side, degree, to_s);
            const std::int64_t value = objective_value(c.cut, c.volumeS, c.volumeVS);
            TieSummary &list = *lists[status];
            const std::int64_t cls = classBase[g] + to_s;
            if (value < list.best) {
                list.best = value;
                tiedClasses[status][0] = cls;
                tiedCount[status] = 1;
                total[status] = class_size(cls, status);
            } else if (value == list.best) {
                tiedClasses[status][tiedCount[status]++] = cls;
                total[status] += class_size(cls, status);
            }
        }
    }
    for (std::int32_t status = 0; status < 2; status++) {
        lists[status]->count = (std::int32_t)MIN(total[status], (std::int64_t)TIE_CAPACITY);
    }
}

std::int64_t select_candidate(bool tabu, std::int32_t index) {
    const std::int32_t status = tabu ? 1 : 0;
    const std::int64_t *tied = tiedClasses[status];
    if (tiedCount[status] == 1) {
        return setCut[select_set_member(classRoot[2 * tied[0] + status], index)];
    }
    // the smallest position with index + 1 tied members up to it
    std::int64_t low = 0;
    std::int64_t high = sizeCut - 1;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        std::int64_t members = 0;
        for (std::int64_t k = 0; k < tiedCount[status]; k++) {
            members += count_set_members_up_to(classRoot[2 * tied[k] + status], middle);
        }
        if (members >= (std::int64_t)index + 1) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return setCut[low];
}

void limit_candidate_index_room(std::int64_t most) {
    phaseCapacity = MIN(phaseCapacity, most);
    heapCapacity = MIN(heapCapacity, most);
}

bool is_candidate_index_consistent() {
    if (!indexFits) {
        return false;
    }
    std::int64_t members = 0;
    std::vector<std::int64_t> group_members((size_t)(2 * groupCount), 0);
    for (std::int64_t c = 0; c < classCount; c++) {
        for (std::int32_t status = 0; status < 2; status++) {
            std::int64_t in_set = 0;
            auto belongs = [c, status](std::int64_t p) {
                return p < sizeCut && class_of(setCut[p]) == c && status_of(setCut[p]) == status;
            };
            if (!check_member_set(classRoot[2 * c + status], -1, nbNodes, belongs, in_set)) {
                return false;
            }
            members += in_set;
            if (in_set > 0) {
                group_members[(
                    size_t)(2 * group_of(setCut[select_set_member(classRoot[2 * c + status], 0)]) +
                            status)] += in_set;
            }
        }
    }
    if (members != sizeCut) {
        return false;
    }
    for (std::int64_t g = 0; g < 2 * groupCount; g++) {
        if (group_members[(size_t)g] != groupMembers[g]) {
            return false;
        }
    }
    for (std::int64_t p = sizeCut; p < nbNodes; p++) {
        if (setNodes[p].size != 0) {
            return false;
        }
    }
    // the queue: a heap, every entry above the counter, every tabu vertex in it
    std::vector<char> queued((size_t)nbNodes, 0);
    for (std::int64_t i = 0; i < heapSize; i++) {
        if ((i > 0 && tenureHeap[(i - 1) / 2] > tenureHeap[i]) ||
            (tenureHeap[i] >> 32) <= indexIter) {
            return false;
        }
        const std::int64_t u = tenureHeap[i] & 0xffffffffLL;
        if (tenureHeap[i] == tenure_key(u)) {
            queued[(size_t)u] = 1;
        }
    }
    std::vector<char> listed((size_t)nbNodes, 0);
    for (std::int64_t k = 0; k < phaseCount; k++) {
        listed[(size_t)phaseMoved[k]] = 1;
    }
    for (std::int64_t u = 0; u < nbNodes; u++) {
        if ((is_tabu(u, indexIter) && !queued[(size_t)u]) ||
            (tabuTenure[u] - tenureBase >= INT32_MIN && !listed[(size_t)u])) {
            return false;
        }
    }
    return true;
}
