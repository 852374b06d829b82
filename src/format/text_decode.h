// A settings file's bytes as text: UTF-8 with or without its byte order
// mark, UTF-16 with its mark, else Windows-1252; a file holding control
// characters other than tab and line breaks is not text.
#pragma once

#include <cstddef>
#include <string>

#include "format/plain_text.h"

namespace peq::format {

enum class Encoding { kUtf8, kUtf16, kWindows1252 };

// False with the one-line message when the bytes are not text.
bool decode_text(const unsigned char* bytes, size_t length, Text& text, Encoding& encoding,
                 std::string& message);

}  // namespace peq::format
