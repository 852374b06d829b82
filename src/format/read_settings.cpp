#include "format/read_settings.h"

#include "format/filter_list_reader.h"
#include "format/json_settings_reader.h"
#include "format/text_decode.h"

namespace peq::format {

namespace {

bool ends_with_json(const std::string& name) {
    static const char kSuffix[] = ".json";
    constexpr size_t kLen = sizeof kSuffix - 1;
    if (name.size() < kLen) return false;
    for (size_t i = 0; i < kLen; ++i) {
        char c = name[name.size() - kLen + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != kSuffix[i]) return false;
    }
    return true;
}

}  // namespace

bool read_settings(const unsigned char* bytes, size_t length, const std::string& name,
                   peq_document& doc, peq_doc_form* form, std::string& message) {
    if (length > static_cast<size_t>(PEQ_INPUT_BYTES_MAX)) {
        // Settings files are small; anything endless stops here.
        message = (name.empty() ? std::string("the input") : name) + " is larger than " +
                  std::to_string(PEQ_INPUT_BYTES_MAX) + " bytes: not a settings file";
        return false;
    }
    Text text;
    Encoding encoding = Encoding::kUtf8;
    if (!decode_text(bytes, length, text, encoding, message)) return false;
    size_t first = 0;
    while (first < text.size() && (is_space(text[first]) || is_line_break(text[first]))) ++first;
    bool json = (first < text.size() && text[first] == '{') || ends_with_json(name);
    bool ok = json ? read_json_settings(text, doc, message) : read_filter_list(text, doc, form, message);
    if (!ok) return false;
    doc.encoding = encoding == Encoding::kUtf16 ? PEQ_ENCODING_UTF16
                   : encoding == Encoding::kWindows1252 ? PEQ_ENCODING_WINDOWS_1252
                                                        : PEQ_ENCODING_UTF8;
    return true;
}

std::string document_notes(const peq_document& doc) {
    std::string out;
    int n = doc.skipped_count;
    if (n > 0) {
        // The first eight line numbers, then how many more.
        constexpr int kShown = 8;
        std::string shown;
        for (int k = 0; k < n && k < kShown && k < PEQ_DOC_SKIPPED_MAX; ++k) {
            if (k) shown += ", ";
            shown += std::to_string(doc.skipped_lines[k]);
        }
        std::string more = n > kShown ? " and " + std::to_string(n - kShown) + " more" : "";
        bool one = n == 1;
        out += std::to_string(n) + (one ? " line" : " lines") + " that " +
               (one ? "is" : "are") + " not an ON filter or a Preamp line skipped (" +
               (one ? "line " : "lines ") + shown + more + ")";
    }
    if (doc.encoding == PEQ_ENCODING_WINDOWS_1252) {
        if (!out.empty()) out += "\n";
        out += "not UTF-8 or UTF-16, read as Windows-1252";
    }
    return out;
}

}  // namespace peq::format
