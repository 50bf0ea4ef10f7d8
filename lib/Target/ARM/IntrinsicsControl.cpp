// Non-local exit, events, run state, program counter writes, registers by mode
// and the floating-point register words.
#include <csetjmp>

#include "Target/ARM/IntrinsicsContract.h"
#include "Target/Common/Cpu.h"

using namespace oxle::arm::rt;

namespace {

OXLE_RT_NORETURN void reenter(cpu_t* cpu, int code) { emu__longjmp(&cpu->Super.jmpbuf, code); }

// A program-counter write, then the loop's counting re-entry.
OXLE_RT_NORETURN void leaveTo(cpu_t* cpu, PcWrite w) {
  emu__setPc(cpu, w.pc);
  if (w.isa != NoIsa) emu__setISA(cpu, w.isa);
  reenter(cpu, w.reenter);
}

OXLE_RT_NORETURN void thumbLeaveTo(cpu_t* cpu, PcWrite w) {
  emu__thumb_itAdvance(cpu);
  leaveTo(cpu, w);
}

// The register-map entry of reg in the row of a mode value, or null (logged).
uint32_t* regInMode(cpu_t* cpu, uint32_t reg, uint32_t mode) {
  const int row = modeRow(mode);
  if (row < 0 || reg > 15) {
    oxle_logError(cpu, "no register r%u in mode 0x%x", reg, mode);
    return nullptr;
  }
  return cpu->RegisterMap[row][reg];
}

bool fpuWordsInRange(cpu_t* cpu, uint32_t first, uint32_t count) {
  if (first < 64 && count <= 64 - first) return true;
  oxle_logError(cpu, "floating-point register word %u out of range", first);
  return false;
}

}  // namespace

