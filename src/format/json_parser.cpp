#include "format/json_parser.h"

#include <charconv>

#include "format/number_text.h"

namespace peq::format {

Text TextLines::line(int n) const {
    if (n <= 0 || static_cast<size_t>(n) > lines.size()) return Text();
    return strip(lines[static_cast<size_t>(n) - 1]);
}

std::string TextLines::message(int n, const std::string& reason) const {
    return "line " + std::to_string(n) + ": " + reason + ": " + quoted_line(line(n));
}

namespace {

// Where each line starts, its ends as split_lines finds them (LF, CR LF,
// CR), so that a position's line is the line a message quotes.
struct LineMap {
    std::vector<size_t> starts;
    explicit LineMap(const Text& text) {
        starts.push_back(0);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (is_line_break(text[i])) starts.push_back(i + 1);
        }
    }
    int line(size_t offset) const {
        size_t lo = 0;
        size_t hi = starts.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (starts[mid] <= offset) lo = mid + 1;
            else hi = mid;
        }
        return static_cast<int>(lo);
    }
};

struct ScannedObject {
    int line;
    std::vector<int> key_lines;
};

// One pass over the text's strings and structural characters: the line of
// every object's '{' and of its keys, in the order the objects close, and
// the depth refusal. A quote that starts no complete string is passed over
// like any other character.
bool scan_objects(const Text& t, const LineMap& lines, std::vector<ScannedObject>& closed,
                  std::string& message) {
    struct Open {
        bool object;
        ScannedObject entry;
    };
    std::vector<Open> stack;
    bool have_string = false;
    size_t last_string = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t c = t[i];
        if (c == '"') {
            size_t j = i + 1;
            bool complete = false;
            while (j < t.size()) {
                if (t[j] == '"') {
                    complete = true;
                    break;
                }
                if (t[j] == '\\') {
                    if (j + 1 >= t.size() || t[j + 1] == '\n') break;
                    j += 2;
                } else {
                    ++j;
                }
            }
            if (!complete) continue;
            have_string = true;
            last_string = i;
            i = j;
        } else if (c == ':') {
            if (!stack.empty() && stack.back().object && have_string) {
                stack.back().entry.key_lines.push_back(lines.line(last_string));
            }
            have_string = false;
        } else if (c == '{' || c == '[') {
            stack.push_back(Open{c == '{', ScannedObject{lines.line(i), {}}});
            if (stack.size() > static_cast<size_t>(kMaxJsonDepth)) {
                message = "line " + std::to_string(lines.line(i)) + ": JSON nested deeper than " +
                          std::to_string(kMaxJsonDepth) + " levels";
                return false;
            }
        } else if ((c == '}' || c == ']') && !stack.empty()) {
            if (stack.back().object) closed.push_back(std::move(stack.back().entry));
            stack.pop_back();
        }
    }
    return true;
}

