# Self-checking freestanding programs (C and assembly) for the runner, built big-endian
# with the arm-none-eabi toolchain and linked BE-32 (ld -EB), each in an A32 and a
# Thumb variant; the speed benchmark's workloads (bench/workloads, PROG_BENCH) are built
# and tested alike, with the checksums they print. Every program has two tests:
#   program.<name>.<variant>     runs build/bin/oxle-run --quiet and compares its standard
#                                output and exit status with expected/<name>.txt
#   program-uc.<name>.<variant>  runs the same image on unicorn (oxle-uc-run), which
#                                confirms the expected output independently

find_program(ARM_EABI_GCC arm-none-eabi-gcc)
find_program(ARM_EABI_LD arm-none-eabi-ld)
find_program(ARM_EABI_OBJDUMP arm-none-eabi-objdump)
if(NOT ARM_EABI_GCC OR NOT ARM_EABI_LD OR NOT ARM_EABI_OBJDUMP)
  message(STATUS "arm-none-eabi-gcc, -ld or -objdump not found: the program tests are skipped")
  return()
endif()

set(PROG_SRC ${CMAKE_CURRENT_LIST_DIR})
set(PROG_BENCH intmix fpmix)
set(PROG_BENCH_SRC ${CMAKE_SOURCE_DIR}/bench/workloads)
set(PROG_OUT ${CMAKE_CURRENT_BINARY_DIR}/programs)
file(MAKE_DIRECTORY ${PROG_OUT})

set(PROG_CFLAGS -I${PROG_SRC} -mbig-endian -march=armv7-r+idiv -O2 -ffreestanding -nostdlib -fno-pic -fno-strict-aliasing
    -fno-tree-loop-distribute-patterns -mno-unaligned-access -fno-unwind-tables -fno-asynchronous-unwind-tables
    -fno-math-errno -falign-functions=1 -falign-jumps=1 -falign-loops=1 -falign-labels=1 -Wall -Wextra)
set(PROG_FLOAT_soft -mfloat-abi=soft)
set(PROG_FLOAT_hard -mfloat-abi=hard -mfpu=vfpv3-d16)

# name  float-abi  irq-cycle (0: none)  [runner options (default --quiet)  [log lines, comma-separated]]
# Every line on standard error must hold one of the log lines (none without them).
set(PROGRAMS
  "strings|soft|0"
  "ldst|soft|0"
  "sort|soft|0"
  "crc|soft|0"
  "fsm|soft|0"
  "recursion|soft|0"
  "irq|soft|5000"
  "vfp|hard|0"
  "pmsa|soft|0|--quiet|writes not enabled for 000f8000 @,reads not enabled for 000f8000 @"
  "cp15|soft|0"
  "intmix|soft|0"
  "fpmix|hard|0")

# Programs that unicorn cannot confirm: "name|reason".
set(PROG_NO_ORACLE
  "pmsa|its Cortex-R5F model aborts the denied accesses that the PMSA-cp15 object logs and carries out"
  "cp15|it prints SCTLR and CPACR, whose reset values differ between the two processors")

# Variants that cannot run on the runner by design: "name.isa|reason".
set(PROG_UNSUPPORTED
  "vfp.arm|the A32 VLDR and VSTR that the compiler emits stop as not implemented on this processor"
  "fpmix.arm|the A32 VLDR and VSTR that the compiler emits stop as not implemented on this processor")

# Objects shared by the programs of one float ABI and instruction set.
function(prog_object out src abi isa)
  get_filename_component(base ${src} NAME_WE)
  set(obj ${PROG_OUT}/${base}-${abi}-${isa}.o)
  set(${out} ${obj} PARENT_SCOPE)
  get_property(done GLOBAL PROPERTY OXLE_PROGRAM_OBJECTS)
  if(obj IN_LIST done)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY OXLE_PROGRAM_OBJECTS ${obj})
  add_custom_command(OUTPUT ${obj}
    COMMAND ${ARM_EABI_GCC} ${PROG_CFLAGS} ${PROG_FLOAT_${abi}} -m${isa} -c ${src} -o ${obj}
    DEPENDS ${src} ${PROG_SRC}/rt.h
    COMMENT "Compiling test program source ${base} (${isa}, ${abi} float)"
    VERBATIM)
endfunction()

