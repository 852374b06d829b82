// The response kernels with SSE2: two lanes, the x86 baseline.
#if defined(__SSE2__)
#include "response/cascade_kernel_body.h"

namespace peq {

const CascadeKernels& cascade_kernels_sse2() {
    static const CascadeKernels kernels{"sse2", &Lanes<2>::scan_block, &Lanes<2>::scan_some,
                                            &Lanes<2>::chain_at_points,
                                            &Lanes<2>::bound_squares, &Lanes<2>::sharpen_squares,
                                            &Lanes<2>::bound_blocks,
                                            &Lanes<2>::sharpen_blocks};
    return kernels;
}

}  // namespace peq

#endif  // __SSE2__
