// A fresh directory in /tmp that becomes the current directory for the
// object's lifetime, so that the diagnostic files of parallel test runs
// never meet. Removed with its content afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace peq_golden {

class ScratchDirectory {
public:
    ScratchDirectory() {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) previous_ = cwd;
        char pattern[] = "/tmp/peq_golden_XXXXXX";
        if (mkdtemp(pattern) != nullptr && chdir(pattern) == 0) path_ = pattern;
    }
    ~ScratchDirectory() {
        if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::abort();
        if (!path_.empty()) {
            const std::string command = "rm -rf '" + path_ + "'";
            if (std::system(command.c_str()) != 0) { /* left behind in /tmp */ }
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    bool ok() const { return !path_.empty(); }

private:
    std::string previous_;
    std::string path_;
};

}  // namespace peq_golden
