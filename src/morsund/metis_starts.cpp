// The starts computed by METIS: the graph copied once into METIS's index type, then one call of
// METIS_PartGraphKway per start with gpmetis's k-way options.
#include "morsund/metis_starts.h"

#include <cstdlib>
#include <metis.h>

#include "common/fatal.h"
#include "common/graph.h"

namespace {

idx_t *metisXadj = nullptr;
idx_t *metisAdjncy = nullptr;
idx_t *metisPart = nullptr;

long long adjacency_entries() {
    long long entries = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        entries += adjacLength[v];
    }
    return entries;
}

} // namespace

int metis_start_ufactor(int k) {
    return METIS_UFACTOR_CYCLE[(k - 1) % METIS_UFACTOR_COUNT];
}

long long metis_copy_bytes() {
    return (long long)sizeof(idx_t) * (2 * (long long)nbNodes + 1 + adjacency_entries());
}

bool metis_graph_fits_index() {
    constexpr long long LIMIT = IDXTYPEWIDTH == 32 ? 0x7fffffffLL : 0x7fffffffffffffffLL;
    return (long long)nbNodes < LIMIT && adjacency_entries() <= LIMIT;
}

void make_metis_graph() {
    free_metis_graph();
    const long long entries = adjacency_entries();
    metisXadj = checked_alloc<idx_t>(nbNodes + 1, "the METIS graph");
    metisAdjncy = checked_alloc<idx_t>(entries > 0 ? entries : 1, "the METIS graph");
    metisPart = checked_alloc<idx_t>(nbNodes, "the METIS partition");
    long long next = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        metisXadj[v] = (idx_t)next;
        for (std::int64_t i = 0; i < adjacLength[v]; i++) {
            metisAdjncy[next++] = (idx_t)adjacTable[v][i];
        }
    }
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
