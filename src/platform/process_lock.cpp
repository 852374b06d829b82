#include "platform/process_lock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace peq {

namespace {

// Static initialisers only, written out: nothing runs at load.
// (Variadic: an initialiser may hold commas.)
#define PEQ_TIMES_4(...) __VA_ARGS__, __VA_ARGS__, __VA_ARGS__, __VA_ARGS__
#define PEQ_TIMES_16(...) \
    PEQ_TIMES_4(__VA_ARGS__), PEQ_TIMES_4(__VA_ARGS__), PEQ_TIMES_4(__VA_ARGS__), PEQ_TIMES_4(__VA_ARGS__)
#define PEQ_TIMES_64(...)                                                           \
    PEQ_TIMES_16(__VA_ARGS__), PEQ_TIMES_16(__VA_ARGS__), PEQ_TIMES_16(__VA_ARGS__), \
        PEQ_TIMES_16(__VA_ARGS__)
#if defined(_WIN32)
SRWLOCK g_locks[] = {SRWLOCK_INIT, SRWLOCK_INIT};
SRWLOCK g_block_locks[kBlockLockStripes] = {PEQ_TIMES_64(SRWLOCK_INIT)};
#else
pthread_mutex_t g_locks[] = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER};
pthread_mutex_t g_block_locks[kBlockLockStripes] = {PEQ_TIMES_64(PTHREAD_MUTEX_INITIALIZER)};
#endif
static_assert(kBlockLockStripes == 64, "one initialiser per stripe");

int stripe_of(int key) { return ((key % kBlockLockStripes) + kBlockLockStripes) % kBlockLockStripes; }

}  // namespace

#if defined(_WIN32)
ProcessLockGuard::ProcessLockGuard(ProcessLock which) : which_(which) {
    AcquireSRWLockExclusive(&g_locks[static_cast<int>(which_)]);
}
ProcessLockGuard::~ProcessLockGuard() { ReleaseSRWLockExclusive(&g_locks[static_cast<int>(which_)]); }
BlockLockGuard::BlockLockGuard(int key) : stripe_(stripe_of(key)) {
    AcquireSRWLockExclusive(&g_block_locks[stripe_]);
}
BlockLockGuard::~BlockLockGuard() { ReleaseSRWLockExclusive(&g_block_locks[stripe_]); }
#else
ProcessLockGuard::ProcessLockGuard(ProcessLock which) : which_(which) {
    pthread_mutex_lock(&g_locks[static_cast<int>(which_)]);
}
ProcessLockGuard::~ProcessLockGuard() { pthread_mutex_unlock(&g_locks[static_cast<int>(which_)]); }
BlockLockGuard::BlockLockGuard(int key) : stripe_(stripe_of(key)) {
    pthread_mutex_lock(&g_block_locks[stripe_]);
}
BlockLockGuard::~BlockLockGuard() { pthread_mutex_unlock(&g_block_locks[stripe_]); }
#endif

}  // namespace peq
