// The response kernels with one lane, for CPUs without a vector set the build knows.
#include "response/cascade_kernel_body.h"

namespace peq {

const CascadeKernels& cascade_kernels_generic() {
    static const CascadeKernels kernels{"generic", &Lanes<1>::scan_block, &Lanes<1>::scan_some,
                                            &Lanes<1>::chain_at_points,
                                            &Lanes<1>::bound_squares, &Lanes<1>::sharpen_squares,
                                            &Lanes<1>::bound_blocks,
                                            &Lanes<1>::sharpen_blocks};
    return kernels;
}

}  // namespace peq
