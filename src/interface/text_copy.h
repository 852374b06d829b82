// Text handed across the C boundary into a caller's buffer.
#pragma once

#include <cstddef>
#include <string>

namespace peq::interface {

// Copies text into out (out_size > 0), NUL-terminated, cut at a UTF-8
// character boundary when it does not fit; true when all of it fitted.
// Nothing is written where out is NULL or out_size is 0.
bool copy_text(const std::string& text, char* out, size_t out_size);

}  // namespace peq::interface
