// The interpreter loop emu__emulate: re-entry point, state dispatch, event,
// idle and halted loops, inline fetch, dispatch by handler identity, the shared
// tails, and the handlers themselves as labelled blocks (LoopBlocks.inc,
// generated from the instruction-set description).
#include <cstdint>

// The fetch hint, the step count and the cycle count (Loop's fields elsewhere) in
// registers that this file reserves: every instruction uses them, and the compiler would
// otherwise spill them in the one big function. They are callee-saved registers, which
// emu__emulate gives back to its caller.
#if defined(__x86_64__)
register uintptr_t oxleLoopFetchHint asm("rbx");
register uint64_t oxleLoopSteps asm("r12");
register int64_t oxleLoopCycles asm("r14");
#define OXLE_LOOP_REGISTERS 1
#endif

#include <csetjmp>
#include <cstring>

#include "ARMv7-R/isa/Handlers.h"
#include "ARMv7-R/isa/LoopConfig.h"
#include "Target/ARM/ARMv7-R/CpuIfaceOps.h"
#include "Target/ARM/ARMv7-R/DecodeThumb.h"
#include "Target/ARM/ARMv7-R/handlers/Families.h"
#include "Target/ARM/Intrinsics.h"
#include "Target/Common/Cpu.h"

static_assert(OXLE_LOOP_HANDLER_COUNT == emu_H_count, "one dispatch entry per handler identity");

extern "C" {
extern const uint32_t defaultInstrTiming = 1;
extern const uint32_t trapPenalty = oxle::arm::TrapPenaltyCycles;
extern const uint32_t branchTakenCost = 1;
extern const uint32_t branchNotTakenCost = 1;
}

namespace {

using namespace oxle::arm::loop;
using namespace oxle::arm::rt;  // the re-entry codes

// An impossible run state written from outside reaches the panic below.
inline uint32_t stateBits(const cpu_t* cpu) { return oxle::cpu::stateBits(&cpu->Super); }

// Whether codes[i] is i for every i, up to the panic exit's code.
template <size_t N>
constexpr bool inCodeOrder(const int (&codes)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (codes[i] != static_cast<int>(i)) return false;
  return N == ReenterPanic + 1;
}

[[noreturn, gnu::cold, gnu::noinline, maybe_unused]] void notImplemented(cpu_t* cpu, const char* handler, uint32_t instr) {
  oxle_logFatal(cpu, "%s not implemented (%x)", handler, instr);
}

// A halfword from the fetch entry e (a probe hit for addr), or from memory when e is null.
[[gnu::always_inline]] inline uint16_t fetchHalf(Loop& L, const oxle_AtcEntry* e, uint32_t addr) {
  if (__builtin_expect(e != nullptr, 1)) {
    OXLE_CYCLES(L) += static_cast<int64_t>(e->Cycles);
    return oxle::arm::pageLoad16(e, addr);
  }
  // A prefetch abort must see this instruction's address and the steps so far.
  writeBack(L);
  const auto half = static_cast<uint16_t>(emu__memory_fetch_16(L.cpu, L.atc, addr));
  OXLE_CYCLES(L) = static_cast<int64_t>(emu__getCycles(L.cpu));
  return half;
}

// The fetch entry of addr's page, or null on a miss: the last page's entry first, then
// the page's slot (as atcProbe), which the next fetch tries first.
[[gnu::always_inline]] inline const oxle_AtcEntry* fetchProbe(Loop& L, uint32_t addr) {
  using oxle::arm::atcHolds;
  const oxle_AtcEntry* e = OXLE_FETCH_HINT(L);
  if (__builtin_expect(!atcHolds(e, addr), 0)) {
    e = oxle::arm::atcSlot(L.atc, oxATC_Fetch, addr);
    OXLE_SET_FETCH_HINT(L, e);
    if (!atcHolds(e, addr)) return nullptr;
  }
  return e;
}

[[gnu::always_inline]] inline void acknowledge(Loop& L, uint8_t line) {
  cpu_t* cpu = L.cpu;
  if (!cpu->IrqClient.Iface) return;
  writeBack(L);
  oxle::cpu::callModel(&cpu->Super, [&] { cpu->IrqClient.Iface->ackInterrupt(cpu->IrqClient.Obj, line); });
  reload(L);
}

// One interrupt per check, FIQ first; taking it counts no step and no cycle.
[[gnu::always_inline]] inline void takeInterrupt(Loop& L) {
  cpu_t* cpu = L.cpu;
  const uint8_t pending = cpu->Irq;
  if (!pending) return;
  if ((pending & 2) && !emu__arm_getCpsr_f(cpu)) {
    writeBack(L);
    emu__arm_raisePhysicalFiq(cpu);
    reload(L);
    if (emu__getState(cpu) == oxCS_Idling) emu__setState(cpu, oxCS_Nominal);
    cpu->Irq &= static_cast<uint8_t>(~2u);
    acknowledge(L, 1);
  } else if ((pending & 1) && !emu__arm_getCpsr_i(cpu)) {
    writeBack(L);
    emu__arm_raisePhysicalIrq(cpu);
    reload(L);
    if (emu__getState(cpu) == oxCS_Idling) emu__setState(cpu, oxCS_Nominal);
    cpu->Irq &= static_cast<uint8_t>(~1u);
    acknowledge(L, 0);
  }
}

}  // namespace

