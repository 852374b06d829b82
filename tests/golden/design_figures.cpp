#include "golden/design_figures.h"

#include <memory>

#include "peq/peq.h"

namespace peq_golden {

void design_figures(const peq_draw::Design& d, uint64_t figures[3]) {
    struct WorkspaceFree {
        void operator()(peq_workspace* ws) const { peq_workspace_free(ws); }
    };
    static const std::unique_ptr<peq_workspace, WorkspaceFree> ws(peq_workspace_create());
    static const std::unique_ptr<peq_result> result = std::make_unique<peq_result>();
    const peq_settings s = peq_draw::settings_of(d);
    peq_design(ws.get(), &s, result.get());
    figures[0] = peq_draw::double_bits(result->first_divisor);
    figures[1] = peq_draw::double_bits(result->stage_gain_product);
    figures[2] = peq_draw::double_bits(result->headroom);
}

}  // namespace peq_golden
