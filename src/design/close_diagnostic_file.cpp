#include <cstdio>

#include "design/diagnostic_files.h"

namespace peq {

void close_diagnostic_file(std::FILE* file, const char* shown_name) {
    // The error flag catches a write that failed inside the buffer (a full
    // disk); fclose catches the last buffer's flush failing.
    const bool write_failed = std::ferror(file) != 0;
    const bool close_failed = std::fclose(file) != 0;
    if (write_failed || close_failed) std::printf("The file '%s' was not written\n", shown_name);
}

}  // namespace peq