// A handler's result as a jump.
#define OXLE_LEAVE(exit, NEXT)             \
  switch (exit) {                          \
    case Exit::Next:                       \
      goto NEXT;                           \
    case Exit::Trap:                       \
      goto trap_tail;                      \
    case Exit::CountAny:                   \
      goto reenter_any;                    \
    case Exit::CountA32:                   \
      goto reenter_a32;                    \
    case Exit::CountThumb:                 \
      goto reenter_thumb;                  \
    case Exit::Idle:                       \
      goto idle_loop;                      \
    case Exit::Panic:                      \
      goto panic_exit;                     \
  }                                        \
  __builtin_unreachable();

#define OXLE_FORM(form, NEXT)                                          \
  H_##form:                                                            \
  static_assert(hasBody<emu_H_##form>, "instr__" #form " has no body"); \
  OXLE_LEAVE(body<emu_H_##form>(L, instr), NEXT)

// A Thumb form's body twice: outside an IT block, where the IT tests fold away, and
// inside one.
#define OXLE_FORM_THUMB(form, NEXT)                                    \
  H_##form:                                                            \
  static_assert(hasBody<emu_H_##form>, "instr__" #form " has no body"); \
  L.itBits = cpu->Cpsr & oxle::arm::rt::CpsrItState;                  \
  if (__builtin_expect(L.itBits == 0, 1)) {                            \
    L.itBits = 0; /* a constant for the body: the IT tests fold */     \
    OXLE_LEAVE(body<emu_H_##form>(L, instr), NEXT)                     \
  }                                                                    \
  OXLE_LEAVE(body<emu_H_##form>(L, instr), NEXT)

#define OXLE_FORM_A32(form) OXLE_FORM(form, next_a32)
#define OXLE_FORM_T16(form) OXLE_FORM_THUMB(form, next_t16)
#define OXLE_FORM_T32(form) OXLE_FORM_THUMB(form, next_t32)

#define OXLE_NOT_IMPLEMENTED(form)                                                   \
  H_##form:                                                                          \
  static_assert(!hasBody<emu_H_##form>, "instr__" #form " is not implemented");      \
  notImplemented(cpu, "instr__" #form, instr);

// A fixed message; a conditional form's may name its address or word (the loop has
// skipped it when its condition fails).
#define OXLE_NOT_IMPLEMENTED_TEXT(form, ...)                                         \
  H_##form:                                                                          \
  static_assert(!hasBody<emu_H_##form>, "instr__" #form " is not implemented");      \
  oxle_logFatal(cpu, __VA_ARGS__);

#define OXLE_UNDEFINED(form)                                                     \
  H_##form:                                                                      \
  static_assert(!hasBody<emu_H_##form>, "instr__" #form " is the decoder's own"); \
  L.trap = oxle::arm::TrapUndefinedInstruction;                                   \
  goto trap_tail;

// The first-level tables' codes above the handler identities: the decode tree, a
// second-level block, a check for one form.
#define OXLE_DECODE_TREE(label, decode) \
  label:                                \
  goto *handlers[decode(instr)];
#define OXLE_DECODE_BLOCK(label, second, block) \
  label:                                        \
  goto *handlers[second(block, instr)];
#define OXLE_DECODE_CHECK(label, check, form, tree)              \
  label:                                                         \
  if (oxle::arm::isa::firstLevelPasses(check, instr)) goto H_##form; \
  goto tree;

// Event check (signed) and step-limit check (unsigned).
#define OXLE_EVENT_CHECK() \
  if (__builtin_expect(OXLE_CYCLES(L) >= *nextEvent, 0)) goto event_path
#define OXLE_LIMIT_CHECK() \
  if (__builtin_expect(OXLE_STEPS(L) >= L.limit, 0)) goto end_Normal
// Counts the instruction, then both checks.
#define OXLE_COUNT_AND_CHECK() \
  ++OXLE_STEPS(L);             \
  ++OXLE_CYCLES(L);            \
  OXLE_EVENT_CHECK();          \
  OXLE_LIMIT_CHECK()
// Ends the run with oxCER_<why>.
#define OXLE_END(why) goto end_##why

namespace {

// The loop, entered afresh with the code of each return to the re-entry point. No jump
// buffer is set in here, so the compiler keeps the run state in registers.
[[gnu::noinline]] int run(cpu_t* const cpu, const uint64_t limit, const int code) {
  static const void* const handlers[OXLE_LOOP_DISPATCH_COUNT] = {
#include "ARMv7-R/isa/LoopTable.inc"
  };

  const int64_t* const nextEvent = &cpu->Super.NextEvent;
  Loop L{cpu,
         cpu->GPRs[15],
         emu__getSteps(cpu),
         static_cast<int64_t>(emu__getCycles(cpu)),
         oxle::arm::currentAtc(cpu),
         limit,
         0,
         0,
         hostFpToNearest() ? vfp::HostFpscr : ~0u,
         nullptr};
  OXLE_STEPS(L) = emu__getSteps(cpu);
  OXLE_CYCLES(L) = static_cast<int64_t>(emu__getCycles(cpu));
  setAtc(L, L.atc);
  uint32_t instr = 0;

  // The path of each re-entry code, in the order of the codes (checked below).
#define OXLE_REENTRY(X)                                                                      \
  X(ReenterState, state_dispatch) X(ReenterStateSpare, state_dispatch)                       \
  X(ReenterAfterRaiseTrap, state_dispatch) X(ReenterHalted, halted_loop)                     \
  X(ReenterEvents, event_path) X(ReenterBreak, end_Break) X(ReenterWatchR, end_WatchR)       \
  X(ReenterWatchW, end_WatchW) X(ReenterEarly, end_Early) X(ReenterCountAnyIsa, count_any)   \
  X(ReenterCountA32, count_a32) X(ReenterCountThumb, count_thumb) X(ReenterPanic, panic_exit)
#define OXLE_REENTRY_PATH(code, label) &&label,
#define OXLE_REENTRY_CODE(code, label) code,
  static const void* const reentry[] = {OXLE_REENTRY(OXLE_REENTRY_PATH)};
  static constexpr int reentryCodes[] = {OXLE_REENTRY(OXLE_REENTRY_CODE)};
#undef OXLE_REENTRY_CODE
#undef OXLE_REENTRY_PATH
#undef OXLE_REENTRY
  static_assert(inCodeOrder(reentryCodes), "one path per re-entry code, in their order, the panic exit last");
  goto *reentry[code];

  // ---- Counting re-entry (ReenterCount*) and the handlers' own PC writes.
reenter_any:
  reload(L);
  OXLE_STEPS(L) = emu__getSteps(cpu);
count_any:
  OXLE_COUNT_AND_CHECK();
  goto fetch_isa;

reenter_a32:
  reload(L);
  OXLE_STEPS(L) = emu__getSteps(cpu);
  goto count_a32;

  // The next-instruction tails: the PC of the instruction just run was aligned by
  // its fetch and stays so, so these skip the alignment of the PC that came from outside.
next_a32:
  L.pc += 4;
  OXLE_COUNT_AND_CHECK();
  goto fetch_a32_aligned;
count_a32:
  OXLE_COUNT_AND_CHECK();
  goto fetch_a32;

reenter_thumb:
  reload(L);
  OXLE_STEPS(L) = emu__getSteps(cpu);
  goto count_thumb;

next_t32:
  L.pc += 2;
next_t16:
  L.pc += 2;
  OXLE_COUNT_AND_CHECK();
  goto fetch_thumb_aligned;
count_thumb:
  OXLE_COUNT_AND_CHECK();
  goto fetch_thumb;

  // ---- State dispatch (ReenterState, ReenterStateSpare, ReenterAfterRaiseTrap) and fetch by
  // instruction set.
state_dispatch:
  switch (stateBits(cpu)) {
    case oxCS_Idling:
      OXLE_LIMIT_CHECK();  // the idle loop counts its step before its own check
      goto idle_loop;
    case oxCS_Halted:
      goto halted_loop;
    case oxCS_Nominal:
      OXLE_EVENT_CHECK();
      OXLE_LIMIT_CHECK();
      goto fetch_isa;
  }
  goto panic_exit;

fetch_isa:
  switch (emu__getISA(cpu)) {
    case oxARM_A32:
      goto fetch_a32;
    case oxARM_Thumb:
      goto fetch_thumb;
  }
  goto panic_exit;

  // ---- Inline A32 fetch: one compare, one add, one load on a hit. The PC is
  // word aligned first, whatever wrote it, so the load stays inside the page.
fetch_a32:
  L.pc &= ~3u;
fetch_a32_aligned: {
  if (const oxle_AtcEntry* e = fetchProbe(L, L.pc); __builtin_expect(e != nullptr, 1)) {
    OXLE_CYCLES(L) += static_cast<int64_t>(e->Cycles);
    instr = oxle::arm::pageLoad32(e, L.pc);
  } else {
    // A prefetch abort must see this instruction's address and the steps so far.
    writeBack(L);
    instr = static_cast<uint32_t>(xemu__memory_fetch_i64(cpu, L.atc, L.pc));
    OXLE_CYCLES(L) = static_cast<int64_t>(emu__getCycles(cpu));
  }
  cpu->GPRs[15] = L.pc;
  // The condition of every A32 form, tested once here: 1110 (always) and 1111 (the
  // unconditional forms) pass with one compare.
  if (__builtin_expect(instr < 0xE0000000u, 0) && !emu__arm_testCond(cpu, instr >> 28) &&
      !oxle_loopAnyCondition_a32(OXLE_LOOP_DECODE_A32(instr)))
    goto next_a32;
  goto *handlers[OXLE_LOOP_ENTRY_A32(instr)];
}

  // ---- Thumb fetch: one halfword, or two by the length rule, from the
  // halfword-aligned PC.
fetch_thumb:
  L.pc &= ~1u;
fetch_thumb_aligned: {
  const oxle_AtcEntry* e = fetchProbe(L, L.pc);
  const uint32_t first = fetchHalf(L, e, L.pc);
  uint32_t entry;
  if (oxle::arm::isThumb32(first)) {
    // A second halfword on the same page hits the entry of the first: no second probe.
    const uint32_t next = L.pc + 2;
    if (!e || !(next & 0xFFF)) e = fetchProbe(L, next);
    instr = first | uint32_t{fetchHalf(L, e, next)} << 16;
    entry = OXLE_LOOP_ENTRY_T32(instr);
  } else {
    instr = first;
    entry = OXLE_LOOP_ENTRY_T16(instr);
  }
  cpu->GPRs[15] = L.pc;
  goto *handlers[entry];
}

  // ---- Event path (ReenterEvents and every event check that finds an event due).
event_path: {
  writeBack(L);
  emu__dispatchCurrentEvents(cpu);
  reload(L);
  takeInterrupt(L);
  const uint32_t state = stateBits(cpu);
  if (OXLE_STEPS(L) >= L.limit) OXLE_END(Normal);
  if (cpu->Super.Flags & oxle::cpu::ExitEventFired) OXLE_END(Normal);
  if (cpu->Super.Flags & oxle::cpu::EarlyExitRequested) OXLE_END(Early);
  switch (state) {
    case oxCS_Nominal:
      goto fetch_isa;
    case oxCS_Halted:
      goto halted_loop;
    case oxCS_Idling:
      goto idle_loop;
  }
  goto panic_exit;
}

  // ---- Idle loop: time jumps to the next event, one step per pass.
idle_loop: {
  emu__setState(cpu, oxCS_Idling);
  // At the time ceiling the round's dispatch ends the run early.
  if (*nextEvent >= oxle::cpu::TimeCeiling && OXLE_CYCLES(L) < oxle::cpu::TimeCeiling) {
    oxle_logWarning(cpu, "idling with no event scheduled: the run ends");
    OXLE_END(Normal);
  }
  writeBack(L);
  emu__dispatchNextEvents(cpu);
  reload(L);
  ++OXLE_STEPS(L);
  takeInterrupt(L);
  const uint32_t flags = cpu->Super.Flags;
  if (flags & oxle::cpu::ExitEventFired) OXLE_END(Normal);
  if (flags & oxle::cpu::EarlyExitRequested) OXLE_END(Early);
  if (OXLE_STEPS(L) >= L.limit) OXLE_END(Normal);
  switch (stateBits(cpu)) {
    case oxCS_Idling:
      goto idle_loop;
    case oxCS_Halted:
      goto halted_loop;
    case oxCS_Nominal:
      OXLE_EVENT_CHECK();
      goto fetch_isa;
  }
  goto panic_exit;
}

  // ---- Halted loop (ReenterHalted): no interrupts; ends at the limit, without sticky
  // dispatch, or when an event sets a run flag.
halted_loop: {
  emu__setState(cpu, oxCS_Halted);
  if (OXLE_STEPS(L) >= L.limit) OXLE_END(Halt);
  if (!(cpu->Super.StickyFlags & oxle::cpu::HaltedKeepsDispatching)) OXLE_END(Halt);
  if (*nextEvent >= oxle::cpu::TimeCeiling && OXLE_CYCLES(L) < oxle::cpu::TimeCeiling) {
    oxle_logWarning(cpu, "halted with no event scheduled: the run ends");
    OXLE_END(Normal);
  }
  writeBack(L);
  emu__dispatchNextEvents(cpu);
  reload(L);
  ++OXLE_STEPS(L);
  const uint32_t flags = cpu->Super.Flags;
  if (flags & oxle::cpu::ExitEventFired) OXLE_END(Normal);
  if (flags & oxle::cpu::EarlyExitRequested) OXLE_END(Early);
  switch (stateBits(cpu)) {
    case oxCS_Halted:
      goto halted_loop;
    case oxCS_Nominal:
      OXLE_EVENT_CHECK();
      goto fetch_isa;
    case oxCS_Idling:
      break;
  }
  goto panic_exit;
}

  // ---- Common trap tail: exception entry costs one step and TrapPenaltyCycles.
trap_tail:
  writeBack(L);
  emu__raiseTrap_nojmp(cpu, L.trap);
  reload(L);
  ++OXLE_STEPS(L);
  OXLE_EVENT_CHECK();
  OXLE_LIMIT_CHECK();
  goto fetch_isa;

  // ---- Exits.
panic_exit:
  emu__panic(cpu);
  writeBack(L);
  return oxCER_Panic;

#define OXLE_END_RUN(why) \
  end_##why:              \
  writeBack(L);           \
  return oxCER_##why;
  OXLE_END_RUN(Normal)
  OXLE_END_RUN(Halt)
  OXLE_END_RUN(Break)
  OXLE_END_RUN(WatchR)
  OXLE_END_RUN(WatchW)
  OXLE_END_RUN(Early)
#undef OXLE_END_RUN

  // ---- The handlers.
#include "ARMv7-R/isa/LoopBlocks.inc"
}

}  // namespace

extern "C" int emu__emulate(cpu_t* cpuArg, uint64_t limitArg) {
  // Lets leaveEmuCore and raiseTrap jump here while the loop runs.
  oxle::arm::RunMark running(cpuArg);
  // Only these cross the re-entry point: everything else is read again after it.
  cpu_t* volatile cpuSaved = cpuArg;
  volatile uint64_t limitSaved = limitArg;
#ifdef OXLE_LOOP_REGISTERS
  // The caller's values of the reserved registers, given back however the loop is left:
  // a return, or an exception from a fatal handler, which unwinds without restoring them.
  const volatile uintptr_t callerRegisters[3] = {oxleLoopFetchHint, oxleLoopSteps,
                                                 static_cast<uint64_t>(oxleLoopCycles)};
  const auto restore = [&] {
    oxleLoopFetchHint = callerRegisters[0];
    oxleLoopSteps = callerRegisters[1];
    oxleLoopCycles = static_cast<int64_t>(callerRegisters[2]);
  };
#else
  const auto restore = [] {};
#endif
  int code = _setjmp(cpuArg->Super.jmpbuf.buf);
  // A jump back here from inside a call that a model made (raiseTrap's, leaveEmuCore's) has
  // ended the calls it passed over (oxle::cpu::unwindTo): the mark is the innermost again.
  // Destroyed during the run, whatever jumped back here: the run ends.
  if (cpuSaved->Super.Flags & oxle::cpu::DisposedInRun) code = ReenterEarly;
  int result;
  try {
    result = run(cpuSaved, limitSaved, static_cast<unsigned>(code) < ReenterPanic ? code : ReenterPanic);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return result;
}