bool is_ws(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Parser {
    const Text& t;
    const LineMap& map;
    const TextLines& lines;
    const std::vector<ScannedObject>& closed;
    size_t closed_used = 0;
    std::string& message;

    size_t skip(size_t i) const {
        while (i < t.size() && is_ws(t[i])) ++i;
        return i;
    }

    bool error(const char* what, size_t pos) {
        int line = map.line(pos);
        size_t col = pos - (line > 1 ? map.starts[static_cast<size_t>(line) - 1] : 0) + 1;
        message = lines.message(line, std::string("JSON: ") + what + " (column " +
                                          std::to_string(col) + ")");
        return false;
    }

    bool matches(size_t i, const char32_t* word) const {
        for (size_t k = 0; word[k]; ++k) {
            if (i + k >= t.size() || t[i + k] != word[k]) return false;
        }
        return true;
    }

    static int hex(char32_t c) {
        if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
        return -1;
    }

    // The string whose opening quote is at begin; `end` is set past it.
    bool string(size_t begin, Text& out, size_t& end) {
        size_t i = begin + 1;
        out.clear();
        for (;;) {
            size_t next = i;
            char32_t c = 0;
            for (; next < t.size(); ++next) {
                c = t[next];
                if (c == '"' || c == '\\') break;
                if (c <= 0x1F) return error("a control character inside a string", next);
            }
            if (next < t.size() && c == '"') {
                out.append(t, i, next - i);
                end = next + 1;
                return true;
            }
            if (next >= t.size()) return error("a string without its closing quote", begin);
            out.append(t, i, next - i);
            ++next;
            if (next == t.size()) return error("a string without its closing quote", begin);
            c = t[next];
            if (c != 'u') {
                i = next + 1;
                switch (c) {
                    case '"': case '\\': case '/': break;
                    case 'b': c = '\b'; break;
                    case 'f': c = '\f'; break;
                    case 'n': c = '\n'; break;
                    case 'r': c = '\r'; break;
                    case 't': c = '\t'; break;
                    default: return error("an escape other than \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u", i - 2);
                }
                out += c;
                continue;
            }
            ++next;
            size_t stop = next + 4;
            if (stop >= t.size()) return error("a \\u escape without four hex digits", next - 2);
            char32_t u = 0;
            for (; next < stop; ++next) {
                int d = hex(t[next]);
                if (d < 0) return error("a \\u escape without four hex digits", stop - 6);
                u = (u << 4) | static_cast<char32_t>(d);
            }
            size_t escape_at = stop - 6;
            if (u >= 0xD800 && u <= 0xDBFF && stop + 6 < t.size() && t[next] == '\\' &&
                t[next + 1] == 'u') {
                next += 2;
                size_t stop2 = stop + 6;
                char32_t u2 = 0;
                for (; next < stop2; ++next) {
                    int d = hex(t[next]);
                    if (d < 0) return error("a \\u escape without four hex digits", stop2 - 6);
                    u2 = (u2 << 4) | static_cast<char32_t>(d);
                }
                if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00);
                    stop = stop2;
                }
            }
            // A string holds characters: half of a surrogate pair is none.
            if (u >= 0xD800 && u <= 0xDFFF) {
                return error("a \\u escape of half a surrogate pair", escape_at);
            }
            out += u;
            i = stop;
        }
    }

    // -?(0|[1-9]\d*)(\.\d+)?([eE][-+]?\d+)? at i; false (no match) leaves
    // the caller to report "Expecting value".
    bool number(size_t i, JsonValue& v, size_t& end) {
        auto digit = [&](size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
        size_t k = i;
        if (k < t.size() && t[k] == '-') ++k;
        if (digit(k) && t[k] != '0') {
            while (digit(k)) ++k;
        } else if (digit(k)) {
            ++k;
        } else {
            return false;
        }
        bool is_float = false;
        if (k < t.size() && t[k] == '.' && digit(k + 1)) {
            is_float = true;
            k += 2;
            while (digit(k)) ++k;
        }
        if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
            size_t e = k++;
            if (k < t.size() && (t[k] == '-' || t[k] == '+')) ++k;
            if (digit(k)) {
                is_float = true;
                while (digit(k)) ++k;
            } else {
                k = e;
            }
        }
        v.string = t.substr(i, k - i);
        end = k;
        parse_number(v.string, v.number);
        v.type = JsonValue::kFloat;
        if (!is_float) {
            std::string ascii = to_utf8(v.string);
            auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v.integer);
            if (r.ec == std::errc() && r.ptr == ascii.data() + ascii.size()) v.type = JsonValue::kInt;
        }
        return true;
    }

    // false with message set, or with `stopped` set to the position where
    // no value starts ("Expecting value" there).
    bool value(size_t i, JsonValue& v, size_t& end, size_t& stopped) {
        if (i >= t.size()) {
            stopped = i;
            return false;
        }
        char32_t c = t[i];
        if (c == '"') {
            v.type = JsonValue::kString;
            return string(i, v.string, end);
        }
        if (c == '{') return object(i, v, end, stopped);
        if (c == '[') return array(i, v, end, stopped);
        if (c == 'n' && matches(i, U"null")) {
            v.type = JsonValue::kNull;
            end = i + 4;
            return true;
        }
        if (c == 't' && matches(i, U"true")) {
            v.type = JsonValue::kBool;
            v.boolean = true;
            end = i + 4;
            return true;
        }
        if (c == 'f' && matches(i, U"false")) {
            v.type = JsonValue::kBool;
            end = i + 5;
            return true;
        }
        if (number(i, v, end)) return true;
        stopped = i;
        return false;
    }

    bool object(size_t i, JsonValue& v, size_t& end, size_t& stopped) {
        v.type = JsonValue::kObject;
        i = skip(i + 1);
        if (i >= t.size() || t[i] != '}') {
            for (;;) {
                if (i >= t.size() || t[i] != '"') {
                    return error("a key in double quotes expected", i);
                }
                Text key;
                if (!string(i, key, i)) return false;
                i = skip(i);
                if (i >= t.size() || t[i] != ':') return error("':' expected after the key", i);
                i = skip(i + 1);
                JsonValue member;
                if (!value(i, member, i, stopped)) return false;
                v.members.emplace_back(std::move(key), std::move(member));
                i = skip(i);
                if (i < t.size() && t[i] == '}') break;
                if (i >= t.size() || t[i] != ',') return error("',' or '}' expected", i);
                i = skip(i + 1);
            }
        }
        end = i + 1;
        return close_object(v);
    }

    // The object's lines from the scan, in closing order; a key given twice
    // is refused on its own line.
    bool close_object(JsonValue& v) {
        const ScannedObject* scanned = closed_used < closed.size() ? &closed[closed_used] : nullptr;
        ++closed_used;
        v.line = scanned ? scanned->line : 1;
        for (size_t k = 0; k < v.members.size(); ++k) {
            int key_line = scanned && k < scanned->key_lines.size() ? scanned->key_lines[k] : v.line;
            for (size_t j = 0; j < k; ++j) {
                if (v.members[j].first == v.members[k].first) {
                    message = "line " + std::to_string(key_line) + ": key " +
                              quoted(v.members[k].first) + " given twice: " +
                              quoted_line(lines.line(key_line));
                    return false;
                }
            }
            v.key_lines.push_back(key_line);
        }
        return true;
    }

    bool array(size_t i, JsonValue& v, size_t& end, size_t& stopped) {
        v.type = JsonValue::kArray;
        i = skip(i + 1);
        if (i >= t.size() || t[i] != ']') {
            for (;;) {
                JsonValue item;
                if (!value(i, item, i, stopped)) return false;
                v.items.push_back(std::move(item));
                i = skip(i);
                if (i < t.size() && t[i] == ']') break;
                if (i >= t.size() || t[i] != ',') return error("',' or ']' expected", i);
                i = skip(i + 1);
            }
        }
        end = i + 1;
        return true;
    }
};

}  // namespace

bool parse_json_text(const Text& text, const TextLines& lines, JsonValue& out,
                     std::string& message) {
    LineMap map(text);
    std::vector<ScannedObject> closed;
    if (!scan_objects(text, map, closed, message)) return false;
    Parser p{text, map, lines, closed, 0, message};
    constexpr size_t kNoStop = static_cast<size_t>(-1);
    size_t stopped = kNoStop;
    if (!text.empty() && text[0] == 0xFEFF) {
        return p.error("a second byte order mark", 0);
    }
    size_t i = p.skip(0);
    size_t end = i;
    message.clear();
    if (!p.value(i, out, end, stopped)) {
        if (message.empty()) return p.error("a value expected", stopped);
        return false;
    }
    end = p.skip(end);
    if (end != text.size()) return p.error("more text after the JSON value", end);
    return true;
}

}  // namespace peq::format
