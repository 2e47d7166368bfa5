# gbavantro_json_text: escaping outside text into JSON strings, shared by every JSON writer.
add_library(gbavantro_json_text STATIC ${CMAKE_CURRENT_LIST_DIR}/json_escape.cpp)
gbavantro_target_defaults(gbavantro_json_text)

# gbavantro_debug_server: the local debug and automation server: loopback transport with its
# peer check, line framing, the request helpers, the router and the command groups.
set(_srv ${CMAKE_CURRENT_LIST_DIR})
add_library(gbavantro_debug_server STATIC
  ${_srv}/debug_audio_cmds.cpp
  ${_srv}/debug_command_support.cpp
  ${_srv}/debug_control_cmds.cpp
  ${_srv}/debug_inspect_cmds.cpp
  ${_srv}/debug_request.cpp
  ${_srv}/debug_router.cpp
  ${_srv}/debug_state_cmds.cpp
  ${_srv}/debug_trace_cmds.cpp
  ${_srv}/tcp_debug_server.cpp
  ${_srv}/tcp_framing.cpp
  ${_srv}/tcp_peer_check.cpp)
gbavantro_target_defaults(gbavantro_debug_server)
target_link_libraries(gbavantro_debug_server
  PUBLIC gbavantro_json_text gbavantro_runtime gbavantro_runtime_core gbavantro_gba gbavantro_translator)
unset(_srv)
