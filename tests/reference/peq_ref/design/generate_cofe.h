// The whole design of one record, band by band on the whole grid.
#pragma once

#include <cstdint>

#include "peq_ref/record/workspace.h"

namespace peq_ref {

// Designs the record's bands (kinds 0, 1 and 2) as the library's
// generate_cofe does for the host: 0 on success, with the new design in the
// record and the work areas; otherwise -1, -2, -4 or -10 - k, and the record
// is exactly as it was. Each band's response is evaluated on the whole grid
// and tested for finite values as soon as it is designed; an overflowing
// staging is traced to its band by the running product itself. Writes no file.
int32_t generate_cofe(Workspace& ws, PeqParam& record);

}  // namespace peq_ref
