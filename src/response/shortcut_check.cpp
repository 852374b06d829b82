#include "response/shortcut_check.h"

#include <cstdio>
#include <cstdlib>

namespace peq {

void shortcut_failed(const char* what, int32_t j, int32_t b) {
    std::fprintf(stderr, "peq checking build: %s does not hold (scan %d, block %d)\n", what,
                 static_cast<int>(j), static_cast<int>(b));
    std::abort();
}

}  // namespace peq
