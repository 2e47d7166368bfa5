/*
 * Supplies the dispatch tables for the bridge tests: five cartridge rows that share one counting
 * function, and no BIOS rows.
 */
#include "runtime/core/runtime_arm.h"
#include "overlay/bridge/support/bridge_family.h"

uint32_t g_family_calls = 0;

static void fam_counted(void) { ++g_family_calls; }

static const DispatchEntry kCartRows[] = {
    {0x08000100u, 0, 0, fam_counted},
    {0x08000104u, 0, 1, fam_counted},
    {0x08000200u, 1, 0, fam_counted},
    {0x08000302u, 1, 0, fam_counted},
    {0x08000304u, 0, 0, fam_counted},
};

const DispatchEntry* const kDispatchTable = kCartRows;
const uint32_t kDispatchTableLen = sizeof kCartRows / sizeof kCartRows[0];
/* The null table is paired with a length of 0. */
const DispatchEntry* const kBiosDispatchTable = 0;
const uint32_t kBiosDispatchTableLen = 0;
