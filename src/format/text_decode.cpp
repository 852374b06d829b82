#include "format/text_decode.h"

namespace peq::format {

namespace {

// Windows-1252's 0x80 .. 0x9F; 0 where the code page defines no character.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021, 0x2C6, 0x2030, 0x160,
    0x2039, 0x152, 0x0, 0x17D, 0x0, 0x0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x0, 0x17E, 0x178};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool decode_utf8(const unsigned char* b, size_t n, Text& text) {
    size_t i = 0;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) i = 3;
    text.clear();
    while (i < n) {
        unsigned c = b[i];
        if (c < 0x80) {
            text += static_cast<char32_t>(c);
            ++i;
            continue;
        }
        size_t extra;
        char32_t cp;
        unsigned lo = 0x80;
        unsigned hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + extra >= n) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned t = b[i + k];
            unsigned first_lo = k == 1 ? lo : 0x80;
            unsigned first_hi = k == 1 ? hi : 0xBF;
            if (t < first_lo || t > first_hi) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        text += cp;
        i += extra + 1;
    }
    return true;
}

// UTF-16 after its mark, in the mark's byte order; pairs must be whole.
bool decode_utf16(const unsigned char* b, size_t n, Text& text) {
    bool little = b[0] == 0xFF;
    if (n % 2 != 0) return false;
    text.clear();
    for (size_t i = 2; i < n; i += 2) {
        char32_t u = little ? (b[i] | (b[i + 1] << 8)) : ((b[i] << 8) | b[i + 1]);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= n) return false;
            char32_t v = little ? (b[i + 2] | (b[i + 3] << 8)) : ((b[i + 2] << 8) | b[i + 3]);
            if (v < 0xDC00 || v > 0xDFFF) return false;
            text += 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        } else {
            text += u;
        }
    }
    return true;
}

}  // namespace

bool decode_text(const unsigned char* bytes, size_t length, Text& text, Encoding& encoding,
                 std::string& message) {
    if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                        (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        if (!decode_utf16(bytes, length, text)) {
            message = "not a text file (a UTF-16 mark, but not UTF-16 text)";
            return false;
        }
        encoding = Encoding::kUtf16;
    } else if (decode_utf8(bytes, length, text)) {
        encoding = Encoding::kUtf8;
    } else {
        text.clear();
        for (size_t i = 0; i < length; ++i) {
            char32_t c = bytes[i];
            if (c >= 0x80 && c < 0xA0) {
                c = kCp1252High[c - 0x80];
                if (c == 0) {
                    message = "not a text file (byte " + std::to_string(i) +
                              " is not UTF-8 or Windows-1252)";
                    return false;
                }
            }
            text += c;
        }
        encoding = Encoding::kWindows1252;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c <= 0x08 || (c >= 0x0E && c <= 0x1F) || c == 0x7F) {
            message = "not a text file (control character " + quoted(Text(1, c)) +
                      " at offset " + std::to_string(i) + ")";
            return false;
        }
    }
    return true;
}

}  // namespace peq::format
