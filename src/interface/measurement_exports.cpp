// peq_read_measurement's C boundary: arguments checked, the reader run, the
// points and the message copied out. No exception crosses it.
#include <string>
#include <vector>

#include "format/measurement_reader.h"
#include "interface/text_copy.h"
#include "peq/peq_fit.h"
#include "peq/peq_format.h"

using peq::interface::copy_text;

extern "C" PEQ_PUBLIC int32_t PEQ_CDECL peq_read_measurement(const char* bytes, size_t length,
                                                             const char* name, double* freq_hz,
                                                             double* level_db, int32_t capacity,
                                                             int32_t* count, char* message,
                                                             size_t message_size) {
    copy_text("", message, message_size);
    if ((bytes == nullptr && length > 0) || count == nullptr || capacity < 0 ||
        (capacity > 0 && (freq_hz == nullptr || level_db == nullptr))) {
        return PEQ_ERROR_NULL_ARGUMENT;
    }
    *count = 0;
    try {
        std::vector<double> f;
        std::vector<double> y;
        std::string text;
        const std::string file = name != nullptr ? name : "measurement";
        if (!peq::format::read_measurement(reinterpret_cast<const unsigned char*>(bytes), length,
                                           file, f, y, text)) {
            copy_text(text, message, message_size);
            return PEQ_FORMAT_REFUSED;
        }
        *count = static_cast<int32_t>(f.size());
        const size_t m = f.size() < static_cast<size_t>(capacity) ? f.size() : static_cast<size_t>(capacity);
        for (size_t i = 0; i < m; ++i) {
            freq_hz[i] = f[i];
            level_db[i] = y[i];
        }
        if (m < f.size()) return PEQ_FORMAT_BUFFER_TOO_SMALL;
        return PEQ_OK;
    } catch (...) {
        copy_text("out of memory", message, message_size);
        return PEQ_ERROR_NO_MEMORY;
    }
}
