# The METIS library (Debian: libmetis-dev): sets METIS_FOUND, METIS_INCLUDE_DIR and METIS_LIBRARY.
# A configuration with -DCMAKE_DISABLE_FIND_PACKAGE_METIS=ON builds as if it were not installed.
find_path(METIS_INCLUDE_DIR metis.h)
find_library(METIS_LIBRARY metis)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(METIS REQUIRED_VARS METIS_LIBRARY METIS_INCLUDE_DIR)
