/* The hand-written family compiled as translated families are, with the inline fast paths:
 * its dispatches enter cached rows without a call whenever nothing else is in play. */
#define RUNTIME_ARM_FAST_PATHS 1
#include "test_family.c"
