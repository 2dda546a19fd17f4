/*
 * Implements the fuzz targets' property check: a failed property prints its message to standard
 * error, then aborts.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz
