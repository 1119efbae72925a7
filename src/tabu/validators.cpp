// check_sol: the whole bipartition state against a recomputation from a membership array.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/fatal.h"
#include "common/graph.h"

#include "tabu/state.h"

// Checks the incrementally kept bipartition state against values recomputed from set, going from
// totals to per-vertex degrees, the objective, the VS list and the cut list. Most later
// comparisons build on earlier ones, and the first mismatch prints what differs and goes to
// fatal(). It is not read-only: setVS and setCut end up in ascending order and posCut is
// renumbered to match, so positions in these lists noted before the call no longer hold.
void check_sol(const std::int32_t *set, const std::int64_t &sol) {
    const PartitionCounts counts = count_partition(set);
    const std::int64_t volumeS_check = counts.volume[0];
    const std::int64_t volumeVS_check = counts.volume[1];
    const std::int64_t cG_check = counts.cut;
    if (volumeS != volumeS_check) {
        printf("volumeS=%lld, volumeS_check=%lld\n", (long long)volumeS, (long long)volumeS_check);
        fatal("Error volumeS in check_sol()\n");
    }
    if (volumeVS != volumeVS_check) {
        printf("volumeVS=%lld, volumeVS_check=%lld\n", (long long)volumeVS,
               (long long)volumeVS_check);
        fatal("Error volumeVS in check_sol()\n");
    }
    if (cG != cG_check) {
        printf("cG=%lld, cG_check=%lld\n", (long long)cG, (long long)cG_check);
        fatal("Error cG in check_sol()\n");
    }
    auto *deg_s = checked_alloc<std::int64_t>(nbNodes, "check_sol");
    auto *deg_vs = checked_alloc<std::int64_t>(nbNodes, "check_sol");
    for (std::int64_t i = 0; i < nbNodes; i++) {
        deg_s[i] = 0;
        deg_vs[i] = 0;
        for (std::int64_t j = 0; j < adjacLength[i]; j++) {
            // Side 0 counts as S and every other value as VS, so a vertex whose neighbours lie on
            // sides 0, 1 and 1 must have degvtoS 1 and degvtoVS 2.
            if (set[adjacTable[i][j]] == 0) {
                deg_s[i]++;
            } else {
                deg_vs[i]++;
            }
        }
    }
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (degvtoS[i] != deg_s[i]) {
            printf("Error no. %lld\n", (long long)i);
            fatal("Error degvtoS[] in check_sol()\n");
        }
        if (degvtoVS[i] != deg_vs[i]) {
            printf("Error no. %lld\n", (long long)i);
            fatal("Error degvtoVS[] in check_sol()\n");
        }
    }
    // The comparison is exact because both values are fixed-point integers. Dividing by 1e10
    // serves the message only: 2500000000 prints as 0.2500000000.
    std::int64_t sol_check = objective_value(cG_check, volumeS_check, volumeVS_check);
    if (sol != sol_check) {
        printf("sol=%.10f, sol_check=%.10f\n", (double)sol / 1e10, (double)sol_check / 1e10);
        fatal("Error sol in check_sol()\n");
    }
    // Vertex ids are distinct, so any sort gives the order of the exchange sort.
    std::sort(setVS, setVS + sizeVS);
    auto *vs_check = checked_alloc<std::int64_t>(nbNodes, "check_sol");
    std::int64_t sizeVS_check = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (setFlag[i] == 1) {
            vs_check[sizeVS_check++] = i;
        }
    }
    // The sizes must agree before the entries are compared, as the next loop indexes setVS up to
    // the recomputed size.
    if (sizeVS != sizeVS_check) {
        printf("sizeVS=%lld, sizeVS_check=%lld\n", (long long)sizeVS, (long long)sizeVS_check);
        fatal("Error sizeVS in check_sol()\n");
    }
    for (std::int64_t t = 0; t < sizeVS_check; t++) {
        if (setVS[t] != vs_check[t]) {
            printf("Error no. %lld\n", (long long)t);
            fatal("Error setVS[] in check_sol()\n");
        }
    }
    // This has to run before the sort below, which renumbers posCut from setCut and would hide a
    // broken link between the two. It also rules out duplicates, since one vertex cannot hold two
    // positions.
    for (std::int64_t t = 0; t < sizeCut; t++) {
        if (posCut[setCut[t]] != t) {
            printf("Error no. %lld\n", (long long)t);
            fatal("Error cutSet[] and posCut[] in check_sol()\n");
        }
    }
    // Sorting moves the entries, so every position is rebuilt, with -1 for vertices outside the
    // list. For example, setCut 7, 2, 5 becomes 2, 5, 7 and posCut[7] goes from 0 to 2.
    std::sort(setCut, setCut + sizeCut);
    for (std::int64_t i = 0; i < nbNodes; i++) {
        posCut[i] = -1;
    }
    for (std::int64_t t = 0; t < sizeCut; t++) {
        posCut[setCut[t]] = t;
    }
    auto *cut_check = checked_alloc<std::int64_t>(nbNodes, "check_sol");
    auto *pos_check = checked_alloc<std::int64_t>(nbNodes, "check_sol");
    std::int64_t size_cut_check = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        pos_check[i] = -1;
        for (std::int64_t j = 0; j < adjacLength[i]; j++) {
            if (set[adjacTable[i][j]] != set[i]) {
                cut_check[size_cut_check] = i;
                pos_check[i] = size_cut_check;
                size_cut_check++;
                // One neighbour on the other side is enough; going on would list the vertex again
                // for each further one.
                break;
            }
        }
    }
    // Both lists are ascending and absent vertices hold -1, so equal positions for all vertices
    // also prove equal members and equal sizes.
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (posCut[i] != pos_check[i]) {
            printf("Error no. %lld\n", (long long)i);
            fatal("Error posCut[] in check_sol()\n");
        }
    }
    free(deg_s);
    free(deg_vs);
    free(vs_check);
    free(cut_check);
    free(pos_check);
}
