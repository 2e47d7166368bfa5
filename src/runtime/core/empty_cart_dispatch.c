/* The cartridge half of an empty translated family: every cartridge address misses. */
#include "runtime/core/runtime_arm.h"

const DispatchEntry* const kDispatchTable = 0;
const uint32_t kDispatchTableLen = 0;
