# gbavantro_runtime_core: the runtime contract of translated code without the hardware model:
# CPU state and modes, dispatch, call-return stack, flag functions, trace ring and footprints,
# symbol registry and mod function-entry hooks. Run-time healing (misses, the interpreter bridge)
# comes from gbavantro_overlay, which every executable that runs guest code links.
# The dispatch tables are not part of it: every executable links one translated family (or
# gbavantro_empty_family, or a family of its own).
set(_rt ${CMAKE_CURRENT_LIST_DIR})
add_library(gbavantro_runtime_core STATIC
  ${_rt}/arm_flags.cpp
  ${_rt}/call_return_stack.cpp
  ${_rt}/guest_fault.cpp
  ${_rt}/cpu_modes.cpp
  ${_rt}/dispatch.cpp
  ${_rt}/dispatch_context.cpp
  ${_rt}/footprints.cpp
  ${_rt}/mod_function_hooks.cpp
  ${_rt}/runtime_fast_state.cpp
  ${_rt}/runtime_shared_state.cpp
  ${_rt}/runtime_trace.cpp
  ${_rt}/symbol_lookup.cpp
  ${_rt}/trace_aborts.cpp)
gbavantro_target_defaults(gbavantro_runtime_core)
target_link_libraries(gbavantro_runtime_core PRIVATE gbavantro_platform)
# Dispatch enters translated code as a tail call; without it a long chain of guest branches
# grows the host stack in unoptimised builds too.
set_source_files_properties(${_rt}/dispatch.cpp PROPERTIES COMPILE_OPTIONS "-O2;-foptimize-sibling-calls")

# Both dispatch tables, empty: for executables and tests that run no translated code.
add_library(gbavantro_empty_family STATIC
  ${_rt}/empty_bios_dispatch.c
  ${_rt}/empty_cart_dispatch.c)
gbavantro_target_defaults(gbavantro_empty_family)
# Aborting stand-ins for run-time healing, for tests of the core that run without the hardware
# model: a miss stops the run with a clear message instead of being bridged.
add_library(gbavantro_healing_stand_ins OBJECT ${_rt}/healing_stand_ins.cpp)
gbavantro_target_defaults(gbavantro_healing_stand_ins)
unset(_rt)
