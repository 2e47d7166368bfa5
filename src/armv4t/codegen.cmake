# The instruction code generator of the translator kit: one decoded instruction to C source text
# against the runtime contract. Added to gbavantro_translator.
target_sources(gbavantro_translator PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/arm_codegen_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arm_codegen_branch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arm_codegen_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arm_codegen_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arm_codegen_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arm_codegen_multiply.cpp)
