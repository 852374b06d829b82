// JSON text to a JsonValue, refusing exactly what the command line's reader
// refuses and with its messages: the standard parser's errors with their
// line and column, a key given twice, nesting deeper than 32 levels (found
// by a scan of the whole text before parsing).
#pragma once

#include <string>
#include <vector>

#include "format/json_value.h"
#include "format/py_text.h"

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
