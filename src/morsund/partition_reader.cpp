// morsund's METIS partition: read once per invocation into metisFlag.
#include <cstdlib>

#include "common/fatal.h"
#include "common/graph.h"
#include "common/partition_file.h"

#include "morsund/metis_start.h"

std::int32_t *metisFlag = nullptr;

void read_metis(const char *filename) {
    metisFlag = checked_alloc<std::int32_t>(nbNodes, "metisFlag");
    read_partition_file(filename, "Error in read_metis()-1\n", metisFlag);
    report_empty_side(filename, metisFlag);
}
