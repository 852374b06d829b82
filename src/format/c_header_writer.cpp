#include <string>
#include <vector>

#include "format/design_figures.h"
#include "format/design_text.h"
#include "format/design_writers.h"
#include "format/percent_format.h"

namespace peq::format {

namespace {

std::string upper(const std::string& ident) {
    std::string out = ident;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string word_list(const peq_result& r, int first, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(r.words[first + i]);
    }
    return out;
}

// Words a C compiler keeps for itself and refuses as an array's name: the
// keywords of C89 to C23, and int16_t, the type the header itself declares
// the array with.
const char* const kReservedNames[] = {
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else",
    "enum", "extern", "float", "for", "goto", "if", "inline", "int", "long", "register",
    "restrict", "return", "short", "signed", "sizeof", "static", "struct", "switch", "typedef",
    "union", "unsigned", "void", "volatile", "while", "_Alignas", "_Alignof", "_Atomic",
    "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32", "_Decimal64", "_Generic",
    "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "alignas", "alignof", "bool",
    "constexpr", "false", "nullptr", "static_assert", "thread_local", "true", "typeof",
    "typeof_unqual", "int16_t"};

}  // namespace

std::string c_header_name_refusal(const std::string& name) {
    const std::string ident = c_identifier(name);
    for (const char* reserved : kReservedNames) {
        if (ident == reserved) {
            return "the array name '" + ident + "' is " +
                   (ident == "int16_t" ? "the type the header declares the array with"
                                       : "a C keyword") +
                   ", which a C compiler does not take as a name";
        }
    }
    return std::string();
}

std::string write_c_header(const DesignInput& in, const std::string& name,
                           const std::string& origin) {
    const peq_result& r = *in.result;
    const std::string ident = c_identifier(name);
    const std::string up = upper(ident);
    std::vector<std::string> lines;
    lines.push_back("/* DSP word block of a parametric equaliser, made by peq design" +
                    (origin.empty() ? std::string() : " from " + comment_safe(origin)) + ".");
    lines.push_back(" * " + settings_line(in) + ".");
    if (in.rounding == PEQ_ROUNDING_FAITHFUL) {
        lines.push_back(" * Rounding: faithful (each stage's words chosen together to follow its");
        lines.push_back(" * design).");
    } else if (in.rounding == PEQ_ROUNDING_NEAREST) {
        lines.push_back(" * Rounding: nearest (each coefficient to its nearest step).");
    }
    lines.push_back(" * Stages in cascade order:");
    for (int s = 0; s < in.n; ++s) {
        const int k = r.band_order[s];
        lines.push_back(" *   stage " + std::to_string(s) + ": bands[" + std::to_string(k) + "], " +
                        comment_safe(describe_band(in, k)));
    }
    lines.push_back(" * Designed peak " + format_db(r.freq_resp_max_db) + ", rescaling " +
                    format_db(r.rescaling_db) + ", output gain " +
                    percent("%.8f", r.output_gain) + " (" + format_db(output_gain_db(r)) + ")" +
                    (r.output_saturated ? ", saturated" : "") + ".");
    lines.push_back(
        " * Layout: word 0 the stage count; per stage b0 b1 b2 a1 a2, each 32 bits, high");
    lines.push_back(" * half first (b0, b2, a2 Q31; b1, a1 Q30; a1 and a2 not negated); then the");
    lines.push_back(" * output gain in Q26. */");
    lines.push_back("#ifndef " + up + "_H");
    lines.push_back("#define " + up + "_H");
    lines.push_back("");
    lines.push_back("#include <stdint.h>");
    lines.push_back("");
    lines.push_back("#define " + up + "_COUNT " + std::to_string(r.word_count));
    lines.push_back("");
    lines.push_back("static const int16_t " + ident + "[" + up + "_COUNT] = {");
    lines.push_back("    " + std::to_string(r.words[0]) + ", /* stage count */");
    for (int s = 0; s < in.n; ++s) {
        lines.push_back("    " + word_list(r, 1 + 10 * s, 10) + ", /* stage " + std::to_string(s) +
                        " */");
    }
    lines.push_back("    " + word_list(r, r.word_count - 2, 2) + " /* output gain */");
    lines.push_back("};");
    lines.push_back("");
    lines.push_back("#endif /* " + up + "_H */");
    lines.push_back("");
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += "\n";
        out += lines[i];
    }
    return out;
}

}  // namespace peq::format
