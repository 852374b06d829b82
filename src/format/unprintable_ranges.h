// The code points above ASCII that repr() escapes, as sorted ranges.
#pragma once

namespace peq::format {

struct CodeRange {
    char32_t first;
    char32_t last;
};

extern const CodeRange kUnprintableRanges[];
extern const int kUnprintableRangeCount;

}  // namespace peq::format

namespace peq::format {

// Decimal digits above ASCII (Unicode category Nd), as sorted ranges.
extern const CodeRange kDigitRanges[];
extern const int kDigitRangeCount;

// The range holding c, or null; ranges sorted and disjoint.
const CodeRange* find_range(char32_t c, const CodeRange* ranges, int count);
bool in_ranges(char32_t c, const CodeRange* ranges, int count);

}  // namespace peq::format
