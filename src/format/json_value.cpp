#include "format/json_value.h"

#include <cstdio>

#include "format/number_text.h"

namespace peq::format {

const JsonValue* JsonValue::find(const Text& key) const {
    for (const auto& m : members) {
        if (m.first == key) return &m.second;
    }
    return nullptr;
}

int JsonValue::key_line(const Text& key) const {
    for (size_t k = 0; k < members.size(); ++k) {
        if (members[k].first == key) return k < key_lines.size() ? key_lines[k] : line;
    }
    return line;
}

namespace {

void dump_string(std::string& out, const Text& s) {
    char buf[16];
    out += '"';
    for (char32_t c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    out += static_cast<char>(c);
                } else if (c < 0x10000) {
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    unsigned v = static_cast<unsigned>(c) - 0x10000;
                    std::snprintf(buf, sizeof buf, "\\u%04x\\u%04x", 0xD800 + (v >> 10),
                                  0xDC00 + (v & 0x3FF));
                    out += buf;
                }
        }
    }
    out += '"';
}

void dump(std::string& out, const JsonValue& v) {
    switch (v.type) {
        case JsonValue::kNull: out += "null"; break;
        case JsonValue::kBool: out += v.boolean ? "true" : "false"; break;
        case JsonValue::kInt:
        case JsonValue::kFloat:
            out += v.string.empty() ? repr_double(v.number) : to_utf8(v.string);
            break;
        case JsonValue::kString: dump_string(out, v.string); break;
        case JsonValue::kArray:
            out += '[';
            for (size_t k = 0; k < v.items.size(); ++k) {
                if (k) out += ", ";
                dump(out, v.items[k]);
            }
            out += ']';
            break;
        case JsonValue::kObject:
            out += '{';
            for (size_t k = 0; k < v.members.size(); ++k) {
                if (k) out += ", ";
                dump_string(out, v.members[k].first);
                out += ": ";
                dump(out, v.members[k].second);
            }
            out += '}';
            break;
    }
}

}  // namespace

std::string json_dumps(const JsonValue& v) {
    std::string out;
    dump(out, v);
    return out;
}

}  // namespace peq::format
