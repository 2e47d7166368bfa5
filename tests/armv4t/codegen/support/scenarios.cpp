#include "armv4t/codegen/support/scenarios.h"

namespace gbavantro::testing {

const std::vector<Scenario>& codegen_scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"arm loop counts to ten, then returns through an unmatched bx lr",
       {{0x08000000u, false, true,
         {0xE3A00000u,    // mov r0, #0
          0xE2800001u,    // L: add r0, r0, #1
          0xE350000Au,    // cmp r0, #10
          0x1AFFFFFCu,    // bne L
          0xE12FFF1Eu}}}, // bx lr
       0x08001000u, 0x08001000u},
      {"arm bl calls a named function that returns through the call-return stack",
       {{0x08000100u, false, true,
         {0xE3A00005u,    // mov r0, #5
          0xEB00003Du,    // bl 0x08000200
          0xE2800001u}},  // add r0, r0, #1
        {0x08000200u, false, true,
         {0xE1A01080u,    // mov r1, r0, lsl #1
          0xE12FFF1Eu}}}, // bx lr
       0x08001000u, 0x0800010Cu},
      {"thumb bl pair calls through dispatch and returns by pop {pc}",
       {{0x08000300u, true, true,
         {0xF000u, 0xF87Eu,  // bl 0x08000400
          0x2001u}},         // movs r0, #1
        {0x08000400u, true, false,
         {0xB500u,           // push {lr}
          0x2102u,           // movs r1, #2
          0xBD00u}}},        // pop {pc}
       0x08001001u, 0x08000306u},
      {"a callee that branches away leaves its caller's return entry cancelled",
       {{0x08000500u, false, true,
         {0xEB00003Eu,    // bl 0x08000600
          0xE3A00001u}},  // mov r0, #1 (never reached)
        {0x08000600u, false, true,
         {0xE3A01002u,    // mov r1, #2
          0xEA00007Du}}}, // b 0x08000800
       0x08001000u, 0x08000800u},
      {"arm tail call of a named function",
       {{0x08000900u, false, true,
         {0xE3A00003u,    // mov r0, #3
          0xEA00003Du}},  // b 0x08000A00
        {0x08000A00u, false, true,
         {0xE0800000u,    // add r0, r0, r0
          0xE12FFF1Eu}}}, // bx lr
       0x08001000u, 0x08001000u},
      {"two functions tail-call each other until r0 runs out",
       {{0x08000B00u, false, true,
         {0xE2500001u,    // subs r0, r0, #1
          0x012FFF1Eu,    // bxeq lr
          0xEA00003Cu}},  // b 0x08000C00
        {0x08000C00u, false, true,
         {0xEAFFFFBEu}}}, // b 0x08000B00
       0x08001000u, 0x08001000u, 100u},
  };
  return scenarios;
}

}  // namespace gbavantro::testing
