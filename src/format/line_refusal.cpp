#include "format/line_refusal.h"

#include "format/json_parser.h"
#include "format/text_decode.h"

namespace peq::format {

std::string line_refusal(const unsigned char* bytes, size_t length, int line,
                         const std::string& reason) {
    Text text;
    Encoding encoding = Encoding::kUtf8;
    std::string why;
    if (!decode_text(bytes, length, text, encoding, why)) return reason;
    const TextLines lines(text);
    if (line <= 0 || static_cast<size_t>(line) > lines.lines.size()) return reason;
    return lines.message(line, reason);
}

}  // namespace peq::format
