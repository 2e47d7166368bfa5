// The ways a run ends before its own end: a stop signal, a guest fault, and a headless frame
// limit reached where the VBlank yield never acts (a guest or BIOS that stays in an interrupt
// handler or an exception mode, so no frame is ever presented). The picture processor counts
// frames whatever the guest does, so the limit is checked against its count at every frame
// boundary; a stop signal is seen there too, within one guest frame.
#pragma once

namespace gbavantro {

struct GameSession;

// Installs the frame-boundary check for one run, and for a headless frame limit the device
// frame ceiling at its last frame, so no DMA or halt carries the display past it; removes both
// again when destroyed.
class RunEndWatch {
 public:
  explicit RunEndWatch(GameSession& s);
  ~RunEndWatch();
  RunEndWatch(const RunEndWatch&) = delete;
  RunEndWatch& operator=(const RunEndWatch&) = delete;
};

// True once the loop must stop: a quit, a stop signal or a guest fault.
bool run_must_end(const GameSession& s);

}  // namespace gbavantro
