// JSON text (RFC 8259) to a JsonValue, refusals naming the line and
// column (docs/formats.md): a value that is not JSON, a key given twice,
// nesting deeper than 32 levels (found by a scan of the whole text before
// parsing), a \u escape of half a surrogate pair.
#pragma once

#include <string>
#include <vector>

#include "format/json_value.h"
#include "format/plain_text.h"

namespace peq::format {

constexpr int kMaxJsonDepth = 32;

// The text's lines as messages quote them (all line breaks count).
struct TextLines {
    std::vector<Text> lines;
    explicit TextLines(const Text& text) : lines(split_lines(text)) {}
    Text line(int n) const;  // stripped; empty outside the text
    // "line N: <reason>: '<line N>'"
    std::string message(int n, const std::string& reason) const;
};

bool parse_json_text(const Text& text, const TextLines& lines, JsonValue& out,
                     std::string& message);

}  // namespace peq::format
