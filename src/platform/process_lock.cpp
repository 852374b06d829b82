#include "platform/process_lock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace peq {

namespace {

#if defined(_WIN32)
SRWLOCK g_locks[] = {SRWLOCK_INIT, SRWLOCK_INIT};
#else
pthread_mutex_t g_locks[] = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER};
#endif

}  // namespace

#if defined(_WIN32)
ProcessLockGuard::ProcessLockGuard(ProcessLock which) : which_(which) {
    AcquireSRWLockExclusive(&g_locks[static_cast<int>(which_)]);
}
ProcessLockGuard::~ProcessLockGuard() { ReleaseSRWLockExclusive(&g_locks[static_cast<int>(which_)]); }
#else
ProcessLockGuard::ProcessLockGuard(ProcessLock which) : which_(which) {
    pthread_mutex_lock(&g_locks[static_cast<int>(which_)]);
}
ProcessLockGuard::~ProcessLockGuard() { pthread_mutex_unlock(&g_locks[static_cast<int>(which_)]); }
#endif

}  // namespace peq
