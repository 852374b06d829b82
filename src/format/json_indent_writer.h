// A JSON document written as it is built, laid out as json.dumps(value,
// indent=1) lays it out: each member and item on its own line, one space of
// indent per level, ", " nowhere, ": " after keys, [] and {} when empty.
// Strings are ASCII, other characters escaped; doubles are written with the
// fewest digits that read back (null where they are not finite).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peq::format {

class JsonIndentWriter {
  public:
    // The member name of the next value, inside an object.
    JsonIndentWriter& key(const std::string& name);
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void number(double value);  // null when not finite
    void integer(int64_t value);
    void boolean(bool value);
    void null();
    void string(const std::string& utf8);

    const std::string& text() const { return out_; }

  private:
    void before_value();
    void open(char bracket);
    void close(char bracket);

    std::string out_;
    std::vector<int> counts_;  // values written so far at each open level
    bool after_key_ = false;
};

}  // namespace peq::format
