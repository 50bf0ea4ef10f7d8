# Fails when the disassembly of Thumb objects holds an instruction that this processor
# does not implement (it would stop the simulation).
#   -DOBJDUMP=<arm-none-eabi-objdump> -DOBJECTS=<a.o|b.o> -DSTAMP=<file>
string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
set(forbidden
  "\tldrsh\\.w\t.*<r[0-9]+, r"   "\tldrsb\\.w\t.*<r[0-9]+, r"
  "\tldr(b|h|sb|sh)(\\.w)?\t.*<pc"  "\tldrd\t.*<pc"   "\tpld\t.*<pc"
  "\tmovs?\\.w\t[a-z0-9]+, (r[0-9]+|sl|fp|ip|sp|lr)$"
  "\trev(16|sh)?\\.w\t"   "\t(ldr|str)(b|h|sb|sh)?t\t"   "\t(ldr|str)ex[bhd]?\t"
  "\tmrs\t"   "\tmsr\t"   "\tcps(ie|id)"   "\t(nop|yield|wfe|wfi|sev)\\.w"
  "\t(yield|wfe|sev|setend|bkpt|clrex|dmb|dsb|isb)(\t|$)"   "\tvfn?m[as]\\."   "\tsubs\tpc, lr")
foreach(obj ${OBJECTS})
  execute_process(COMMAND ${OBJDUMP} -d ${obj} OUTPUT_VARIABLE dis RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${obj}")
  endif()
  # Brackets would group list elements: the addressing modes read <rn, ...> here.
  string(REPLACE ";" "," dis "${dis}")
  string(REPLACE "[" "<" dis "${dis}")
  string(REPLACE "]" ">" dis "${dis}")
  string(REPLACE "\n" ";" lines "${dis}")
  set(after_jump FALSE)
  foreach(line ${lines})
    # Padding before a literal pool follows an unconditional jump and never runs.
    string(REGEX MATCH "\t(nop(\\.w)?)$" padding "${line}")
    if(NOT (padding AND after_jump))
      foreach(re ${forbidden})
        string(REGEX MATCH "${re}" hit "${line}")
        if(hit)
          message(FATAL_ERROR "${obj}: this processor does not implement\n  ${line}")
        endif()
      endforeach()
    endif()
    string(REGEX MATCH "\t(b(\\.[nw])?\t[0-9a-f]|bx\tlr|pop(\\.w)?\t{[^}]*pc}|ldmia(\\.w)?\tsp!, {[^}]*pc})" jump
           "${line}")
    string(REGEX MATCH "^ +[0-9a-f]+:\t" insn "${line}")
    if(insn)
      if(jump OR padding)
        set(after_jump TRUE)
      else()
        set(after_jump FALSE)
      endif()
    endif()
  endforeach()
endforeach()
file(TOUCH ${STAMP})
