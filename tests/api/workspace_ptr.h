// A peq_ workspace that frees itself, for the tests of the peq_ interface.
#pragma once

#include <memory>

#include "peq/peq.h"

namespace peq_api_test {

struct WorkspaceFree {
    void operator()(peq_workspace* ws) const { peq_workspace_free(ws); }
};
using WorkspacePtr = std::unique_ptr<peq_workspace, WorkspaceFree>;

}  // namespace peq_api_test
