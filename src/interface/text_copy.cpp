#include "interface/text_copy.h"

#include <cstring>

namespace peq::interface {

bool copy_text(const std::string& text, char* out, size_t out_size) {
    if (out == nullptr || out_size == 0) return text.empty();
    size_t n = text.size();
    const bool fits = n < out_size;
    if (!fits) {
        n = out_size - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return fits;
}

}  // namespace peq::interface
