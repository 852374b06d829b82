// Helpers shared by the test files.
#pragma once

#include <memory>
#include <string>

#include "interface/workspace.h"

namespace peq_test {

// A zeroed workspace of the test's own (about 31 MB, on the heap).
std::unique_ptr<peq::Workspace> make_workspace();

// Runs the test body in a fresh, empty scratch directory and returns to the
// previous working directory afterwards, so diagnostic files land there.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string previous_;
    std::string path_;
};

// The whole content of a file, or an empty string when it cannot be read.
std::string read_file(const std::string& name);
bool file_exists(const std::string& name);

}  // namespace peq_test
