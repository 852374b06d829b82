// A parsed JSON value as the command line's reader holds it: objects keep
// their keys in order with the line of each key and of their '{'; integers
// of up to 18 characters stay integers, longer ones become doubles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/py_text.h"

namespace peq::format {

struct JsonValue {
    enum Type { kNull, kBool, kInt, kFloat, kString, kArray, kObject } type = kNull;
    bool boolean = false;
    int64_t integer = 0;
    double number = 0.0;
    Text string;
    std::vector<JsonValue> items;                        // arrays
    std::vector<std::pair<Text, JsonValue>> members;     // objects, in order
    std::vector<int> key_lines;                          // objects: line of each key
    int line = 1;                                        // objects: line of the '{'

    bool is_number() const { return type == kInt || type == kFloat; }
    double as_double() const { return type == kInt ? static_cast<double>(integer) : number; }
    const JsonValue* find(const Text& key) const;
    int key_line(const Text& key) const;  // the key's line, else the object's
};

// json.dumps(value): ", " and ": " separators, non-ASCII escaped.
std::string json_dumps(const JsonValue& v);
// repr(value) of the value as the command line holds it (dicts, lists,
// str, int, float, None, True, False).
std::string python_repr(const JsonValue& v);

}  // namespace peq::format
