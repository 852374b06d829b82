/* Resolving the exports by name: see export_table.h. */
#include "export_table.h"

#include <stdio.h>
#include <string.h>

int peq_resolve_exports(PeqExportTable* table, PeqLookup lookup, void* library,
                        const char* program) {
    int missing = 0;
    memset(table, 0, sizeof *table);
    /* The lookup yields a function pointer of another type; its bits are
     * copied into the member's own pointer type. */
#define PEQ_RESOLVE(member)                                                          \
    {                                                                                \
        const PeqAnyFn fn = lookup(library, #member);                                \
        if (fn == NULL) {                                                            \
            fprintf(stderr, "%s: the library lacks the export '%s'\n", program,       \
                    #member);                                                        \
            ++missing;                                                               \
        } else {                                                                     \
            memcpy(&table->member, &fn, sizeof fn);                                  \
        }                                                                            \
    }
    PEQ_FOR_EACH_EXPORT(PEQ_RESOLVE)
#undef PEQ_RESOLVE
    return missing;
}
