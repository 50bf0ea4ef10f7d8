# Self-checking programs for the runner, built with the arm-none-eabi toolchain.
find_program(ARM_EABI_GCC arm-none-eabi-gcc)
find_program(ARM_EABI_LD arm-none-eabi-ld)
if(NOT ARM_EABI_GCC OR NOT ARM_EABI_LD)
  message(STATUS "arm-none-eabi-gcc or arm-none-eabi-ld not found: the program tests are skipped")
  return()
endif()
