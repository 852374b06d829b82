// A replacement of the nothrow operator new that the bad-input tests can make
// refuse, so that setParam's failed allocation can be exercised. Only the
// nothrow form is replaced, and it hands out memory from the ordinary
// operator new, so that delete (and a sanitizer's alloc/free pairing) matches.
#include <new>

#include "refused_allocation.h"

namespace peq_test {
bool g_refuse_nothrow_new = false;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (peq_test::g_refuse_nothrow_new) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
