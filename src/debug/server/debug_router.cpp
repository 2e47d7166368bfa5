// One request line to one command: the game runner's hook first, then the quoted command words
// in a fixed order, the first one found anywhere in the line winning. The order is part of the
// protocol: tools put other quoted words in their lines ("frame" as an argument key, say), and
// the earlier word decides.
#include <array>

#include "debug/server/debug_commands.h"
#include "debug/server/json_writer.h"
#include "gba/bus/gba_bus.h"

namespace gbavantro::debug {
namespace {

enum class Command {
  kPing, kRunFrames, kFrame, kStepInst, kStep, kStepToVblank, kContinue, kResume, kPause, kRunStatus,
  kReadOam, kReadPal, kReadVram, kReadIwram, kReadEwram, kReadIo, kMatrixState, kM4aDump, kM4aDetect,
  kSetKeyinput, kSetBreakPc, kSymbol, kPpuState, kScreenshot, kAudioSamples, kAudioCap, kAudioState,
  kAudioTrace, kRuntimeTrace, kCycAnchor, kIrqCap, kMmioCap, kStateHash, kRegisters, kCounters, kMisses,
  kSavestateSave, kFpSave, kSavestateLoad, kQuit, kNone
};

struct CommandWord {
  std::string_view quoted;
  Command command;
};

// Matching order.
constexpr std::array<CommandWord, 40> kCommandWords = {{
    {"\"ping\"", Command::kPing},                  {"\"run_frames\"", Command::kRunFrames},
    {"\"frame\"", Command::kFrame},                {"\"step_inst\"", Command::kStepInst},
    {"\"step\"", Command::kStep},                  {"\"step_to_vblank\"", Command::kStepToVblank},
    {"\"continue\"", Command::kContinue},          {"\"resume\"", Command::kResume},
    {"\"pause\"", Command::kPause},                {"\"run_status\"", Command::kRunStatus},
    {"\"read_oam\"", Command::kReadOam},           {"\"read_pal\"", Command::kReadPal},
    {"\"read_vram\"", Command::kReadVram},         {"\"read_iwram\"", Command::kReadIwram},
    {"\"read_ewram\"", Command::kReadEwram},       {"\"read_io\"", Command::kReadIo},
    {"\"matrix_state\"", Command::kMatrixState},   {"\"m4a_dump\"", Command::kM4aDump},
    {"\"m4a_detect\"", Command::kM4aDetect},       {"\"set_keyinput\"", Command::kSetKeyinput},
    {"\"set_break_pc\"", Command::kSetBreakPc},    {"\"symbol\"", Command::kSymbol},
    {"\"ppu_state\"", Command::kPpuState},         {"\"screenshot\"", Command::kScreenshot},
    {"\"audio_samples\"", Command::kAudioSamples}, {"\"audio_cap\"", Command::kAudioCap},
    {"\"audio_state\"", Command::kAudioState},     {"\"audio_trace\"", Command::kAudioTrace},
    {"\"runtime_trace\"", Command::kRuntimeTrace}, {"\"cyc_anchor\"", Command::kCycAnchor},
    {"\"irq_cap\"", Command::kIrqCap},             {"\"mmio_cap\"", Command::kMmioCap},
    {"\"state_hash\"", Command::kStateHash},       {"\"registers\"", Command::kRegisters},
    {"\"counters\"", Command::kCounters},          {"\"misses\"", Command::kMisses},
    {"\"savestate_save\"", Command::kSavestateSave}, {"\"fp_save\"", Command::kFpSave},
    {"\"savestate_load\"", Command::kSavestateLoad}, {"\"quit\"", Command::kQuit},
}};

// Lines of the touch and game commands carry "emu_..." words that hold "frame" as a key; they
// are not the frame command.
constexpr std::string_view kEmuPrefix = "\"emu_";
constexpr std::string_view kBarePing = "ping";
constexpr const char* kRunEndedByFault = "the run ended on a guest fault";

Command find_command(std::string_view line) {
  if (line == kBarePing) return Command::kPing;
  const bool emu_line = line.find(kEmuPrefix) != std::string_view::npos;
  for (const CommandWord& word : kCommandWords) {
    if (word.command == Command::kFrame && emu_line) continue;
    if (line.find(word.quoted) != std::string_view::npos) return word.command;
  }
  return Command::kNone;
}

// Guest addresses of the memory images the dump commands serve; a dump also takes offsets.
constexpr std::uint32_t kEwramBase = 0x02000000;
constexpr std::uint32_t kIwramBase = 0x03000000;
constexpr std::uint32_t kPaletteBase = 0x05000000;
constexpr std::uint32_t kVramBase = 0x06000000;
constexpr std::uint32_t kOamBase = 0x07000000;

struct Region {
  const std::uint8_t* data;
  std::size_t size;
  std::uint32_t base;
};

Region region_of(gba::GbaBus& bus, Command command) {
  switch (command) {
    case Command::kReadOam: return {bus.oam.data(), bus.oam.size(), kOamBase};
    case Command::kReadPal: return {bus.palette.data(), bus.palette.size(), kPaletteBase};
    case Command::kReadVram: return {bus.vram.data(), bus.vram.size(), kVramBase};
    case Command::kReadIwram: return {bus.iwram.data(), bus.iwram.size(), kIwramBase};
    default: return {bus.ewram.data(), bus.ewram.size(), kEwramBase};
  }
}

// The commands that read or change the machine with nothing more than the bus and, for the
// picture, the picture processor.
void bus_command(const TcpDebugServer::Context& ctx, Command command, std::string_view line, std::string& reply) {
  if (command == Command::kPpuState || command == Command::kScreenshot) {
    if (ctx.bus == nullptr || ctx.ppu == nullptr) return emit_error(reply, "ppu unavailable");
  } else if (ctx.bus == nullptr) {
    return emit_error(reply, "bus unavailable");
  }
  gba::GbaBus& bus = *ctx.bus;
  cmd::on_machine(ctx, reply, [&] {
    switch (command) {
      case Command::kReadIo: return cmd::read_io(bus, line, reply);
      case Command::kMatrixState: return cmd::matrix_state(bus, reply);
      case Command::kM4aDump: return cmd::m4a_dump(bus, reply);
      case Command::kM4aDetect: return cmd::m4a_detect(bus, reply);
      case Command::kPpuState: return cmd::ppu_state(bus, *ctx.ppu, reply);
      case Command::kScreenshot: return cmd::screenshot(bus, *ctx.ppu, reply);
      case Command::kAudioSamples: return cmd::audio_samples(bus, line, reply);
      case Command::kAudioCap: return cmd::audio_cap(bus, line, reply);
      case Command::kAudioState: return cmd::audio_state(bus, reply);
      case Command::kAudioTrace: return cmd::audio_trace(bus, line, reply);
      default: {
        const Region r = region_of(bus, command);
        return cmd::read_region(r.data, r.size, line, reply, r.base);
      }
    }
  });
}

// Rings and counters: no bus needed, but written by the guest thread.
void machine_command(const TcpDebugServer::Context& ctx, Command command, std::string_view line,
                     std::string& reply) {
  cmd::on_machine(ctx, reply, [&] {
    switch (command) {
      case Command::kFrame: return cmd::frame(ctx, reply);
      case Command::kSetBreakPc: return cmd::set_break_pc(line, reply);
      case Command::kRuntimeTrace: return cmd::runtime_trace(ctx, line, reply);
      case Command::kCycAnchor: return cmd::cyc_anchor(line, reply);
      case Command::kIrqCap: return cmd::irq_cap(line, reply);
      case Command::kMmioCap: return cmd::mmio_cap(line, reply);
      case Command::kRegisters: return cmd::registers(ctx, reply);
      default: return cmd::counters(ctx, reply);
    }
  });
}

void route(const TcpDebugServer::Context& ctx, std::string_view line, std::string& reply, bool& quit,
           bool& step_failed) {
  if (ctx.command_hook && ctx.command_hook(std::string(line), reply)) return;
  const Command command = find_command(line);
  switch (command) {
    case Command::kPing: return cmd::ping(reply);
    case Command::kRunFrames: return cmd::run_frames(ctx, line, reply, step_failed);
    case Command::kStepInst: return cmd::step_inst(ctx, reply, step_failed);
    case Command::kStep:
    case Command::kStepToVblank: return cmd::step(ctx, reply, step_failed);
    case Command::kContinue:
    case Command::kResume: return cmd::resume(ctx, reply);
    case Command::kPause: return cmd::pause(ctx, reply);
    case Command::kRunStatus: return cmd::run_status(ctx, reply);
    case Command::kSetKeyinput: return cmd::set_keyinput(ctx, line, reply);
    case Command::kSymbol: return cmd::symbol(line, reply);
    case Command::kStateHash: return cmd::state_hash(ctx, reply);
    case Command::kMisses: return cmd::misses(ctx, reply);
    case Command::kSavestateSave: return cmd::savestate_save(ctx, line, reply);
    case Command::kFpSave: return cmd::fp_save(ctx, line, reply);
    case Command::kSavestateLoad: return cmd::savestate_load(ctx, line, reply);
    case Command::kQuit: return cmd::quit(reply, quit);
    case Command::kNone: return emit_error(reply, "unknown command");
    case Command::kFrame:
    case Command::kSetBreakPc:
    case Command::kRuntimeTrace:
    case Command::kCycAnchor:
    case Command::kIrqCap:
    case Command::kMmioCap:
    case Command::kRegisters:
    case Command::kCounters: return machine_command(ctx, command, line, reply);
    default: return bus_command(ctx, command, line, reply);
  }
}

std::string guest_fault(const TcpDebugServer::Context& ctx) { return ctx.guest_fault ? ctx.guest_fault() : ""; }

// The reply gains the fault's line and the service ends after it: a faulted guest never runs
// again, so every later request could only fail.
void carry_guest_fault(std::string& reply, std::string_view fault, bool& quit) {
  if (reply.empty() || reply.back() != '}') emit_error(reply, kRunEndedByFault);
  reply.pop_back();  // the member goes in before the closing brace
  if (reply.back() != '{') reply += ',';
  JsonWriter(reply).member("guest_fault", fault);
  reply += '}';
  quit = true;
}

}  // namespace

bool TcpDebugServer::guest_fault_reply(const Context& ctx, std::string& reply) {
  const std::string fault = guest_fault(ctx);
  if (fault.empty()) return false;
  reply.clear();
  bool quit = false;
  carry_guest_fault(reply, fault, quit);
  return true;
}

void TcpDebugServer::dispatch(const Context& ctx, std::string_view line, std::string& reply, bool& quit,
                              bool& step_failed) {
  // A guest that faulted while it ran freely: no later request is served.
  if (guest_fault_reply(ctx, reply)) {
    quit = true;
    return;
  }
  reply.clear();
  route(ctx, line, reply, quit, step_failed);
  const std::string fault = guest_fault(ctx);
  if (!fault.empty()) carry_guest_fault(reply, fault, quit);
}

}  // namespace gbavantro::debug