extern "C" {

void emu__longjmp(oxle_jmp_buf_t* buf, int code) { std::longjmp(buf->buf, code); }

int emu__setjmp(cpu_t* cpu) { return setjmp(cpu->Super.jmpbuf.buf); }

oxle_CpuState emu__dispatchCurrentEvents(cpu_t* cpu) {
  using oxle::cpu::TimeCeiling;
  oxle_Cpu* const c = &cpu->Super;
  // Disposed during its run, the processor dispatches nothing more: the run ends.
  oxle::cpu::leaveIfDisposed(c);
  // Events fire below the ceiling only. A count that a handler wrote (the "cycles" property
  // in a framework without property write hooks) is held; a handler that destroyed the
  // processor ends the run before it takes an interrupt.
  const int64_t before = c->Cycles;
  c->NextEvent = oxle::cpu::eventHorizon(oxle_eventTrigger(c->Queue, before < TimeCeiling ? before : TimeCeiling - 1));
  oxle::cpu::afterModelCall(c, before);
  // At the ceiling the count has no room for another instruction: the run cannot go on.
  if (c->Cycles >= TimeCeiling) {
    oxle_logWarning(cpu, "cycle count at its largest value: the run ends");
    c->Flags |= oxle::cpu::EarlyExitRequested;
  }
  return c->State;
}

oxle_CpuState emu__dispatchNextEvents(cpu_t* cpu) {
  // Time moves forward only, and never to the ceiling that stands for "nothing posted".
  if (cpu->Super.NextEvent < oxle::cpu::TimeCeiling && cpu->Super.NextEvent > cpu->Super.Cycles)
    cpu->Super.Cycles = cpu->Super.NextEvent;
  return emu__dispatchCurrentEvents(cpu);
}

void emu__enterIdleMode(cpu_t* cpu) {
  assert(cpu->Super.State == oxCS_Nominal);
  cpu->Super.NextEvent = cpu->Super.Cycles;
  cpu->Super.State = oxCS_Idling;
  reenter(cpu, ReenterState);
}

void emu__panic(cpu_t* cpu) { oxle_logError(cpu, "panic!"); }

void emu__setISA(cpu_t* cpu, uint32_t isa) {
  emu__arm_setCpsr_j(cpu, isa >> 1);
  emu__arm_setCpsr_t(cpu, isa);
}

void emu__switchISA(cpu_t* cpu) { reenter(cpu, ReenterCountAnyIsa); }

void emu__arm_branchTo(cpu_t* cpu, uint32_t pc) { leaveTo(cpu, armBranchWrite(pc)); }
void emu__arm_branchWritePC(cpu_t* cpu, uint32_t v) { leaveTo(cpu, armBranchWrite(v)); }
void emu__arm_bxWritePC(cpu_t* cpu, uint32_t v) { leaveTo(cpu, armBxWrite(v)); }
void emu__arm_aluWritePC(cpu_t* cpu, uint32_t v) { leaveTo(cpu, armBxWrite(v)); }
void emu__arm_loadWritePC(cpu_t* cpu, uint32_t v) { leaveTo(cpu, armBxWrite(v)); }
void emu__arm_branchToThumb(cpu_t* cpu, uint32_t pc) { leaveTo(cpu, armToThumbWrite(pc)); }
void emu__arm_branchToThumbWritePC(cpu_t* cpu, uint32_t v) { leaveTo(cpu, armToThumbWrite(v)); }

void emu__thumb_branchTo(cpu_t* cpu, uint32_t pc) { thumbLeaveTo(cpu, thumbBranchWrite(pc)); }
void emu__thumb_branchWritePC(cpu_t* cpu, uint32_t v) { thumbLeaveTo(cpu, thumbBranchWrite(v)); }
void emu__thumb_aluWritePC(cpu_t* cpu, uint32_t v) { thumbLeaveTo(cpu, thumbBranchWrite(v)); }
void emu__thumb_bxWritePC(cpu_t* cpu, uint32_t v) { thumbLeaveTo(cpu, thumbBxWrite(v)); }
void emu__thumb_loadWritePC(cpu_t* cpu, uint32_t v) { thumbLeaveTo(cpu, thumbBxWrite(v)); }
void emu__thumb_branchToArm(cpu_t* cpu, uint32_t pc) { thumbLeaveTo(cpu, thumbToArmWrite(pc)); }
void emu__thumb_branchToArmWritePC(cpu_t* cpu, uint32_t v) { thumbLeaveTo(cpu, thumbToArmWrite(v)); }

uint32_t emu__arm_getRegInMode(cpu_t* cpu, uint32_t reg, uint32_t mode) {
  if (reg == 15) return emu__arm_getPc(cpu);
  const uint32_t* p = regInMode(cpu, reg, mode);
  return p ? *p : 0;
}

uint32_t emu__thumb_getRegInMode(cpu_t* cpu, uint32_t reg, uint32_t mode) {
  if (reg == 15) return emu__thumb_getPc(cpu);
  const uint32_t* p = regInMode(cpu, reg, mode);
  return p ? *p : 0;
}

void emu__arm_setRegInMode(cpu_t* cpu, uint32_t reg, uint32_t mode, uint32_t v) {
  if (reg == 15) emu__arm_aluWritePC(cpu, v);
  if (uint32_t* p = regInMode(cpu, reg, mode)) *p = v;
}

void emu__thumb_setRegInMode(cpu_t* cpu, uint32_t reg, uint32_t mode, uint32_t v) {
  if (reg == 15) emu__thumb_aluWritePC(cpu, v);
  if (uint32_t* p = regInMode(cpu, reg, mode)) *p = v;
}

uint32_t emu__getFpuReg_i32(cpu_t* cpu, uint32_t n) { return fpuWordsInRange(cpu, n, 1) ? cpu->FPRegs[n] : 0; }

void emu__setFpuReg_i32(cpu_t* cpu, uint32_t n, uint32_t v) {
  if (fpuWordsInRange(cpu, n, 1)) cpu->FPRegs[n] = v;
}

uint64_t emu__getFpuReg_i64(cpu_t* cpu, uint32_t d) {
  if (d >= 32) {
    oxle_logError(cpu, "floating-point register d%u out of range", d);
    return 0;
  }
  return (uint64_t{cpu->FPRegs[2 * d + 1]} << 32) | cpu->FPRegs[2 * d];
}

void emu__setFpuReg_i64(cpu_t* cpu, uint32_t d, uint64_t v) {
  if (d >= 32) {
    oxle_logError(cpu, "floating-point register d%u out of range", d);
    return;
  }
  cpu->FPRegs[2 * d] = static_cast<uint32_t>(v);
  cpu->FPRegs[2 * d + 1] = static_cast<uint32_t>(v >> 32);
}

void emu__setFpuReg_vu32(cpu_t* cpu, uint32_t n, vu32_t vec) {
  if (!fpuWordsInRange(cpu, n, 4)) return;
  for (int i = 0; i < 4; ++i) cpu->FPRegs[n + i] = vec[i];
}

void emu__setFpuReg_vu16(cpu_t* cpu, uint32_t n, vu16_t vec) {
  if (!fpuWordsInRange(cpu, n, 4)) return;
  for (int i = 0; i < 4; ++i) cpu->FPRegs[n + i] = (uint32_t{vec[2 * i]} << 16) | vec[2 * i + 1];
}

void emu__setFpuReg_vu8(cpu_t* cpu, uint32_t n, vu8_t vec) {
  if (!fpuWordsInRange(cpu, n, 4)) return;
  for (int i = 0; i < 4; ++i)
    cpu->FPRegs[n + i] = (uint32_t{vec[4 * i]} << 24) | (uint32_t{vec[4 * i + 1]} << 16) |
                         (uint32_t{vec[4 * i + 2]} << 8) | vec[4 * i + 3];
}

}  // extern "C"
