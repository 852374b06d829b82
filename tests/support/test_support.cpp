#include "support/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace peq_test {

std::unique_ptr<peq::Workspace> make_workspace() {
    return std::make_unique<peq::Workspace>();
}

ScratchDirectory::ScratchDirectory() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) previous_ = cwd;
    char pattern[] = "/tmp/peq_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made != nullptr) {
        path_ = made;
        if (chdir(path_.c_str()) != 0) path_.clear();
    }
}

ScratchDirectory::~ScratchDirectory() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::abort();
    if (!path_.empty()) {
        const std::string command = "rm -rf '" + path_ + "'";
        if (std::system(command.c_str()) != 0) { /* left behind in /tmp */ }
    }
}

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& name) {
    struct stat info;
    return stat(name.c_str(), &info) == 0;
}

}  // namespace peq_test
