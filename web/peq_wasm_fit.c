/* The fit's progress callback for the page: peq_fit calls it now and then
 * with the fraction done, and it hands that to the JavaScript function the
 * wrapper set as the module's onFitProgress (web/peq_fit.js); a non-zero
 * return from it stops the fit (PEQ_FIT_CANCELLED). */
#include <emscripten.h>
#include <stdint.h>

#include "peq/peq_fit.h"

EM_JS(int32_t, peq_wasm_fit_progress_js, (double fraction), {
    return Module['onFitProgress'] ? (Module['onFitProgress'](fraction) ? 1 : 0) : 0;
})

static int32_t PEQ_CDECL peq_wasm_fit_progress(void* user, double fraction) {
    (void)user;
    return peq_wasm_fit_progress_js(fraction);
}

/* Points options->progress at the callback above (NULL is ignored). */
void peq_wasm_fit_options_progress(peq_fit_options* options) {
    if (options == 0) return;
    options->progress = peq_wasm_fit_progress;
    options->progress_user = 0;
}
