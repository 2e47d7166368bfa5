// A translated family of two BIOS rows for the tests: the SWI vector (0x08) and the IRQ vector
// (0x18) each run whatever function the test installs, standing in for BIOS code.
#pragma once

namespace gbavantro::testing {

using VectorBody = void (*)();
extern VectorBody g_swi_vector_body;
extern VectorBody g_irq_vector_body;

}  // namespace gbavantro::testing
