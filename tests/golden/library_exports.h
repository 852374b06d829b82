// The export tables of the library linked into this program, and of the
// plain model when it is linked too.
#pragma once

#include "peq_library.h"
#include "support/design_draw.h"

namespace peq_golden {

inline PeqExportTable library_exports() { return PeqExportTable PEQ_EXPORT_TABLE_OF(); }

}  // namespace peq_golden
