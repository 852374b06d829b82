// The response kernels with AVX2: four lanes (built with -mavx2, never with FMA).
#include "response/cascade_kernel_body.h"

namespace peq {

const CascadeKernels& cascade_kernels_avx2() {
    static const CascadeKernels kernels{"avx2", &Lanes<4>::scan_block, &Lanes<4>::scan_some,
                                            &Lanes<4>::chain_at_points,
                                            &Lanes<4>::bound_squares, &Lanes<4>::sharpen_squares,
                                            &Lanes<4>::bound_blocks,
                                            &Lanes<4>::sharpen_blocks};
    return kernels;
}

}  // namespace peq
