#include "format/percent_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace peq::format {

std::string percent(const char* conversion, double value) {
    if (!std::isfinite(value)) {
        std::string sign = std::signbit(value) ? "-" : (std::strchr(conversion, '+') ? "+" : "");
        return sign + (std::isnan(value) ? "nan" : "inf");
    }
    char buf[512];
    std::snprintf(buf, sizeof buf, conversion, value);
    std::string out(buf);
    // A C locale with another decimal mark writes it in place of '.'.
    for (char& c : out) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e')) c = '.';
    }
    return out;
}

}  // namespace peq::format
