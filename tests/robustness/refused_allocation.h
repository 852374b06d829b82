// While set, every new (std::nothrow) of the test program returns nullptr.
#pragma once

namespace peq_test {
extern bool g_refuse_nothrow_new;
}
