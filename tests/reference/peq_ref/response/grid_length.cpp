#include "peq_ref/response/response_ops.h"

namespace peq_ref {

int32_t grid_length(int32_t rate) {
    switch (rate) {
        case 44100: return 22050;
        case 48000: return 24000;
        case 88200: return 44100;
        case 96000: return 48000;
        default: return 0;
    }
}

}  // namespace peq_ref
