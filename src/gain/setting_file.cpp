#include <cstdio>

#include "design/diagnostic_files.h"
#include "design/word_block.h"
#include "gain/change_rescale.h"
#include "gain/output_scale.h"

namespace peq {

void write_setting_file(const PeqParam& record, double m_gain_db) {
    std::FILE* file = std::fopen("setting.txt", "w");
    if (file == nullptr) {
        std::printf("The file 'setting.txt' was not opened\n");
        return;
    }
    std::fprintf(file, "Sample rate :%d\n", static_cast<int>(static_cast<int32_t>(record.sample_rate)));
    std::fprintf(file, "Total band :%d\n", static_cast<int>(record.band_count));
    std::fprintf(file, "Magnitude gain :%lf\n", record.magnitude_gain);
    std::fprintf(file, "Float output gain :%029.26lf\n", record.output_gain);
    std::fprintf(file, "Fix-point output gain :0x%08X\n",
                 static_cast<unsigned>(static_cast<uint32_t>(to_fixed(record.output_gain, kOutputSteps))));
    std::fprintf(file, "Maximum response gain :%013.10lf\n", record.freq_resp_max);
    std::fprintf(file, "Rescaling gain dB:%013.10lf\n", record.Rescaling_dB);
    std::fprintf(file, "M_Gain_dB_max:%013.10lf\n", record.M_Gain_dB_max);
    std::fprintf(file, "M_Gain_dB:%013.10lf\n", m_gain_db);
    close_diagnostic_file(file, "setting.txt");
}

}  // namespace peq
