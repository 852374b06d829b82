/* The scenario run that writes the canonical dump of every result, through a
 * table of the fifteen exports resolved by name at run time
 * (LoadLibrary/GetProcAddress on Windows, dlopen/dlsym on Linux). Both
 * platforms run the same scenarios through this code so that their dumps can
 * be compared line by line. */
#ifndef PEQ_DUMP_H
#define PEQ_DUMP_H

#include <stdint.h>
#include <stdio.h>

#include "export_table.h"
#include "peq_library.h"

/* Where the gains that sit exactly on a rescale_mode 1 ceiling come from.
 * The ceiling is a result of the library (18.0618 dB minus the designed peak),
 * so one side measures it and the other side reads the same bits, which keeps
 * the inputs of both runs identical. */
typedef enum { PEQ_CEILINGS_MEASURE, PEQ_CEILINGS_READ } PeqCeilingSource;

/* Runs every scenario in the current directory (which must be empty: the
 * diagnostic files are written there) and writes the dump to `dump`.
 * `ceilings` is written (MEASURE) or read (READ). Returns 0 when the run
 * completed, non-zero after reporting a problem on stderr. */
int peq_dump_run(const PeqExportTable* api, FILE* dump, FILE* ceilings, PeqCeilingSource source);

#endif /* PEQ_DUMP_H */
