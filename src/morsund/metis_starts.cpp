// The starts computed by METIS: the graph copied once into METIS's index type, then one call of
// METIS_PartGraphKway per start with gpmetis's k-way options.
#include "morsund/metis_starts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <metis.h>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"

namespace {

// The graph as row offsets and one flat neighbour array: the neighbours of v are
// metisAdjncy[metisXadj[v]] up to, but not including, metisAdjncy[metisXadj[v + 1]]. Degrees 2, 1,
// 1 give the offsets 0, 2, 3, 4. metisPart receives the part numbers of the latest call.
idx_t *metisXadj = nullptr;
idx_t *metisAdjncy = nullptr;
idx_t *metisPart = nullptr;

// Sums the degrees in long long, so that the total can be compared with METIS's index limit before
// anything is narrowed to idx_t.
long long adjacency_entries() {
    long long entries = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        entries += adjacLength[v];
    }
    return entries;
}

} // namespace

int metis_start_ufactor(int k) {
    // k counts from 1: start 1 takes entry 0, and start METIS_UFACTOR_COUNT + 1 takes entry 0
    // again.
    return METIS_UFACTOR_CYCLE[(k - 1) % METIS_UFACTOR_COUNT];
}

long long metis_copy_bytes() {
    // nbNodes + 1 offsets, nbNodes part numbers and the neighbour entries. With 4 vertices and 8
    // entries that is 17 indices, or 68 bytes at 32 bits.
    return (long long)sizeof(idx_t) * (2 * (long long)nbNodes + 1 + adjacency_entries());
}

bool metis_index_fits(long long vertices, long long entries) {
    // The entry count needs the check as well as the vertex count, because it is stored as the
    // last offset.
    constexpr long long LIMIT = IDXTYPEWIDTH == 32 ? 0x7fffffffLL : 0x7fffffffffffffffLL;
    return vertices <= LIMIT && entries <= LIMIT;
}

bool metis_graph_fits_index() {
    return metis_index_fits((long long)nbNodes, adjacency_entries());
}

void check_metis_starts_fit(int count, long long bytes_in_use) {
    if (!metis_graph_fits_index()) {
        fprintf(stderr,
                "metis starts: %lld vertices and %lld adjacency entries are beyond METIS's "
                "%d-bit index\n",
                (long long)nbNodes, adjacency_entries(), (int)IDXTYPEWIDTH);
        end_process(-1);
    }
    // Beside the copy, count + 1 arrays of 4 bytes per vertex are counted: count = 3 and 1000
    // vertices add 16000 bytes.
    const long long needed = metis_copy_bytes() + ((long long)count + 1) * (long long)nbNodes * 4;
    const long long left = memory_budget_bytes() - graph_memory_bytes() - bytes_in_use;
    if (needed > left) {
        fprintf(stderr,
                "metis starts: METIS's copy of the graph and %d starts need %lld bytes, more "
                "than the %lld bytes of memory left\n",
                count + 1, needed, left < 0 ? 0 : left);
        end_process(-1);
    }
}

void make_metis_graph() {
    // Releases an earlier copy first, so a repeated call does not leak it; on null pointers this
    // does nothing.
    free_metis_graph();
    const long long entries = adjacency_entries();
    metisXadj = checked_alloc<idx_t>(nbNodes + 1, "the METIS graph");
    // A graph without edges still requests one entry, so the allocation is never of size zero.
    metisAdjncy = checked_alloc<idx_t>(entries > 0 ? entries : 1, "the METIS graph");
    metisPart = checked_alloc<idx_t>(nbNodes, "the METIS partition");
    long long next = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        metisXadj[v] = (idx_t)next;
        for (std::int64_t i = 0; i < adjacLength[v]; i++) {
            metisAdjncy[next++] = (idx_t)adjacTable[v][i];
        }
    }
    // Closes the last vertex's row. The narrowing casts here rely on check_metis_starts_fit having
    // accepted the graph.
    metisXadj[nbNodes] = (idx_t)next;
}

void free_metis_graph() {
    free(metisXadj);
    free(metisAdjncy);
    free(metisPart);
    metisXadj = nullptr;
    metisAdjncy = nullptr;
    metisPart = nullptr;
}

// Needs the arrays of make_metis_graph. Only the seed and ufactor differ between starts; on
// failure flag is left unwritten.
bool compute_metis_start(int seed, int ufactor, std::int32_t *flag) {
    idx_t options[METIS_NOPTIONS];
    METIS_SetDefaultOptions(options);
    // what gpmetis sets for a k-way partition when given only -seed
    options[METIS_OPTION_OBJTYPE] = METIS_OBJTYPE_CUT;
    options[METIS_OPTION_CTYPE] = METIS_CTYPE_SHEM;
    options[METIS_OPTION_IPTYPE] = METIS_IPTYPE_METISRB;
    options[METIS_OPTION_RTYPE] = METIS_RTYPE_GREEDY;
    options[METIS_OPTION_NO2HOP] = 0;
    options[METIS_OPTION_MINCONN] = 0;
    options[METIS_OPTION_CONTIG] = 0;
    options[METIS_OPTION_NITER] = 10;
    options[METIS_OPTION_NCUTS] = 1;
    // Numbering from 0 matches the offsets and vertex ids built above, and makes the part numbers
    // 0 and 1, which serve directly as the sides S and VS.
    options[METIS_OPTION_NUMBERING] = 0;
    options[METIS_OPTION_DBGLVL] = 0;
    options[METIS_OPTION_SEED] = seed;
    options[METIS_OPTION_UFACTOR] = ufactor;
    idx_t nvtxs = (idx_t)nbNodes;
    idx_t ncon = 1;
    idx_t nparts = 2;
    idx_t objval = 0;
    const int status =
        METIS_PartGraphKway(&nvtxs, &ncon, metisXadj, metisAdjncy, nullptr, nullptr, nullptr,
                            &nparts, nullptr, nullptr, options, &objval, metisPart);
    if (status != METIS_OK) {
        return false;
    }
    for (std::int64_t v = 0; v < nbNodes; v++) {
        flag[v] = (std::int32_t)metisPart[v];
    }
    return true;
}

int build_metis_starts(const std::int32_t *file_flag, int count) {
    start_metis_starts(count + 1);
    if (file_flag != nullptr) {
        // Seed 0 marks the partition from the file, which is why the computed starts use seeds
        // from 1 on.
        keep_metis_start(0, 0, file_flag);
    }
    if (count > 0) {
        std::int32_t *flag = checked_alloc<std::int32_t>(nbNodes, "a METIS start");
        // One copy of the graph serves all the calls in the loop.
        make_metis_graph();
        for (int k = 1; k <= count; k++) {
            if (!compute_metis_start(k, metis_start_ufactor(k), flag)) {
                fprintf(stderr, "metis start %d: METIS_PartGraphKway failed\n", k);
                // One failed call ends the process, so no run begins with a partly computed list.
                end_process(-1);
            }
            keep_metis_start(k, metis_start_ufactor(k), flag);
        }
        free_metis_graph();
        free(flag);
    }
    // Callers take metisStarts[0] as the best start, so the list has to be sorted before it is
    // used.
    sort_metis_starts();
    return metisStartCount;
}