set(PROG_ELVES "")
foreach(entry ${PROGRAMS})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 abi)
  list(GET fields 2 irq)
  set(src_dir ${PROG_SRC})
  if(name IN_LIST PROG_BENCH)
    set(src_dir ${PROG_BENCH_SRC})
  endif()
  set(run_args "--quiet")
  set(log_args "")
  list(LENGTH fields nfields)
  if(nfields GREATER 3)
    list(GET fields 3 run_args)
    string(REPLACE " " "|" run_args "${run_args}")
  endif()
  if(nfields GREATER 4)
    list(GET fields 4 log_lines)
    string(REPLACE "," "|" log_lines "${log_lines}")
    set(log_args "-DEXPECT_LOG=${log_lines}")
  endif()
  foreach(isa arm thumb)
    prog_object(start_obj ${PROG_SRC}/start.S ${abi} arm)
    prog_object(rt_obj ${PROG_SRC}/rt.c ${abi} ${isa})
    prog_object(main_obj ${src_dir}/${name}.c ${abi} ${isa})
    set(elf ${PROG_OUT}/${name}-${isa}.elf)
    set(link_cmd ${ARM_EABI_LD} -EB -T ${PROG_SRC}/link.ld -o ${elf} ${start_obj} ${rt_obj} ${main_obj})
    if(isa STREQUAL thumb)
      # The Thumb objects may hold only what this processor executes.
      add_custom_command(OUTPUT ${elf}
        COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${ARM_EABI_OBJDUMP} "-DOBJECTS=${rt_obj}|${main_obj}"
                -DSTAMP=${elf}.checked -P ${PROG_SRC}/CheckThumb.cmake
        COMMAND ${link_cmd}
        DEPENDS ${start_obj} ${rt_obj} ${main_obj} ${PROG_SRC}/link.ld ${PROG_SRC}/CheckThumb.cmake
        COMMENT "Linking test program ${name} (${isa}, BE-32)"
        VERBATIM)
    else()
      add_custom_command(OUTPUT ${elf}
        COMMAND ${link_cmd}
        DEPENDS ${start_obj} ${rt_obj} ${main_obj} ${PROG_SRC}/link.ld
        COMMENT "Linking test program ${name} (${isa}, BE-32)"
        VERBATIM)
    endif()
    list(APPEND PROG_ELVES ${elf})

    set(irq_args "")
    if(NOT irq STREQUAL "0")
      set(irq_args "--irq|${irq}")
    endif()
    set(expected ${src_dir}/expected/${name}.txt)
    set(runner_test $<TARGET_FILE:oxle-run>|--steps|200000000|${irq_args}|${elf})

    set(unsupported "")
    foreach(u ${PROG_UNSUPPORTED})
      string(REPLACE "|" ";" ufields "${u}")
      list(GET ufields 0 uname)
      if(uname STREQUAL "${name}.${isa}")
        list(GET ufields 1 unsupported)
      endif()
    endforeach()
    if(unsupported)
      add_test(NAME program.${name}.${isa} COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED: ${unsupported}")
      set_tests_properties(program.${name}.${isa} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
    else()
      add_test(NAME program.${name}.${isa}
        COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${runner_test}|${run_args}" -DEXPECTED=${expected} -DSTATUS=0
                ${log_args} -P ${PROG_SRC}/RunProgram.cmake)
    endif()
    set_tests_properties(program.${name}.${isa} PROPERTIES TIMEOUT 120)
    set(no_oracle FALSE)
    foreach(u ${PROG_NO_ORACLE})
      if(u MATCHES "^${name}\\|")
        set(no_oracle TRUE)
      endif()
    endforeach()
    if(NOT no_oracle)
      add_test(NAME program-uc.${name}.${isa}
        COMMAND ${CMAKE_COMMAND} "-DCOMMAND=$<TARGET_FILE:oxle-uc-run>|${irq_args}|${elf}"
                -DEXPECTED=${expected} -DSTATUS=0 -P ${PROG_SRC}/RunProgram.cmake)
      set_tests_properties(program-uc.${name}.${isa} PROPERTIES TIMEOUT 120)
    endif()
    if(name STREQUAL cp15)
      # The board as a user meets it: no flags, the report on standard error. Without the
      # coprocessor the MRC is refused ("panic!", then undefined) and the program's handler
      # ends the run.
      add_test(NAME program.cp15-plain.${isa}
        COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${runner_test}" -DEXPECTED=${expected} -DSTATUS=0
                "-DEXIT_LINE=exit: Break" -P ${PROG_SRC}/RunProgram.cmake)
      add_test(NAME program.cp15-bare.${isa}
        COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${runner_test}|--quiet|--no-cp15"
                -DEXPECTED=${PROG_SRC}/expected/cp15-bare.txt -DSTATUS=3 -DEXPECT_LOG=panic!
                -P ${PROG_SRC}/RunProgram.cmake)
      set_tests_properties(program.cp15-plain.${isa} program.cp15-bare.${isa} PROPERTIES TIMEOUT 120)
    endif()
  endforeach()
endforeach()

add_custom_target(test-programs ALL DEPENDS ${PROG_ELVES})

# The independent check of the expected outputs.
add_executable(oxle-uc-run ${PROG_SRC}/ucrun.cpp)
target_link_libraries(oxle-uc-run PRIVATE oxle-host unicorn)
target_include_directories(oxle-uc-run PRIVATE ${PROG_SRC}/..)
