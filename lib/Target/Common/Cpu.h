// Processor glue common to processor models: run control, events and time.
#ifndef OXLE_LIB_TARGET_COMMON_CPU_H
#define OXLE_LIB_TARGET_COMMON_CPU_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "oxle-c/Target/Cpu.h"

extern "C" {
typedef struct armv7_t cpu_t;
// The interpreter loop: runs until Steps reaches the absolute limit or the run ends otherwise.
#pragma GCC visibility push(default)  // exported from the plug-in
int emu__emulate(cpu_t* cpu, uint64_t limit);
// A hook for the framework, called at the start of each step() while the processor runs or
// idles; it does nothing and answers 0, and step() ignores the answer.
int cpu_irq(void);
#pragma GCC visibility pop
}

namespace oxle::cpu {

inline constexpr int64_t NullEventPeriod = 100000000;

// The run flags: bits of Flags, which each step() call clears as it starts, and of StickyFlags.
// EarlyExitRequested is also set when an event dispatch finds the cycle count at TimeCeiling.
inline constexpr uint32_t ExitEventFired = 1u << 0;          // Flags: the run-exit event fired
inline constexpr uint32_t EarlyExitRequested = 1u << 1;      // Flags: forceEarlyExit was called
inline constexpr uint32_t DisposedInRun = 1u << 2;           // Flags: disposed; freed as the last entry ends
inline constexpr uint32_t HaltedKeepsDispatching = 1u << 0;  // StickyFlags: events go on while halted

// Counters near their largest values. A memory transaction costs at most MaxAccessCost
// cycles (a larger cost is clamped, with a warning), so one instruction, with its fetch, up
// to 255 data accesses and an exception entry, adds less than 2^41 cycles. NextEvent never
// exceeds TimeCeiling, no event fires at or past it, and the event check that finds the
// count there ends the run with oxCER_Early: between two checks the loop's count stays
// below INT64_MAX with no test of its own, and it stops at TimeCeiling whenever it goes
// back to the record (before a call into another model, an event dispatch, the run's end),
// as do the runtime's own additions: no count of the processor's own stands past the
// ceiling. Steps end at INT64_MAX: every step limit is at most that.
inline constexpr uint64_t MaxAccessCost = 0xFFFFFFFF;
inline constexpr int64_t TimeCeiling = INT64_MAX - (int64_t{1} << 42);
inline int64_t eventHorizon(int64_t firstTime) { return firstTime < TimeCeiling ? firstTime : TimeCeiling; }
inline int64_t belowCeiling(int64_t count) { return count < TimeCeiling ? count : TimeCeiling; }

// A cycle count written from outside (the clock's setters, the "cycles" property), held
// within [0, TimeCeiling] with a warning when it lies outside: from there the loop's
// additions have room below INT64_MAX, and time runs forward to the next event.
int64_t heldCount(const void* cpu, int64_t count);

// The run state as stored: a value written from outside may be none of the enumerators, which
// the type cannot hold.
inline uint32_t stateBits(const oxle_Cpu* cpu) {
  uint32_t bits;
  std::memcpy(&bits, &cpu->State, sizeof bits);
  return bits;
}
static_assert(sizeof(oxle_CpuState) == sizeof(uint32_t));

// After a call from the run into another model: a count that the model wrote (the "cycles"
// property in a framework without write hooks) is held as above before the loop adds to it.
[[gnu::always_inline]] inline void holdWrittenCount(oxle_Cpu* cpu, int64_t before) {
  if (__builtin_expect(cpu->Cycles != before, 0)) cpu->Cycles = heldCount(cpu, cpu->Cycles);
}

// Calls into the processor under way that may call other models: its runs, and the operations
// a framework or a model calls that reach one (enableTraps, reset, ...). A processor disposed
// while one is under way calls no other model from then on, and is freed as the outermost
// ends. The model keeps the count in its record.
uint32_t& entries(oxle_Cpu* cpu);

// This thread's calls into processors, whatever processor each is into, innermost first: the
// operations that may reach another model (entered), the runs (step), and the loops running
// (a mark that the interpreter loop holds while it runs). A jump to a loop passes over what
// lies above its mark, calls into this processor or others among them: the processor model
// ends those before it jumps, while their frames still stand (unwindTo), so that every count
// stays true. A throw between unwindTo and the jump (a fatal error in an abort's entry) passes
// frames already ended: each ends, or unlinks, only where unwindTo has not.
struct CallUnderWay {
  enum Kind : uint8_t { Operation, Run, Loop };
  oxle_Cpu* cpu;  // null once unwindTo has ended the call
  CallUnderWay* outer;
  Kind kind;
};
// The thread's innermost call, or null.
[[gnu::visibility("hidden")]] extern constinit thread_local CallUnderWay* innermostCall;
// Ends one call into cpu: a disposed processor is freed at its outermost.
void endEntry(oxle_Cpu* cpu);
// True while the loop of cpu runs on this thread.
bool loopRuns(const oxle_Cpu* cpu);
// True where the loop of cpu runs on this thread and no operation called into cpu is under way
// in it: the current call is the loop's own.
bool inLoopItself(const oxle_Cpu* cpu);
// Before a jump to the loop of cpu: ends every call above its mark, innermost first; false
// when the loop does not run on this thread.
bool unwindTo(const oxle_Cpu* cpu);

// An operation called from outside the processor that may reach another model. No RAII guard:
// a jump may pass over this frame, and unwindTo ends the call then.
template <typename Call>
auto entered(oxle_Cpu* cpu, Call&& call) -> decltype(call()) {
  CallUnderWay*& calls = innermostCall;  // this thread's
  CallUnderWay frame{cpu, calls, CallUnderWay::Operation};
  calls = &frame;
  ++entries(cpu);
  const auto end = [&] {
    calls = frame.outer;
    endEntry(cpu);
  };
  try {
    if constexpr (std::is_void_v<decltype(call())>) {
      call();
      end();
    } else {
      auto result = call();
      end();
      return result;
    }
  } catch (...) {
    if (frame.cpu) end();
    throw;
  }
}

// The processor model's jump to the early exit of its loop, for a processor destroyed during
// its run, taken only from a call that the loop made itself; elsewhere (inside an operation
// that a model called, or where the loop does not run on this thread) it returns.
void leaveDisposedRun(oxle_Cpu* cpu);

// Destroyed during its run, the processor calls no other model and takes nothing more.
[[gnu::always_inline]] inline void leaveIfDisposed(oxle_Cpu* cpu) {
  if (__builtin_expect(cpu->Flags & DisposedInRun, 0)) leaveDisposedRun(cpu);
}

// After each call from the processor into another model (a memory, the interrupt controller, a
// coprocessor): a count the model wrote is held, and a processor the model destroyed ends its
// run as the call returns to the loop.
[[gnu::always_inline]] inline void afterModelCall(oxle_Cpu* cpu, int64_t before) {
  holdWrittenCount(cpu, before);
  leaveIfDisposed(cpu);
}

// A disposed processor makes no call: the answer is the type's zero.
template <typename Call>
inline auto callModel(oxle_Cpu* cpu, Call&& call) -> decltype(call()) {
  using Result = decltype(call());
  if (__builtin_expect(cpu->Flags & DisposedInRun, 0)) return Result();
  const int64_t before = cpu->Cycles;
  if constexpr (std::is_void_v<Result>) {
    call();
    afterModelCall(cpu, before);
  } else {
    auto result = call();
    afterModelCall(cpu, before);
    return result;
  }
}

// a + b, held at the largest or smallest value instead of wrapping.
inline int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? INT64_MAX : INT64_MIN) : sum;
}

