#include "format/json_indent_writer.h"

#include <cmath>

#include "format/json_value.h"
#include "format/number_text.h"

namespace peq::format {

namespace {

Text utf8_text(const std::string& s) {
    Text t;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra) && i + j < s.size(); ++j) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + j]) & 0x3F);
        }
        t += cp;
        i += j;
    }
    return t;
}

}  // namespace

void JsonIndentWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (counts_.empty()) return;
    out_ += counts_.back() > 0 ? ",\n" : "\n";
    out_.append(counts_.size(), ' ');
    counts_.back() += 1;
}

JsonIndentWriter& JsonIndentWriter::key(const std::string& name) {
    before_value();
    JsonValue v;
    v.type = JsonValue::kString;
    v.string = utf8_text(name);
    out_ += json_dumps(v) + ": ";
    after_key_ = true;
    return *this;
}

void JsonIndentWriter::open(char bracket) {
    before_value();
    out_ += bracket;
    counts_.push_back(0);
}

void JsonIndentWriter::close(char bracket) {
    const int count = counts_.back();
    counts_.pop_back();
    if (count > 0) {
        out_ += '\n';
        out_.append(counts_.size(), ' ');
    }
    out_ += bracket;
}

void JsonIndentWriter::begin_object() { open('{'); }
void JsonIndentWriter::end_object() { close('}'); }
void JsonIndentWriter::begin_array() { open('['); }
void JsonIndentWriter::end_array() { close(']'); }

void JsonIndentWriter::number(double value) {
    before_value();
    out_ += std::isfinite(value) ? repr_double(value) : "null";
}

void JsonIndentWriter::integer(int64_t value) {
    before_value();
    out_ += std::to_string(value);
}

void JsonIndentWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void JsonIndentWriter::null() {
    before_value();
    out_ += "null";
}

void JsonIndentWriter::string(const std::string& utf8) {
    before_value();
    JsonValue v;
    v.type = JsonValue::kString;
    v.string = utf8_text(utf8);
    out_ += json_dumps(v);
}

}  // namespace peq::format
