/* The BIOS half of an empty translated family: every BIOS address misses. */
#include "runtime/core/runtime_arm.h"

const DispatchEntry* const kBiosDispatchTable = 0;
const uint32_t kBiosDispatchTableLen = 0;