// The processor's own addition of n >= 0 cycles: it stops at TimeCeiling. A count already past
// the ceiling (written from outside, outside a run) saturates at INT64_MAX.
inline int64_t addCycles(int64_t count, int64_t n) {
  // Far below the ceiling (always, but for a count written near it) the sum is plain.
  if (__builtin_expect(count < TimeCeiling - n, 1)) return count + n;
  const int64_t sum = saturatingAdd(count, n);
  return count <= TimeCeiling ? belowCeiling(sum) : sum;
}

void runExitEvent(oxle_Event* event);
void nullEvent(oxle_Event* event);

void postCallback(void* obj, oxle_Callback cb, void* arg);
void removeCallback(void* obj, oxle_Callback cb, void* arg);
void postAbsolute(void* obj, int64_t id, int64_t cycle);
void postRelative(void* obj, int64_t id, int64_t delta);
void stack(void* obj, int64_t id);

extern const oxle_EventIface EventIface;

// Run operations and getters of CpuIface.
oxle_CpuExitReason run(void* obj, uint64_t cycles);
oxle_CpuExitReason runUntil(void* obj, uint64_t cycle);
oxle_CpuExitReason step(void* obj, uint64_t steps);
oxle_CpuExitReason stepUntil(void* obj, uint64_t steps, uint64_t cycle);
uint64_t getFreq(void* obj);
int64_t getCycles(void* obj);
int64_t getSteps(void* obj);
oxle_CpuState getState(void* obj);
void* getMachine(void* obj);
void forceEarlyExit(void* obj);
// The class's busy query: no object may be destroyed while the processor runs.
int inRun(const void* obj);
// Disposal of a processor: at once where no call into it is under way; during its run (where
// the framework did not refuse it) the run ends with oxCER_Early as the call that disposed it
// returns to the loop, and the record is freed once the outermost call into it has returned.
// The processor model frees the record in freeRecord.
void dispose(oxle_Cpu* cpu);
void freeRecord(oxle_Cpu* cpu);

// The clock's view of an exit reason.
oxle_ClockStopReason clockStopReason(oxle_CpuExitReason reason);

extern const oxle_ClockIface ClockIface;

}  // namespace oxle::cpu

#endif
