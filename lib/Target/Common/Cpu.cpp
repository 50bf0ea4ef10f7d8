#include "Target/Common/Cpu.h"

#include <cassert>
#include <cmath>

#include "Target/Common/Slots.h"

namespace oxle::cpu {

static oxle_Cpu* asCpu(void* obj) { return static_cast<oxle_Cpu*>(obj); }

int64_t heldCount(const void* cpu, int64_t count) {
  if (count >= 0 && count <= TimeCeiling) return count;
  const int64_t held = count < 0 ? 0 : TimeCeiling;
  oxle_logWarning(cpu, "cycle count %lld out of range: held at %lld", static_cast<long long>(count),
                  static_cast<long long>(held));
  return held;
}

void runExitEvent(oxle_Event* event) { asCpu(event->Object)->Flags |= ExitEventFired; }

void nullEvent(oxle_Event* event) {
  // Never due again in the same dispatch: events fire only below TimeCeiling, and the
  // repost lies beyond the cycle count.
  oxle_Cpu* cpu = asCpu(event->Object);
  postRelative(cpu, cpu->NullEventID, NullEventPeriod);
}

// A null callback would be called later, far from the faulty post; removing one is as
// faulty, and refused alike.
void postCallback(void* obj, oxle_Callback cb, void* arg) {
  oxle_Cpu* cpu = asCpu(obj);
  if (!cb) {
    oxle_logError(cpu, "postCallback of a null callback");
    return;
  }
  if (cpu->Machine.Obj)
    cpu->Machine.Iface->postCallback(cpu->Machine.Obj, cb, arg);
  else
    oxle_postCallbackInQueue(cpu->Queue, cb, arg);
}

void removeCallback(void* obj, oxle_Callback cb, void* arg) {
  oxle_Cpu* cpu = asCpu(obj);
  if (!cb) {
    oxle_logError(cpu, "removeCallback of a null callback");
    return;
  }
  if (cpu->Machine.Obj)
    cpu->Machine.Iface->removeCallback(cpu->Machine.Obj, cb, arg);
  else
    oxle_removeCallbackInQueue(cpu->Queue, cb, arg);
}

void postAbsolute(void* obj, int64_t id, int64_t cycle) {
  oxle_Cpu* cpu = asCpu(obj);
  if (oxle_eventIsScheduled(id)) {
    oxle_logWarning(oxle_eventPtrNS(id)->Object, "absolute reposting of scheduled event");
    oxle_eventDeschedule(id);
  }
  oxle_eventPostAbsoluteInQueueInternal(cpu->Queue, id, cycle);
  cpu->NextEvent = eventHorizon(oxle_eventGetFirstTime(cpu->Queue));
}

void postRelative(void* obj, int64_t id, int64_t delta) {
  oxle_Cpu* cpu = asCpu(obj);
  if (oxle_eventIsScheduled(id)) {
    oxle_logWarning(oxle_eventPtrNS(id)->Object, "relative reposting of scheduled event %ld",
                    static_cast<long>(id));
    oxle_eventDeschedule(id);
  }
  assert(!oxle_eventIsScheduled(id));
  // Saturates rather than wrapping into the past.
  oxle_eventPostAbsoluteInQueueInternal(cpu->Queue, id, saturatingAdd(cpu->Cycles, delta));
  cpu->NextEvent = eventHorizon(oxle_eventGetFirstTime(cpu->Queue));
}

void stack(void* obj, int64_t id) {
  oxle_Cpu* cpu = asCpu(obj);
  oxle_eventStackPostInternal(cpu->Queue, id);
  cpu->NextEvent = eventHorizon(oxle_eventGetFirstTime(cpu->Queue));
}

const oxle_EventIface EventIface = {OXLE_SLOT(postCallback), OXLE_SLOT(removeCallback), OXLE_SLOT(postAbsolute),
                                    OXLE_SLOT(postRelative), OXLE_SLOT(stack)};

// ---- Calls under way.

constinit thread_local CallUnderWay* innermostCall = nullptr;

namespace {

// Whether a loop of cpu runs among calls and those it is nested in.
bool loopIn(const CallUnderWay* calls, const oxle_Cpu* cpu) {
  for (const CallUnderWay* c = calls; c; c = c->outer)
    if (c->cpu == cpu && c->kind == CallUnderWay::Loop) return true;
  return false;
}

}  // namespace

// ---- Run operations.

namespace {

// End of a cycle span, clamped so the run-exit event is never posted in the past.
int64_t spanEnd(int64_t from, uint64_t cycles) {
  const __int128 end = static_cast<__int128>(from) + cycles;
  return end > INT64_MAX ? INT64_MAX : static_cast<int64_t>(end);
}

int64_t clampCount(uint64_t count) {
  return count > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(count);
}

// A run operation called from inside a run of the same processor (a model that the
// running processor called) is refused: the outer run's state would be overwritten.
bool refusedInRun(oxle_Cpu* cpu, const char* operation, const CallUnderWay* calls) {
  if (!loopIn(calls, cpu)) return false;
  oxle_logError(cpu, "%s refused: the processor is running", operation);
  return true;
}
bool refusedInRun(oxle_Cpu* cpu, const char* operation) { return refusedInRun(cpu, operation, innermostCall); }

oxle_CpuExitReason stepWithExitAt(oxle_Cpu* cpu, uint64_t steps, int64_t end) {
  cpu->EndRunEventCycles = static_cast<uint64_t>(end);
  postAbsolute(cpu, cpu->ExitEventID, end);
  return step(cpu, steps);
}

// The processor's own events, which no record left behind may keep scheduled.
void descheduleOwnEvents(oxle_Cpu* cpu) {
  oxle_eventDeschedule(cpu->ExitEventID);
  oxle_eventDeschedule(cpu->NullEventID);
}

// The queue and the record, once nothing of a run uses them.
void release(oxle_Cpu* cpu) {
  oxle_disposeEventQueue(cpu->Queue);
  freeRecord(cpu);
}

}  // namespace

void endEntry(oxle_Cpu* cpu) {
  if (--entries(cpu) == 0 && (cpu->Flags & DisposedInRun)) release(cpu);
}

namespace {

// The end of a call that innermostCall no longer holds: a run's end also takes the processor's
// own events off its queue.
void ended(const CallUnderWay* call) {
  oxle_Cpu* cpu = call->cpu;
  switch (call->kind) {
    case CallUnderWay::Loop:
      return;
    case CallUnderWay::Run:
      if (!(cpu->Flags & DisposedInRun)) {
        descheduleOwnEvents(cpu);
        cpu->EndRunEventCycles = ~uint64_t{0};
      }
      break;
    case CallUnderWay::Operation:
      break;
  }
  endEntry(cpu);
}

}  // namespace

bool loopRuns(const oxle_Cpu* cpu) { return loopIn(innermostCall, cpu); }

bool inLoopItself(const oxle_Cpu* cpu) {
  for (const CallUnderWay* c = innermostCall; c; c = c->outer)
    if (c->cpu == cpu) return c->kind == CallUnderWay::Loop;
  return false;
}

bool unwindTo(const oxle_Cpu* cpu) {
  if (!loopIn(innermostCall, cpu)) return false;
  while (innermostCall->cpu != cpu || innermostCall->kind != CallUnderWay::Loop) {
    CallUnderWay* call = innermostCall;
    innermostCall = call->outer;
    ended(call);
    call->cpu = nullptr;
  }
  return true;
}

oxle_CpuExitReason step(void* obj, uint64_t steps) {
  oxle_Cpu* cpu = asCpu(obj);
  CallUnderWay*& calls = innermostCall;  // this thread's
  if (refusedInRun(cpu, "step", calls)) return oxCER_Early;
  // A count written between runs where no hook held it (the "cycles" property in a framework
  // without property write hooks) is held here, before the loop adds to it.
  cpu->Cycles = heldCount(cpu, cpu->Cycles);
  cpu->Flags = 0;
  if (const uint32_t state = stateBits(cpu); state == oxCS_Nominal || state == oxCS_Idling) (void)cpu_irq();
  if (!cpu->Machine.Obj) postRelative(cpu, cpu->NullEventID, NullEventPeriod);
  // A NextEvent written from outside may lie past the ceiling the loop relies on.
  cpu->NextEvent = eventHorizon(cpu->NextEvent);
  // 0 steps means no limit other than the largest count, where every limit saturates.
  const __int128 sum = static_cast<__int128>(cpu->Steps) + steps;
  const uint64_t limit = steps == 0 || sum > INT64_MAX ? INT64_MAX : static_cast<uint64_t>(sum);
  CallUnderWay frame{cpu, calls, CallUnderWay::Run};
  calls = &frame;
  ++entries(cpu);
  int r;
  try {
    r = emu__emulate(reinterpret_cast<cpu_t*>(cpu), limit);
  } catch (...) {
    // A fatal handler that throws (a test's), perhaps after the processor was disposed in its
    // run, or after unwindTo ended the run, which may have freed it.
    if (frame.cpu) {
      calls = frame.outer;
      ended(&frame);
    }
    throw;
  }
  // Disposed during the run: nothing of it is touched from here on.
  const bool disposed = cpu->Flags & DisposedInRun;
  calls = frame.outer;
  ended(&frame);
  if (!disposed && r == oxCER_Normal && cpu->Steps == INT64_MAX)
    oxle_logWarning(cpu, "step count at its largest value: the run ends");
  return static_cast<oxle_CpuExitReason>(r);
}

oxle_CpuExitReason run(void* obj, uint64_t cycles) {
  oxle_Cpu* cpu = asCpu(obj);
  if (refusedInRun(cpu, "run")) return oxCER_Early;
  cpu->Cycles = heldCount(cpu, cpu->Cycles);  // the span starts from the count the loop will see
  const int64_t end = spanEnd(cpu->Cycles, cycles);
  cpu->EndRunEventCycles = static_cast<uint64_t>(end);
  postRelative(cpu, cpu->ExitEventID, end - cpu->Cycles);
  return step(cpu, INT64_MAX);
}

oxle_CpuExitReason runUntil(void* obj, uint64_t cycle) {
  if (refusedInRun(asCpu(obj), "runUntil")) return oxCER_Early;
  return stepWithExitAt(asCpu(obj), INT64_MAX, clampCount(cycle));
}

oxle_CpuExitReason stepUntil(void* obj, uint64_t steps, uint64_t cycle) {
  if (refusedInRun(asCpu(obj), "stepUntil")) return oxCER_Early;
  return stepWithExitAt(asCpu(obj), steps, clampCount(cycle));
}

uint64_t getFreq(void* obj) { return asCpu(obj)->Freq; }
int64_t getCycles(void* obj) { return asCpu(obj)->Cycles; }
int64_t getSteps(void* obj) { return asCpu(obj)->Steps; }
oxle_CpuState getState(void* obj) { return asCpu(obj)->State; }
void* getMachine(void* obj) { return asCpu(obj)->Machine.Obj; }
int inRun(const void* obj) { return loopRuns(static_cast<const oxle_Cpu*>(obj)); }

void forceEarlyExit(void* obj) {
  oxle_Cpu* cpu = asCpu(obj);
  cpu->Flags |= EarlyExitRequested;
  cpu->NextEvent = cpu->Cycles;
}

void dispose(oxle_Cpu* cpu) {
  // While the ids are still the processor's: the framework may hand them out again.
  descheduleOwnEvents(cpu);
  if (entries(cpu) == 0) {
    release(cpu);
    return;
  }
  cpu->Flags |= DisposedInRun;
  forceEarlyExit(cpu);
}

// ---- Clock.

oxle_ClockStopReason clockStopReason(oxle_CpuExitReason reason) {
  switch (reason) {
    case oxCER_Normal:
      return 0;
    case oxCER_Trap:
    case oxCER_Halt:
    case oxCER_Event:
    case oxCER_Early:
      return 3;
    case oxCER_Break:
    case oxCER_WatchR:
    case oxCER_WatchW:
      return 2;
    case oxCER_Panic:
      return 4;
  }
  assert(reason == oxCER_Panic);
  return 4;
}

namespace {

oxle_ClockStopReason clockStep(void* obj, uint64_t steps) { return clockStopReason(step(obj, steps)); }
oxle_ClockStopReason clockStepUntil(void* obj, uint64_t steps, uint64_t cycle) {
  return clockStopReason(stepUntil(obj, steps, cycle));
}
oxle_ClockStopReason advanceCycles(void* obj, uint64_t cycles) { return clockStopReason(run(obj, cycles)); }
oxle_ClockStopReason advanceToCycles(void* obj, uint64_t cycle) { return clockStopReason(runUntil(obj, cycle)); }
int64_t clockGetSteps(void* obj) { return asCpu(obj)->Steps; }
int64_t getTicks(void* obj) { return asCpu(obj)->Cycles; }
uint64_t getNanos(void* obj) { return oxle_cyclesToNanos(asCpu(obj)->Cycles, asCpu(obj)->Freq); }
double getSecs(void* obj) { return oxle_cyclesToSecs(asCpu(obj)->Cycles, asCpu(obj)->Freq); }
void clockSetSteps(void* obj, uint64_t steps) { asCpu(obj)->Steps = clampCount(steps); }
void setTicks(void* obj, uint64_t ticks) { asCpu(obj)->Cycles = heldCount(obj, clampCount(ticks)); }
void setNanos(void* obj, uint64_t nanos) {
  asCpu(obj)->Cycles = heldCount(obj, oxle_nanosToCycles(nanos, asCpu(obj)->Freq));
}
void setSecs(void* obj, double secs) { asCpu(obj)->Cycles = heldCount(obj, oxle_secsToCycles(secs, asCpu(obj)->Freq)); }
double getFreqD(void* obj) { return static_cast<double>(asCpu(obj)->Freq); }

void setFreqD(void* obj, double freq) {
  // A frequency must be a whole number of hertz, at least 1 and below 2^64.
  if (!std::isfinite(freq) || !(freq >= 1.0) || freq >= 18446744073709551616.0) {
    oxle_logError(obj, "invalid frequency %g", freq);
    return;
  }
  asCpu(obj)->Freq = static_cast<uint64_t>(freq);
}

}  // namespace

const oxle_ClockIface ClockIface = {
    OXLE_SLOT(clockStep),
    OXLE_SLOT(clockStepUntil),
    OXLE_SLOT(advanceCycles),
    OXLE_SLOT(advanceToCycles),
    OXLE_SLOT(clockGetSteps),
    OXLE_SLOT(getTicks),
    OXLE_SLOT(getNanos),
    OXLE_SLOT(getSecs),
    OXLE_SLOT(clockSetSteps),
    OXLE_SLOT(setTicks),
    OXLE_SLOT(setNanos),
    OXLE_SLOT(setSecs),
    OXLE_SLOT(getFreqD),
    OXLE_SLOT(setFreqD),
};

}  // namespace oxle::cpu

extern "C" int cpu_irq(void) { return 0; }
