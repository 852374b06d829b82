// The fit's C boundary: arguments checked, the workspace made and freed,
// the fit run, its message copied out. No exception crosses it.
#include <cstring>
#include <new>
#include <string>

#include "fit/design_error.h"
#include "fit/fit_problem.h"
#include "fit/fit_workspace.h"
#include "fit/run_fit.h"
#include "interface/text_copy.h"
#include "peq/peq_fit.h"

using peq::interface::copy_text;

extern "C" {

PEQ_PUBLIC void PEQ_CDECL peq_fit_options_init(peq_fit_options* options) {
    if (options != nullptr) peq::fit::default_options(*options);
}

PEQ_PUBLIC peq_fit_workspace* PEQ_CDECL peq_fit_workspace_create(void) {
    peq_fit_workspace* ws = new (std::nothrow) peq_fit_workspace();
    if (ws == nullptr) return nullptr;
    ws->designer.ws = peq_workspace_create();
    if (ws->designer.ws == nullptr) {
        delete ws;
        return nullptr;
    }
    return ws;
}

PEQ_PUBLIC void PEQ_CDECL peq_fit_workspace_free(peq_fit_workspace* ws) {
    if (ws == nullptr) return;
    peq_workspace_free(ws->designer.ws);
    delete ws;
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_fit(peq_fit_workspace* ws, const peq_fit_curve* measurement,
                                     const peq_fit_curve* target, const peq_fit_options* options,
                                     peq_fit_result* result, char* message, size_t message_size) {
    copy_text("", message, message_size);
    if (result == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    std::memset(result, 0, sizeof *result);
    const bool curves_ok = measurement != nullptr && measurement->freq_hz != nullptr &&
                           measurement->level_db != nullptr &&
                           (target == nullptr || (target->freq_hz != nullptr && target->level_db != nullptr));
    if (ws == nullptr || options == nullptr || !curves_ok) {
        result->code = PEQ_ERROR_NULL_ARGUMENT;
        copy_text("null argument", message, message_size);
        return PEQ_ERROR_NULL_ARGUMENT;
    }
    // Options of the first 1.2.0 layout (without `rounding`): read into a
    // whole struct whose later fields keep their defaults.
    peq_fit_options whole{};
    const peq_fit_options* used = options;
    if (options->size == PEQ_FIT_OPTIONS_SIZE_1_2) {
        peq_fit_options_init(&whole);
        std::memcpy(&whole, options, PEQ_FIT_OPTIONS_SIZE_1_2);
        whole.size = sizeof whole;
        used = &whole;
    }
    std::string text;
    int32_t code = PEQ_ERROR_NO_MEMORY;
    ws->prepared = 0;
    try {
        code = peq::fit::run_fit(*ws, *measurement, target, *used, *result, text);
    } catch (...) {
        // The fit allocates only its messages; a failure there is memory.
        code = PEQ_ERROR_NO_MEMORY;
        text = "out of memory";
    }
    if (code != PEQ_OK) {
        const int32_t option = result->failing_option;
        std::memset(result, 0, sizeof *result);
        result->failing_option = option;
    }
    result->code = code;
    copy_text(text, message, message_size);
    return code;
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_fit_prepare(peq_fit_workspace* ws, const peq_fit_curve* measurement,
                                             const peq_fit_curve* target,
                                             const peq_fit_options* options, char* message,
                                             size_t message_size) {
    copy_text("", message, message_size);
    const bool curves_ok = measurement != nullptr && measurement->freq_hz != nullptr &&
                           measurement->level_db != nullptr &&
                           (target == nullptr || (target->freq_hz != nullptr && target->level_db != nullptr));
    if (ws == nullptr || options == nullptr || !curves_ok) {
        copy_text("null argument", message, message_size);
        return PEQ_ERROR_NULL_ARGUMENT;
    }
    ws->prepared = 0;
    ws->last_count = 0;
    ws->prepared_options = *options;
    ws->prepared_options.progress = nullptr;
    ws->prepared_options.progress_user = nullptr;
    std::string text;
    int32_t option = 0;
    int32_t code = PEQ_ERROR_NO_MEMORY;
    try {
        code = peq::fit::make_problem(*ws, *measurement, target, ws->prepared_options, option, text);
    } catch (...) {
        code = PEQ_ERROR_NO_MEMORY;
        text = "out of memory";
    }
    if (code == PEQ_OK) ws->prepared = 1;
    copy_text(text, message, message_size);
    return code;
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_fit_design_error(peq_fit_workspace* ws, double sample_rate,
                                                  const peq_result* design, peq_fit_error* error) {
    if (error == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    std::memset(error, 0, sizeof *error);
    if (ws == nullptr || design == nullptr) return PEQ_ERROR_NULL_ARGUMENT;
    if (ws->prepared == 0 || design->code != PEQ_OK) return PEQ_ERROR_NO_CURVE;
    if (!(sample_rate == ws->problem.rate)) return PEQ_ERROR_UNSUPPORTED_RATE;
    peq::fit::design_error(*ws, *design, *error);
    return PEQ_OK;
}

PEQ_PUBLIC int32_t PEQ_CDECL peq_fit_points(const peq_fit_workspace* ws, double* freq_hz,
                                            double* measurement_db, double* target_db,
                                            double* eq_db, double* ideal_eq_db, double* error_db,
                                            int32_t capacity) {
    if (ws == nullptr) return 0;
    const int32_t n = ws->last_count;
    const int32_t m = capacity < n ? (capacity > 0 ? capacity : 0) : n;
    const peq::fit::Problem& p = ws->problem;
    for (int32_t i = 0; i < m; ++i) {
        if (freq_hz != nullptr) freq_hz[i] = p.freq_hz[i];
        if (measurement_db != nullptr) measurement_db[i] = p.measurement_db[i];
        if (target_db != nullptr) target_db[i] = p.target_db[i];
        if (eq_db != nullptr) eq_db[i] = ws->last_eq_db[i];
        if (ideal_eq_db != nullptr) ideal_eq_db[i] = ws->last_ideal_db[i];
        if (error_db != nullptr) error_db[i] = ws->last_error_db[i];
    }
    return n;
}

}  // extern "C"
