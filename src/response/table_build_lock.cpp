#include "response/table_build_lock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace peq {

namespace {

#if defined(_WIN32)
SRWLOCK g_table_lock = SRWLOCK_INIT;
#else
pthread_mutex_t g_table_lock = PTHREAD_MUTEX_INITIALIZER;
#endif

}  // namespace

#if defined(_WIN32)
TableBuildGuard::TableBuildGuard() { AcquireSRWLockExclusive(&g_table_lock); }
TableBuildGuard::~TableBuildGuard() { ReleaseSRWLockExclusive(&g_table_lock); }
#else
TableBuildGuard::TableBuildGuard() { pthread_mutex_lock(&g_table_lock); }
TableBuildGuard::~TableBuildGuard() { pthread_mutex_unlock(&g_table_lock); }
#endif

}  // namespace peq
