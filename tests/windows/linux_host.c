/* The Linux counterpart of the Windows host: loads the shared library with
 * dlopen, looks up each of the fifteen exports by name and runs the same
 * scenarios through the same dump code. It measures the rescale_mode 1
 * ceilings and hands their bits to the Windows run.
 *
 * Usage: peq_linux_dump <library> <dump file> <ceilings file> <work dir>
 *   The work dir must not exist; it is created and receives the diagnostic
 *   files. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dump/peq_dump.h"

static PeqAnyFn lookup_export(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    PeqAnyFn fn;
    /* dlsym yields an object pointer; copy its bits into a function pointer. */
    memcpy(&fn, &symbol, sizeof fn);
    return fn;
}

int main(int argc, char** argv) {
    void* library;
    PeqExportTable api;
    FILE* dump;
    FILE* ceilings;
    int status;

    if (argc != 5) {
        fprintf(stderr, "usage: %s <library> <dump file> <ceilings file> <work dir>\n", argv[0]);
        return 2;
    }
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "host: dlopen failed: %s\n", dlerror());
        return 2;
    }
    if (peq_resolve_exports(&api, lookup_export, library, "host") != 0) return 2;

    dump = fopen(argv[2], "wb");
    ceilings = fopen(argv[3], "wb");
    if (dump == NULL || ceilings == NULL) {
        fprintf(stderr, "host: cannot open %s or %s\n", argv[2], argv[3]);
        return 2;
    }
    if (mkdir(argv[4], 0777) != 0 || chdir(argv[4]) != 0) {
        fprintf(stderr, "host: cannot create a fresh work directory %s\n", argv[4]);
        return 2;
    }
    fprintf(dump, "# linux host (%s), dlopen\n", argv[1]);
    status = peq_dump_run(&api, dump, ceilings, PEQ_CEILINGS_MEASURE);
    if (fclose(dump) != 0 || fclose(ceilings) != 0) status = 1;
    if (dlclose(library) != 0) status = 1;
    if (status != 0) fprintf(stderr, "host: the scenario run failed\n");
    return status;
}
