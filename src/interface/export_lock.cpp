#include "interface/export_lock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace peq {

namespace {

#if defined(_WIN32)
SRWLOCK g_export_lock = SRWLOCK_INIT;
#else
pthread_mutex_t g_export_lock = PTHREAD_MUTEX_INITIALIZER;
#endif

}  // namespace

#if defined(_WIN32)
ExportGuard::ExportGuard() { AcquireSRWLockExclusive(&g_export_lock); }
ExportGuard::~ExportGuard() { ReleaseSRWLockExclusive(&g_export_lock); }
#else
ExportGuard::ExportGuard() { pthread_mutex_lock(&g_export_lock); }
ExportGuard::~ExportGuard() { pthread_mutex_unlock(&g_export_lock); }
#endif

}  // namespace peq
