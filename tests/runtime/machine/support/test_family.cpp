/*
 * Supplies the dispatch tables for tests: the BIOS rows at 0x08 and 0x18 call whichever body a
 * test has installed, and do nothing while it is null.
 */
#include "support/test_family.h"

#include "runtime/core/runtime_arm.h"

namespace gbavantro::testing {

VectorBody g_swi_vector_body = nullptr;
VectorBody g_irq_vector_body = nullptr;

namespace {

void swi_vector() {
  if (g_swi_vector_body != nullptr) g_swi_vector_body();
}
void irq_vector() {
  if (g_irq_vector_body != nullptr) g_irq_vector_body();
}

constexpr DispatchEntry kBiosRows[] = {
    {0x08, 0, 0, &swi_vector},
    {0x18, 0, 0, &irq_vector},
};

}  // namespace
}  // namespace gbavantro::testing

extern "C" {
const DispatchEntry* const kBiosDispatchTable = gbavantro::testing::kBiosRows;
// Must match the number of rows in kBiosRows.
const uint32_t kBiosDispatchTableLen = 2;
const DispatchEntry* const kDispatchTable = nullptr;
const uint32_t kDispatchTableLen = 0;
}
