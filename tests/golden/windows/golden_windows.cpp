// The golden fixture against the 32-bit DLL, as a Windows program run under
// Wine: the same driver as peq_golden_tests, with the fifteen exports looked
// up by name (LoadLibrary/GetProcAddress, as the tuning program does).
//
//   peq_golden_windows <dll> <53|64> <fixture> <work dir> [--doubles]
//
// Result codes and words must match the fixture bit for bit, except in the
// boundary designs: those sit on a threshold as this machine's libm puts
// them, and the runtime's math functions, a last bit apart, put a design on
// the other side; their differences are counted apart. The doubles
// (figures, curves) and the diagnostic files are compared and summarised;
// with --doubles a difference in the doubles fails the run too. The x87
// precision is set first (53 bits as under a host built by Microsoft's
// compiler, 64 as MinGW's start-up leaves it): the DLL's own arithmetic is
// SSE2, but the runtime's math functions follow the x87 setting. The work
// dir must not exist; it is created and receives the diagnostic files.
#include <direct.h>
#include <float.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "golden/golden_format.h"

namespace {

using peq_golden::GoldenRecord;
using peq_golden::Part;

PeqAnyFn look_up(void* dll, const char* name) {
    return reinterpret_cast<PeqAnyFn>(GetProcAddress(static_cast<HMODULE>(dll), name));
}

// Differences are printed for this many designs per part at most.
constexpr int32_t kShown = 5;

}  // namespace

int main(int argc, char** argv) {
    const bool doubles_fail = argc == 6 && std::strcmp(argv[5], "--doubles") == 0;
    if (argc != 5 && !doubles_fail) {
        std::fprintf(stderr, "usage: %s <dll> <53|64> <fixture> <work dir> [--doubles]\n", argv[0]);
        return 2;
    }
    const int precision = std::atoi(argv[2]);
    if (precision != 53 && precision != 64) {
        std::fprintf(stderr, "golden: precision must be 53 or 64, not %s\n", argv[2]);
        return 2;
    }
    _controlfp(precision == 53 ? _PC_53 : _PC_64, _MCW_PC);

    std::ifstream in(argv[3], std::ios::binary);
    std::vector<GoldenRecord> records;
    std::string error;
    if (!in || !peq_golden::read_fixture(in, &records, &error) || records.empty()) {
        std::fprintf(stderr, "golden: cannot read the fixture %s %s\n", argv[3], error.c_str());
        return 2;
    }
    const HMODULE dll = LoadLibraryA(argv[1]);
    if (dll == nullptr) {
        std::fprintf(stderr, "golden: LoadLibrary(\"%s\") failed, error %lu\n", argv[1],
                     static_cast<unsigned long>(GetLastError()));
        return 2;
    }
    PeqExportTable exports{};
    if (peq_resolve_exports(&exports, look_up, dll, "golden") != 0) return 2;
    if (_mkdir(argv[4]) != 0 || _chdir(argv[4]) != 0) {
        std::fprintf(stderr, "golden: cannot create a fresh work directory %s\n", argv[4]);
        return 2;
    }

    const Part parts[] = {Part::kCodesAndWords, Part::kDoubles, Part::kFiles};
    const char* const part_names[] = {"result codes and words", "doubles", "diagnostic files"};
    int32_t differing[3] = {0, 0, 0};
    int32_t boundary_differing = 0;  // boundary designs whose codes or words differ
    for (const GoldenRecord& expected : records) {
        const peq_draw::DesignOutputs outputs = peq_draw::run_design(exports, expected.design);
        const GoldenRecord actual =
            peq_golden::summarise(expected.index, expected.seed, expected.design, outputs);
        const bool boundary = expected.design.category == peq_draw::Category::kBoundary;
        for (int32_t p = 0; p < 3; ++p) {
            const std::vector<std::string> lines = peq_golden::compare(expected, actual, parts[p]);
            if (lines.empty()) continue;
            if (p == 0 && boundary) {
                ++boundary_differing;
                continue;
            }
            if (++differing[p] > kShown) continue;
            std::printf("design %d (%s, seed %s): %s differ:\n", static_cast<int>(expected.index),
                        peq_draw::category_name(expected.design.category),
                        peq_draw::hex64(expected.seed).c_str(), part_names[p]);
            for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
        }
    }
    std::printf("%d designs, x87 at %d bits: %d differ in result codes or words, %d in doubles, "
                "%d in diagnostic files; %d boundary designs differ in result codes or words "
                "(not enforced)\n",
                static_cast<int>(records.size()), precision, static_cast<int>(differing[0]),
                static_cast<int>(differing[1]), static_cast<int>(differing[2]),
                static_cast<int>(boundary_differing));
    const bool failed = differing[0] != 0 || (doubles_fail && differing[1] != 0);
    return failed ? 1 : 0;
}
