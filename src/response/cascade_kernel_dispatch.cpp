#include <atomic>
#include <cstdlib>
#include <cstring>

#include "response/cascade_kernels.h"

namespace peq {

// Each set lives in its own file, compiled for its instruction set.
const CascadeKernels& cascade_kernels_generic();
#if defined(__SSE2__)
const CascadeKernels& cascade_kernels_sse2();
#endif
#if defined(PEQ_HAVE_AVX2_KERNELS)
const CascadeKernels& cascade_kernels_avx2();
#endif

namespace {

std::atomic<const CascadeKernels*> g_chosen{nullptr};

const CascadeKernels& widest_available() {
#if defined(PEQ_HAVE_AVX2_KERNELS)
    if (__builtin_cpu_supports("avx2")) return cascade_kernels_avx2();
#endif
#if defined(__SSE2__)
    return cascade_kernels_sse2();
#else
    return cascade_kernels_generic();
#endif
}

const CascadeKernels& first_choice() {
    const char* asked = std::getenv("PEQ_SIMD");
    if (asked != nullptr) {
        const CascadeKernels* k = find_cascade_kernels(asked);
        if (k != nullptr) return *k;
    }
    return widest_available();
}

}  // namespace

const CascadeKernels* find_cascade_kernels(const char* name) {
    if (std::strcmp(name, "generic") == 0) return &cascade_kernels_generic();
#if defined(__SSE2__)
    if (std::strcmp(name, "sse2") == 0) return &cascade_kernels_sse2();
#endif
#if defined(PEQ_HAVE_AVX2_KERNELS)
    if (std::strcmp(name, "avx2") == 0 && __builtin_cpu_supports("avx2")) {
        return &cascade_kernels_avx2();
    }
#endif
    return nullptr;
}

const CascadeKernels& cascade_kernels() {
    const CascadeKernels* k = g_chosen.load(std::memory_order_acquire);
    if (k != nullptr) return *k;
    // Two threads may both choose; they choose the same set.
    const CascadeKernels& chosen = first_choice();
    g_chosen.store(&chosen, std::memory_order_release);
    return chosen;
}

void use_cascade_kernels(const CascadeKernels& kernels) {
    g_chosen.store(&kernels, std::memory_order_release);
}

}  // namespace peq
