// The command handlers behind the router, by group. Each writes the complete reply; the router
// has already decided which handler a line goes to and, for the handlers that read or write the
// machine, runs them through the Context's with_machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "debug/server/json_writer.h"
#include "debug/server/tcp_debug_server.h"

namespace gbavantro::debug::cmd {

using Context = TcpDebugServer::Context;

// Runs body where it may touch the machine (see Context::with_machine); when the machine cannot
// be reached the reply is an error and body does not run.
void on_machine(const Context& ctx, std::string& reply, const std::function<void()>& body);

// The frame number of replies: the runner's frame count, else the picture processor's, else 0.
std::uint64_t frame_number(const Context& ctx);
// R15 of arm, else of cpu, else 0.
std::uint32_t program_counter(const Context& ctx);

// Control commands.
void ping(std::string& reply);
void run_frames(const Context& ctx, std::string_view line, std::string& reply, bool& step_failed);
void frame(const Context& ctx, std::string& reply);
void step_inst(const Context& ctx, std::string& reply, bool& step_failed);
void step(const Context& ctx, std::string& reply, bool& step_failed);
void resume(const Context& ctx, std::string& reply);
void pause(const Context& ctx, std::string& reply);
void run_status(const Context& ctx, std::string& reply);
void set_keyinput(const Context& ctx, std::string_view line, std::string& reply);
void set_break_pc(std::string_view line, std::string& reply);
void symbol(std::string_view line, std::string& reply);
void quit(std::string& reply, bool& quit);

// Machine state, counters, misses and state files.
void state_hash(const Context& ctx, std::string& reply);
void registers(const Context& ctx, std::string& reply);
void counters(const Context& ctx, std::string& reply);
void misses(const Context& ctx, std::string& reply);
void savestate_save(const Context& ctx, std::string_view line, std::string& reply);
void savestate_load(const Context& ctx, std::string_view line, std::string& reply);
void fp_save(const Context& ctx, std::string_view line, std::string& reply);

// Inspection.
void read_region(const std::uint8_t* data, std::size_t size, std::string_view line, std::string& reply,
                 std::uint32_t base);
void read_io(const gba::GbaBus& bus, std::string_view line, std::string& reply);
void matrix_state(const gba::GbaBus& bus, std::string& reply);
void m4a_dump(const gba::GbaBus& bus, std::string& reply);
void m4a_detect(const gba::GbaBus& bus, std::string& reply);
void ppu_state(gba::GbaBus& bus, const gba::GbaPpu& ppu, std::string& reply);
void screenshot(gba::GbaBus& bus, const gba::GbaPpu& ppu, std::string& reply);

// Trace rings.
void runtime_trace(const Context& ctx, std::string_view line, std::string& reply);
void cyc_anchor(std::string_view line, std::string& reply);
void irq_cap(std::string_view line, std::string& reply);
void mmio_cap(std::string_view line, std::string& reply);

// Sound unit.
void audio_state(gba::GbaBus& bus, std::string& reply);
void audio_samples(gba::GbaBus& bus, std::string_view line, std::string& reply);
void audio_trace(gba::GbaBus& bus, std::string_view line, std::string& reply);
void audio_cap(gba::GbaBus& bus, std::string_view line, std::string& reply);

// Shared by the groups: the first of keys (each with its quotes) present in line, else fallback,
// then at most cap.
std::uint64_t count_argument(std::string_view line, std::initializer_list<std::string_view> keys,
                             std::uint64_t fallback, std::uint64_t cap);
// The members "r0" to "r<count - 1>" and "cpsr" (the status word), from arm when set, else from
// cpu; one of the two must be set.
void write_registers(const Context& ctx, JsonWriter& w, int count);

}  // namespace gbavantro::debug::cmd
