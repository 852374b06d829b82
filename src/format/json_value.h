// A parsed JSON value: objects keep their keys in order with the line of
// each key and of their '{'; numbers keep their text beside their double.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/plain_text.h"

namespace peq::format {

struct JsonValue {
    // kInt: a number without fraction or exponent that an int64_t holds;
    // kFloat: every other number.
    enum Type { kNull, kBool, kInt, kFloat, kString, kArray, kObject } type = kNull;
    bool boolean = false;
    int64_t integer = 0;                                 // kInt
    double number = 0.0;                                 // numbers: correctly rounded
    Text string;                                         // strings; numbers: the text as written
    std::vector<JsonValue> items;                        // arrays
    std::vector<std::pair<Text, JsonValue>> members;     // objects, in order
    std::vector<int> key_lines;                          // objects: line of each key
    int line = 1;                                        // objects: line of the '{'

    bool is_number() const { return type == kInt || type == kFloat; }
    double as_double() const { return number; }
    const JsonValue* find(const Text& key) const;
    int key_line(const Text& key) const;  // the key's line, else the object's
};

// The value as JSON text on one line: ", " and ": " between items, strings
// in ASCII (other characters as \u escapes), numbers as they were written.
std::string json_dumps(const JsonValue& v);

}  // namespace peq::format
