/* The Windows host of the DLL, as the tuning program uses it: set the x87
 * precision, load the DLL by name (from the program's own directory), look up
 * each of the fifteen exports by name, and run the scenarios in the calling
 * order, writing the canonical dump.
 *
 * Built with PEQ_HOST_LINKED it instead links the DLL through its import
 * library, the way a host that links rather than loads does.
 *
 * The same program built for 64-bit Windows drives the 64-bit DLL. There the
 * doubles of both sides are SSE2 by the calling convention and the x87
 * precision has no say, so it takes "sse2" in place of 53 or 64 and leaves
 * the control word alone (64-bit Windows does not let a program change it).
 *
 * Usage: peq_windows_host <dll> <53|64> <dump file> <ceilings file> <work dir>
 *        (64-bit: peq_windows_host <dll> sse2 ...)
 *   The work dir must not exist; it is created and receives the diagnostic
 *   files. The ceilings file comes from the Linux run and is only read. */
#include <direct.h>
#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "dump/peq_dump.h"

static unsigned x87_control_word(void) {
    unsigned short cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

/* Bits 8 and 9 of the control word: 2 selects 53 bits, 3 selects 64. */
static int x87_precision_bits(unsigned cw) {
    switch ((cw >> 8) & 3u) {
    case 2: return 53;
    case 3: return 64;
    default: return 24;
    }
}

#ifdef PEQ_HOST_LINKED
static const struct {
    const char* name;
    PeqAnyFn fn;
} kLinked[] = {
#define PEQ_LINKED(name) {#name, (PeqAnyFn)name},
    PEQ_FOR_EACH_EXPORT(PEQ_LINKED)
#undef PEQ_LINKED
};

static PeqAnyFn lookup_export(void* library, const char* name) {
    size_t i;
    (void)library;
    for (i = 0; i < sizeof kLinked / sizeof kLinked[0]; ++i) {
        if (strcmp(kLinked[i].name, name) == 0) return kLinked[i].fn;
    }
    return NULL;
}
#else
static PeqAnyFn lookup_export(void* library, const char* name) {
    return (PeqAnyFn)GetProcAddress((HMODULE)library, name);
}
#endif

int main(int argc, char** argv) {
    const char* dll_name;
    unsigned cw;
    int precision;
    HMODULE library = NULL;
    PeqExportTable api;
    FILE* dump;
    FILE* ceilings;
    int status;

    if (argc != 6) {
        fprintf(stderr, "usage: %s <dll> <53|64> <dump file> <ceilings file> <work dir>\n", argv[0]);
        return 2;
    }
    dll_name = argv[1];
#ifdef _WIN64
    if (strcmp(argv[2], "sse2") != 0) {
        fprintf(stderr, "host: the 64-bit host takes sse2, not %s\n", argv[2]);
        return 2;
    }
    cw = x87_control_word();
    precision = x87_precision_bits(cw);
#else
    precision = atoi(argv[2]);
    if (precision != 53 && precision != 64) {
        fprintf(stderr, "host: precision must be 53 or 64, not %s\n", argv[2]);
        return 2;
    }
    /* A host built with Microsoft's compiler runs at 53 bits; MinGW's start-up
     * leaves 64. The DLL's x87 math follows whatever the host set. */
    _controlfp(precision == 53 ? _PC_53 : _PC_64, _MCW_PC);
    cw = x87_control_word();
    if (x87_precision_bits(cw) != precision) {
        fprintf(stderr, "host: x87 control word 0x%04x does not select %d bits\n", cw, precision);
        return 2;
    }
#endif

#ifndef PEQ_HOST_LINKED
    library = LoadLibraryA(dll_name);
    if (library == NULL) {
        fprintf(stderr, "host: LoadLibrary(\"%s\") failed, error %lu\n", dll_name,
                (unsigned long)GetLastError());
        return 2;
    }
#endif
    if (x87_control_word() != cw) {
        fprintf(stderr, "host: loading the DLL changed the x87 control word from 0x%04x to 0x%04x\n",
                cw, x87_control_word());
        return 2;
    }
    if (peq_resolve_exports(&api, lookup_export, library, "host") != 0) return 2;

    dump = fopen(argv[3], "wb");
    ceilings = fopen(argv[4], "rb");
    if (dump == NULL || ceilings == NULL) {
        fprintf(stderr, "host: cannot open %s or %s\n", argv[3], argv[4]);
        return 2;
    }
    if (_mkdir(argv[5]) != 0 || _chdir(argv[5]) != 0) {
        fprintf(stderr, "host: cannot create a fresh work directory %s\n", argv[5]);
        return 2;
    }
    fprintf(dump, "# windows host (%s, %s), %s, x87 control word 0x%04x (%d bits)\n", dll_name,
#ifdef _WIN64
            "64-bit",
#else
            "32-bit",
#endif
#ifdef PEQ_HOST_LINKED
            "import library",
#else
            "LoadLibrary",
#endif
            cw, precision);
    status = peq_dump_run(&api, dump, ceilings, PEQ_CEILINGS_READ);
    if (x87_control_word() != cw) {
        fprintf(stderr, "host: the library left the x87 control word at 0x%04x, not 0x%04x\n",
                x87_control_word(), cw);
        status = 1;
    }
    if (fclose(dump) != 0) status = 1;
    fclose(ceilings);
#ifndef PEQ_HOST_LINKED
    if (!FreeLibrary(library)) status = 1;
#endif
    if (status != 0) fprintf(stderr, "host: the scenario run failed\n");
    return status;
}
