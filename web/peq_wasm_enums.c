/* The values of the public enums that the JavaScript wrapper (peq.js) names,
 * as the module compiled them: the wrapper checks its own copies against
 * this table when the module loads, as it checks the kinds (peq_wasm_kinds). */
#include <stdint.h>

#include "peq/peq.h"
#include "peq/peq_fit.h"
#include "peq/peq_format.h"

typedef struct peq_wasm_enum {
    const char* name;
    int32_t value;
} peq_wasm_enum;

#define ENUM(name) {#name, name}

static const peq_wasm_enum kEnums[] = {
    ENUM(PEQ_OK),
    ENUM(PEQ_LEVEL_NORMALISE),
    ENUM(PEQ_LEVEL_KEEP_PEAK),
    ENUM(PEQ_OUTPUT_JSON),
    ENUM(PEQ_OUTPUT_C_HEADER),
    ENUM(PEQ_OUTPUT_BIQUADS),
    ENUM(PEQ_OUTPUT_CSV),
    ENUM(PEQ_WIDTH_NONE),
    ENUM(PEQ_WIDTH_BW_HZ),
    ENUM(PEQ_WIDTH_Q),
    ENUM(PEQ_WIDTH_BW_OCT),
    ENUM(PEQ_NUMBER_PLAIN),
    ENUM(PEQ_NUMBER_HZ),
    ENUM(PEQ_NUMBER_DB),
    ENUM(PEQ_FORMAT_REFUSED),
    ENUM(PEQ_FORMAT_BUFFER_TOO_SMALL),
    ENUM(PEQ_FIT_KIND_PEAKING),
    ENUM(PEQ_FIT_KIND_LOW_SHELF),
    ENUM(PEQ_FIT_KIND_HIGH_SHELF),
    ENUM(PEQ_FIT_CANCELLED),
    ENUM(PEQ_ROUNDING_NEAREST),
    ENUM(PEQ_ROUNDING_FAITHFUL),
};

/* The table and its length. */
const peq_wasm_enum* peq_wasm_enums(int32_t* count) {
    *count = (int32_t)(sizeof kEnums / sizeof kEnums[0]);
    return kEnums;
}
