// Run control and time: the step limit handed to the loop, the run-exit and null
// events, posting, early exit, the clock view with its stop reasons and the time
// conversions.
#include <cmath>
#include <limits>

#include "LoopFixture.h"

namespace looptest {
namespace {

using oxle::cpu::TimeCeiling;

// A machine double: records the callbacks handed to it.
struct FakeMachine {
  oxle_Object header{};
  std::vector<std::pair<oxle_Callback, void*>> posted, removed;
  static FakeMachine* self(void* o) { return static_cast<FakeMachine*>(o); }
  static void post(void* o, oxle_Callback cb, void* arg) { self(o)->posted.push_back({cb, arg}); }
  static void remove(void* o, oxle_Callback cb, void* arg) { self(o)->removed.push_back({cb, arg}); }
  static constexpr oxle_EventIface Iface = {post, remove, nullptr, nullptr, nullptr};
};

class RunControl : public LoopFixture {
 protected:
  bool exitPosted() const { return oxle_eventIsScheduled(cpu->Super.ExitEventID) != 0; }
  bool nullPosted() const { return oxle_eventIsScheduled(cpu->Super.NullEventID) != 0; }
  // Ends the run with Break after the given number of cycles from now.
  int64_t breakAfter(int64_t delta) {
    const int64_t id = event([this] { core->leaveEmuCore(cpu, oxCER_Break); });
    oxle::cpu::postAbsolute(cpu, id, cycles() + delta);
    return id;
  }
};

TEST_F(RunControl, StepHandsOnTheStepLimit) {
  struct Case {
    uint64_t n;
    bool limited;
  };
  cpu->Super.Steps = 1000;
  const Case cases[] = {{3, true}, {0, false}, {~uint64_t{0} - 10, false}, {uint64_t{INT64_MAX}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const int64_t s0 = steps();
    const int64_t id = breakAfter(40);  // ten instructions
    const int r = core->step(cpu, c.n);
    if (c.limited) {
      EXPECT_EQ(r, oxCER_Normal);
      EXPECT_EQ(steps() - s0, static_cast<int64_t>(c.n));
    } else {
      EXPECT_EQ(r, oxCER_Break);
      EXPECT_EQ(steps() - s0, 10);
    }
    oxle_eventDeschedule(id);
  }
}

TEST_F(RunControl, EveryRunRemovesBothEventsAndTheSpanEnd) {
  const std::function<int()> runs[] = {
      [&] { return core->run(cpu, 10); },
      [&] { return core->runUntil(cpu, static_cast<uint64_t>(cycles() + 10)); },
      [&] { return core->step(cpu, 2); },
      [&] { return core->stepUntil(cpu, 50, static_cast<uint64_t>(cycles() + 10)); },
  };
  for (auto& r : runs) {
    EXPECT_EQ(r(), oxCER_Normal);
    EXPECT_FALSE(exitPosted());
    EXPECT_FALSE(nullPosted());
    EXPECT_EQ(cpu->Super.EndRunEventCycles, ~uint64_t{0});
  }
}

TEST_F(RunControl, RunEndsAtTheFirstCheckPastTheSpan) {
  int64_t c0 = cycles(), s0 = steps();
  EXPECT_EQ(core->run(cpu, 10), oxCER_Normal);  // instructions of four cycles
  EXPECT_EQ(cycles() - c0, 12);
  EXPECT_EQ(steps() - s0, 3);

  c0 = cycles(), s0 = steps();
  EXPECT_EQ(core->runUntil(cpu, static_cast<uint64_t>(c0 + 8)), oxCER_Normal);
  EXPECT_EQ(cycles() - c0, 8);

  c0 = cycles(), s0 = steps();
  EXPECT_EQ(core->stepUntil(cpu, 1, static_cast<uint64_t>(c0 + 100)), oxCER_Normal);
  EXPECT_EQ(steps() - s0, 1);
  EXPECT_EQ(core->stepUntil(cpu, 100, static_cast<uint64_t>(cycles() + 4)), oxCER_Normal);
  EXPECT_EQ(steps() - s0, 2);
}

TEST_F(RunControl, SpansBeyondTheLastCycleAreClampedNotPostedInThePast) {
  cpu->Super.State = oxCS_Idling;
  const std::function<int()> runs[] = {
      [&] { return core->run(cpu, ~uint64_t{0}); },
      [&] { return core->runUntil(cpu, uint64_t{1} << 63); },
      [&] { return core->stepUntil(cpu, 0, ~uint64_t{0}); },
  };
  for (auto& r : runs) {
    uint64_t endDuringRun = 0;
    postAt(cycles() + 1000, [&] {
      endDuringRun = cpu->Super.EndRunEventCycles;
      core->leaveEmuCore(cpu, oxCER_Break);
    });
    EXPECT_EQ(r(), oxCER_Break);
    EXPECT_EQ(endDuringRun, static_cast<uint64_t>(INT64_MAX));
  }
  // Near the ceiling neither the run-exit nor the null event wraps into the past: the idle
  // processor wakes at the event.
  cpu->Super.Cycles = TimeCeiling - 5;
  postAt(TimeCeiling - 2, [&] { core->leaveEmuCore(cpu, oxCER_Break); });
  EXPECT_EQ(core->run(cpu, 100), oxCER_Break);
  EXPECT_EQ(cycles(), TimeCeiling - 2);
}

// At the time ceiling no instruction has room: every run ends at once, or when an
// instruction brings the count there, with a warning and oxCER_Early, so a framework that
// runs on while runs answer oxCER_Normal stops. The count never passes the ceiling; one
// set past it is held there, with a warning of its own.
TEST_F(RunControl, TimeAtTheCeilingEndsTheRun) {
  FakeMachine machine;
  struct Case {
    const char* name;
    std::function<void()> setTime;
    bool withMachine;
    oxle_CpuState state;
    int64_t stepsRun;
    int64_t cyclesAfter;
    size_t warnings;
  };
  const auto fromAHandler = [&](std::function<void()> setTime) {
    clock->setTicks(cpu, 0);
    postAt(8, std::move(setTime));
  };
  const Case cases[] = {
      {"setTicks", [&] { clock->setTicks(cpu, INT64_MAX); }, false, oxCS_Nominal, 0, TimeCeiling, 2},
      {"setTicksPastInt64", [&] { clock->setTicks(cpu, ~uint64_t{0}); }, false, oxCS_Nominal, 0, TimeCeiling, 2},
      {"setSecs", [&] { clock->setSecs(cpu, 1e300); }, false, oxCS_Nominal, 0, TimeCeiling, 2},
      {"setNanosAtItsLargest",
       [&] {
         const uint64_t freq = cpu->Super.Freq;
         cpu->Super.Freq = ~uint64_t{0};
         clock->setNanos(cpu, ~uint64_t{0});
         cpu->Super.Freq = freq;
       },
       false, oxCS_Nominal, 0, TimeCeiling, 2},
      {"setTicksWithMachine", [&] { clock->setTicks(cpu, INT64_MAX); }, true, oxCS_Nominal, 0, TimeCeiling, 2},
      // The idle and halted loops' round counts its step.
      {"setTicksIdling", [&] { clock->setTicks(cpu, INT64_MAX); }, false, oxCS_Idling, 1, TimeCeiling, 2},
      {"setTicksHaltedKeepingEvents",
       [&] {
         clock->setTicks(cpu, INT64_MAX);
         cpu->Super.StickyFlags = oxle::cpu::HaltedKeepsDispatching;
       },
       false, oxCS_Halted, 1, TimeCeiling, 2},
      {"withinOneInstruction", [&] { clock->setTicks(cpu, INT64_MAX - 2); }, false, oxCS_Nominal, 0, TimeCeiling, 2},
      {"writtenDirectlyWithinOneInstruction", [&] { cpu->Super.Cycles = INT64_MAX - 2; }, false, oxCS_Nominal, 0,
       TimeCeiling, 2},
      {"oneInstructionLeft", [&] { clock->setTicks(cpu, TimeCeiling - 4); }, false, oxCS_Nominal, 1, TimeCeiling, 1},
      {"oneInstructionLeftWithMachine", [&] { clock->setTicks(cpu, TimeCeiling - 4); }, true, oxCS_Nominal, 1,
       TimeCeiling, 1},
      // Set by an event handler two instructions in: held at the ceiling, the run ends.
      {"setSecsFromAHandler", [&] { fromAHandler([&] { clock->setSecs(cpu, 1e300); }); }, false, oxCS_Nominal, 2,
       TimeCeiling, 2},
      {"cyclesPropertyFromAHandlerIdling",
       [&] { fromAHandler([&] { oxle::host::setProperty(cpu, "cycles", 0, TimeCeiling); }); }, true, oxCS_Idling, 1,
       TimeCeiling, 1},
      {"nextEventWrittenPastTheCeiling",
       [&] {
         clock->setTicks(cpu, TimeCeiling - 4);
         cpu->Super.NextEvent = INT64_MAX;
       },
       true, oxCS_Nominal, 1, TimeCeiling, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oxle::host::clearLogs();
    cpu->Super.Machine = c.withMachine ? oxle_EventIfaceRef{&machine, &FakeMachine::Iface} : oxle_EventIfaceRef{};
    cpu->Super.State = c.state;
    c.setTime();
    const int64_t s0 = steps();
    EXPECT_EQ(core->step(cpu, 10), oxCER_Early);
    EXPECT_EQ(steps() - s0, c.stepsRun);
    EXPECT_EQ(cycles(), c.cyclesAfter);
    EXPECT_EQ(logs(LogLevel::Warning), c.warnings);
    EXPECT_FALSE(nullPosted());
    cpu->Super.StickyFlags = 0;
  }
  cpu->Super.Machine = {nullptr, nullptr};
}

// Two answers at the ceiling other than oxCER_Early: a step limit reached by the step that
// brings the count there ends the run as the limit does, with the warning; a halted processor
// that keeps no events going ends its run halted, as anywhere.
TEST_F(RunControl, AtTheCeilingAStepLimitOrAHaltAnswersFirst) {
  struct Case {
    const char* name;
    oxle_CpuState state;
    int64_t count;
    oxle_CpuExitReason reason;
    int64_t stepsRun;
    size_t warnings;
  };
  const Case cases[] = {{"the last step reaches the ceiling", oxCS_Nominal, TimeCeiling - 4, oxCER_Normal, 1, 1},
                        {"halted, no events kept on", oxCS_Halted, TimeCeiling, oxCER_Halt, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oxle::host::clearLogs();
    cpu->Super.State = c.state;
    clock->setTicks(cpu, static_cast<uint64_t>(c.count));
    const int64_t s0 = steps();
    EXPECT_EQ(core->step(cpu, 1), c.reason);
    EXPECT_EQ(steps() - s0, c.stepsRun);
    EXPECT_EQ(cycles(), TimeCeiling);
    EXPECT_EQ(logs(LogLevel::Warning), c.warnings);
  }
}

// A count written during a run, by a device's write or an event handler, lands within
// [0, TimeCeiling], with a warning when held there: the loop's additions never pass the
// ceiling, and run and runUntil return at their own end, which a jump to the ceiling passes.
TEST_F(RunControl, CountWrittenDuringARunIsHeldInRange) {
  constexpr uint32_t StoreR0ToR1 = 0xE5810000;  // str r0, [r1]
  const auto cyclesTo = [&](int64_t v) { return [this, v] { oxle::host::setProperty(cpu, "cycles", 0, v); }; };
  struct Case {
    const char* name;
    bool byDevice;  // else by an event handler at cycle 8
    std::function<void()> write;
    bool until;  // runUntil(1000), else run(1000)
    int64_t stepsRun, cyclesAfter;
    size_t warnings;
  };
  const Case cases[] = {
      // The store's own cycle stops at the ceiling: the run ends at the event check after it.
      {"setSecs(1e300) by a device", true, [&] { clock->setSecs(cpu, 1e300); }, false, 1, TimeCeiling, 2},
      {"setTicks(UINT64_MAX) by a device", true, [&] { clock->setTicks(cpu, ~uint64_t{0}); }, true, 1,
       TimeCeiling, 2},
      {"cycles = INT64_MAX by a device", true, cyclesTo(INT64_MAX), false, 1, TimeCeiling, 2},
      // Held at 0, time runs on from there to the run's end.
      {"cycles = INT64_MIN by a handler", false, cyclesTo(INT64_MIN), false, 2 + 250, 1000, 1},
      {"cycles = -2^40 by a handler", false, cyclesTo(-(int64_t{1} << 40)), true, 2 + 250, 1000, 1},
      {"setSecs(-1e300) by a handler", false, [&] { clock->setSecs(cpu, -1e300); }, true, 2 + 250, 1000, 1},
      // As a framework without the property's write hook would leave it.
      {"written directly by a handler", false, [&] { cpu->Super.Cycles = INT64_MIN; }, false, 2 + 250, 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oxle::host::clearLogs();
    clock->setTicks(cpu, 0);
    cpu->GPRs[15] = 0x8000;
    emu__arm_setCpsr(cpu, 0x1D3);
    mem.poke32(0x8000, c.byDevice ? StoreR0ToR1 : Unallocated);
    cpu->GPRs[1] = 0x9000;
    core->invalidateAtc(cpu, 0, 0, 0);
    mem.onWrite = c.byDevice ? c.write : nullptr;
    if (!c.byDevice) postAt(8, c.write);
    const int64_t s0 = steps();
    EXPECT_EQ(c.until ? core->runUntil(cpu, 1000) : core->run(cpu, 1000), oxCER_Normal);
    EXPECT_EQ(steps() - s0, c.stepsRun);
    EXPECT_EQ(cycles(), c.cyclesAfter);
    EXPECT_EQ(logs(LogLevel::Warning), c.warnings);
  }
  mem.onWrite = nullptr;
  mem.poke32(0x8000, Unallocated);
}

// A coprocessor on slot 15 that accepts every transfer and runs the test's side effect in
// each call.
struct WritingCoproc {
  std::function<void()> onCall;
  static WritingCoproc* self(void* o) { return static_cast<WritingCoproc*>(o); }
  static uint8_t accepts(void* o, uint32_t, uint32_t) {
    self(o)->onCall();
    return 1;
  }
  static uint32_t get(void* o, uint32_t, uint32_t) {
    self(o)->onCall();
    return 0;
  }
  static void send(void* o, uint32_t, uint32_t, uint32_t) { self(o)->onCall(); }
  static constexpr oxle_ARMCoProcessorIface Iface = {accepts, get, nullptr, send, nullptr};
};

// "cycles" written by the model that an instruction calls, a coprocessor in its transfer or
// the interrupt controller in the updateInterrupts that a change of CPSR.I brings, stands:
// the instruction's own cycles come on top of it, none of the count from before survives.
TEST_F(RunControl, ACountWrittenByACoprocessorOrTheInterruptControllerStands) {
  constexpr int64_t Written = 5000;
  WritingCoproc cp15;
  cp15.onCall = [&] { oxle::host::setProperty(cpu, "cycles", 0, Written); };
  struct Case {
    const char* name;
    uint32_t instr;
    uint32_t cpsr;  // before the instruction; SPSR_svc holds Supervisor with IRQ unmasked
    bool byCoproc;  // else by the controller's updateInterrupts
    int64_t cyclesAfter;
  };
  const Case cases[] = {
      {"mcr p15, 0, r0, c1, c0, 0", 0xEE010F10, 0x1D3, true, Written + 1},
      {"mrc p15, 0, r0, c1, c0, 0", 0xEE110F10, 0x1D3, true, Written + 1},
      {"msr cpsr_c, #0x13", 0xE321F013, 0x1D3, false, Written + 1},
      {"cpsie i", 0xF1080080, 0x1D3, false, Written + 1},
      {"movs pc, lr", 0xE1B0F00E, 0x1D3, false, Written + 1},
      {"eret", 0xE160006E, 0x1D3, false, Written + 1},
      {"ldm sp, {pc}^", 0xE8DD8000, 0x1D3, false, Written + 1},
      {"rfeia r0", 0xF8900A00, 0x1D3, false, Written + 1},
      {"an undefined instruction, whose entry masks IRQ", Unallocated, 0x153, false, Written + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oxle::host::clearLogs();
    irq.onUpdate = nullptr;
    emu__arm_setCpsr(cpu, c.cpsr);
    clock->setTicks(cpu, 100);
    emu__arm_setSpsr(cpu, ModeSvc, 0x13);
    cpu->GPRs[15] = 0x8000;
    mem.poke32(0x8000, c.instr);
    cpu->GPRs[0] = 0xA000;  // rfe: PC, then CPSR
    mem.poke32(0xA000, 0x9000);
    mem.poke32(0xA004, 0x13);
    emu__arm_setRegInMode(cpu, 13, ModeSvc, 0xA000);  // ldm: PC
    emu__arm_setRegInMode(cpu, 14, ModeSvc, 0x9000);  // movs, eret
    cpu->CP[15] = c.byCoproc ? oxle_ARMCoProcessorIfaceRef{&cp15, &WritingCoproc::Iface} : oxle_ARMCoProcessorIfaceRef{};
    irq.onUpdate = c.byCoproc ? std::function<void()>{} : cp15.onCall;
    core->invalidateAtc(cpu, 0, 0, 0);
    EXPECT_EQ(core->step(cpu, 1), oxCER_Normal);
    EXPECT_EQ(cycles(), c.cyclesAfter);
    EXPECT_EQ(logs(LogLevel::Warning), 0u);
  }
  irq.onUpdate = nullptr;
  cpu->CP[15] = {};
  mem.poke32(0x8000, Unallocated);
}

// A handler that posts its own event at its cycle for ever: the dispatch there stops after
// a bound of rounds with an error naming the event, the run ends early, the next one runs.
TEST_F(RunControl, AnEventRepostingItselfAtItsCycleEndsTheRunEarly) {
  auto* ev = oxle::host::getInterfaceAs<oxle_EventIface>(cpu, "EventIface");
  int fired = 0;
  int64_t id = 0;
  id = event([&] {
    ++fired;
    ev->postRelative(cpu, id, 0);
  });
  ev->postRelative(cpu, id, 8);
  const int64_t c0 = cycles();
  EXPECT_EQ(core->run(cpu, 1000), oxCER_Early);
  EXPECT_EQ(fired, oxle::host::MaxRoundsPerCycle);
  EXPECT_EQ(cycles() - c0, 8);
  EXPECT_EQ(logs(LogLevel::Error), 1u);
  EXPECT_TRUE(logged(LogLevel::Error, "event test.event keeps posting at cycle"));
  EXPECT_FALSE(oxle_eventIsScheduled(id));
  EXPECT_EQ(core->run(cpu, 8), oxCER_Normal);
  EXPECT_EQ(cycles() - c0, 16);
}

// Counters at their edges: memory costs no memory could charge, runs that start at the
// largest step count, exception entry from outside a run. Nothing wraps, time moves
// forward, and each edge is reported once.
TEST_F(RunControl, CountersSaturateAtTheirEdges) {
  constexpr uint64_t Max = oxle::cpu::MaxAccessCost;
  struct Case {
    const char* name;
    uint64_t cost;
    int64_t cycles0, steps0;
    std::function<int()> run;
    int result;
    int64_t stepsAfter, cyclesAfter;
    size_t warnings;
  };
  const Case cases[] = {
      // Three undefined instructions: a fetch each (clamped) and the entry's four cycles.
      {"costNear2^62", uint64_t{1} << 62, 0, 0, [&] { return core->step(cpu, 3); }, oxCER_Normal, 3, 3 * (Max + 4), 1},
      // Time moves forward, so a run bounded by cycles ends.
      {"costAllOnes", ~uint64_t{0}, 0, 0, [&] { return core->run(cpu, 10); }, oxCER_Normal, 1, Max + 4, 1},
      // The fetch's cost and the entry's cycles stop at the ceiling.
      {"costNear2^62AtTheCeiling", uint64_t{1} << 62, TimeCeiling - 1, 0, [&] { return core->step(cpu, 10); },
       oxCER_Early, 1, TimeCeiling, 2},
      // A count written within its own reach of INT64_MAX is held at the ceiling first.
      {"costWithinItsOwnReachOfInt64Max", 100, INT64_MAX - 50, 0, [&] { return core->step(cpu, 10); }, oxCER_Early,
       0, TimeCeiling, 2},
      {"step0AtTheLargestStepCount", 0, 0, INT64_MAX, [&] { return core->step(cpu, 0); }, oxCER_Normal, INT64_MAX, 0,
       1},
      {"stepAfterThat", 0, 0, INT64_MAX, [&] { return core->step(cpu, 100); }, oxCER_Normal, INT64_MAX, 0, 1},
      {"stepUntil0AtTheLargestStepCount", 0, 0, INT64_MAX, [&] { return core->stepUntil(cpu, 0, 1000); },
       oxCER_Normal, INT64_MAX, 0, 1},
      {"step0OneBelow", 0, 0, INT64_MAX - 1, [&] { return core->step(cpu, 0); }, oxCER_Normal, INT64_MAX, 4, 1},
      {"idlingAtTheLargestStepCount", 0, 0, INT64_MAX,
       [&] {
         cpu->Super.State = oxCS_Idling;
         return core->step(cpu, 0);
       },
       oxCER_Normal, INT64_MAX, 0, 1},
      {"clockSetStepsPastInt64", 0, 0, 0,
       [&] {
         clock->clockSetSteps(cpu, ~uint64_t{0});
         return core->step(cpu, 5);
       },
       oxCER_Normal, INT64_MAX, 0, 1},
      // Exception entry outside a run: the count saturates.
      {"raiseTrapAtTheLargestCounts", 0, INT64_MAX - 1, INT64_MAX,
       [&] {
         core->raiseTrap(cpu, static_cast<int32_t>(emu_trap_undefined_instruction));
         return int{oxCER_Normal};
       },
       oxCER_Normal, INT64_MAX, INT64_MAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oxle::host::clearLogs();
    cpu->CostClamped = 0;
    cpu->Super.State = oxCS_Nominal;
    core->invalidateAtc(cpu, 0, 0, 0);
    cpu->GPRs[15] = 0x8000;
    emu__arm_setCpsr(cpu, 0x1D3);
    mem.cost = c.cost;
    cpu->Super.Cycles = c.cycles0;
    cpu->Super.Steps = c.steps0;
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(steps(), c.stepsAfter);
    EXPECT_EQ(cycles(), c.cyclesAfter);
    EXPECT_EQ(logs(LogLevel::Warning), c.warnings);
  }
}

// A step count whose sum with Steps passes INT64_MAX saturates there.
TEST_F(RunControl, StepLimitSaturatesAtTheLargestCount) {
  cpu->Super.Steps = INT64_MAX - 3;
  breakAfter(400);  // a hundred instructions, should the limit be lost
  EXPECT_EQ(core->step(cpu, 10), oxCER_Normal);
  EXPECT_EQ(steps(), INT64_MAX);
}

// A model that the running processor calls may not run it again.
TEST_F(RunControl, RunOperationsInsideTheRunAreRefused) {
  const std::function<int()> nested[] = {
      [&] { return core->step(cpu, 5); },
      [&] { return core->run(cpu, 100); },
      [&] { return core->runUntil(cpu, static_cast<uint64_t>(cycles() + 100)); },
      [&] { return core->stepUntil(cpu, 5, static_cast<uint64_t>(cycles() + 100)); },
  };
  for (auto& inner : nested) {
    oxle::host::clearLogs();
    int answer = -1;
    int64_t stepsBefore = 0, stepsAfter = 0;
    uint64_t spanEnd = 0;
    postAt(cycles() + 8, [&] {
      stepsBefore = steps();
      answer = inner();
      stepsAfter = steps();
      spanEnd = cpu->Super.EndRunEventCycles;
    });
    const int64_t s0 = steps(), c0 = cycles();
    EXPECT_EQ(core->run(cpu, 20), oxCER_Normal);
    EXPECT_EQ(answer, oxCER_Early);
    EXPECT_EQ(stepsAfter, stepsBefore);
    EXPECT_EQ(spanEnd, static_cast<uint64_t>(c0 + 20)) << "the outer run's span is kept";
    EXPECT_EQ(cycles() - c0, 20);
    EXPECT_EQ(steps() - s0, 5);
    EXPECT_EQ(logs(LogLevel::Error), 1u);
  }
}

// Running without a memory model is a clear stop naming the processor.
TEST_F(RunControl, RunningWithoutMemAccessIsFatal) {
  cpu->memaccess = {nullptr, nullptr};
  EXPECT_THROW(core->step(cpu, 1), Fatal);
  ASSERT_FALSE(oxle::host::logRecords().empty());
  const auto& last = oxle::host::logRecords().back();
  EXPECT_EQ(last.level, LogLevel::Fatal);
  EXPECT_EQ(last.source, cpu);
  EXPECT_NE(last.text.find("memAccess not connected"), std::string::npos);
}

TEST_F(RunControl, EarlyExitBetweenRunsDoesNotEndTheNextOne) {
  core->forceEarlyExit(cpu);
  EXPECT_EQ(cpu->Super.Flags, 2u);
  EXPECT_EQ(cpu->Super.NextEvent, cycles());
  const int64_t s0 = steps();
  EXPECT_EQ(core->step(cpu, 2), oxCER_Normal);
  EXPECT_EQ(steps() - s0, 2);

  // Requested during a run, it ends the run at the next check.
  postAt(cycles() + 4, [&] { core->forceEarlyExit(cpu); });
  EXPECT_EQ(core->step(cpu, 100), oxCER_Early);
}

TEST_F(RunControl, NullEventChainsEveryHundredMillionCycles) {
  cpu->Super.State = oxCS_Idling;
  const int64_t c0 = cycles();
  std::vector<int64_t> seen;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(core->step(cpu, 1), oxCER_Normal);
    seen.push_back(cycles() - c0);
  }
  // Each step starts a new period: one idle pass each.
  EXPECT_EQ(seen, (std::vector<int64_t>{100000000, 200000000, 300000000}));

  // Within one run the event reposts itself.
  EXPECT_EQ(core->run(cpu, 250000000), oxCER_Normal);
  EXPECT_EQ(cycles() - c0, 550000000);
  EXPECT_EQ(logs(LogLevel::Warning), 0u);
}

TEST_F(RunControl, WithAMachineNoNullEventAndCallbacksGoToIt) {
  FakeMachine machine;
  cpu->Super.Machine = {&machine, &FakeMachine::Iface};
  EXPECT_EQ(core->getMachine(cpu), &machine);
  cpu->Super.State = oxCS_Idling;
  EXPECT_EQ(core->step(cpu, 5), oxCER_Normal);  // nothing scheduled: ends with a warning
  EXPECT_EQ(logs(LogLevel::Warning), 1u);
  EXPECT_FALSE(nullPosted());

  auto* ev = oxle::host::getInterfaceAs<oxle_EventIface>(cpu, "EventIface");
  oxle_Callback cb = [](void*) {};
  int arg = 0;
  ev->postCallback(cpu, cb, &arg);
  ev->removeCallback(cpu, cb, &arg);
  ASSERT_EQ(machine.posted.size(), 1u);
  ASSERT_EQ(machine.removed.size(), 1u);
  EXPECT_EQ(machine.posted[0].second, &arg);
  cpu->Super.Machine = {nullptr, nullptr};
  EXPECT_EQ(core->getMachine(cpu), nullptr);
}

TEST_F(RunControl, RepostingMovesTheEventAndNextEventFollowsTheEarliest) {
  auto* ev = oxle::host::getInterfaceAs<oxle_EventIface>(cpu, "EventIface");
  const int64_t a = event([] {}), b = event([] {});
  ev->postAbsolute(cpu, a, 500);
  ev->postRelative(cpu, b, 300);
  EXPECT_EQ(cpu->Super.NextEvent, cycles() + 300);
  EXPECT_EQ(logs(LogLevel::Warning), 0u);
  ev->postRelative(cpu, b, 900);
  EXPECT_EQ(logs(LogLevel::Warning), 1u);
  EXPECT_EQ(cpu->Super.NextEvent, 500);
  ev->postAbsolute(cpu, a, 1000);
  EXPECT_TRUE(logged(LogLevel::Warning, "absolute reposting of scheduled event"));
  EXPECT_EQ(cpu->Super.NextEvent, cycles() + 900);
  oxle_eventDeschedule(a);
  oxle_eventDeschedule(b);
}

TEST_F(RunControl, GettersAndClockView) {
  cpu->Super.Cycles = 123;
  cpu->Super.Steps = 45;
  EXPECT_EQ(core->getCycles(cpu), 123);
  EXPECT_EQ(core->getSteps(cpu), 45);
  EXPECT_EQ(core->getState(cpu), oxCS_Nominal);
  EXPECT_EQ(core->getFreq(cpu), 50000000u);
  EXPECT_EQ(clock->getTicks(cpu), 123);
  EXPECT_EQ(clock->clockGetSteps(cpu), 45);
  clock->clockSetSteps(cpu, 7);
  clock->setTicks(cpu, 0);
  EXPECT_EQ(steps(), 7);
  EXPECT_EQ(clock->getNanos(cpu), 0u);
  EXPECT_EQ(clock->getSecs(cpu), 0.0);
  clock->setTicks(cpu, 50000000);
  EXPECT_EQ(clock->getNanos(cpu), 1000000000u);
  EXPECT_DOUBLE_EQ(clock->getSecs(cpu), 1.0);
  clock->setNanos(cpu, 20);  // one cycle at 50 MHz
  EXPECT_EQ(cycles(), 1);
  clock->setSecs(cpu, 0.5);
  EXPECT_EQ(cycles(), 25000000);
}

TEST_F(RunControl, SetFreqDTakesWholeHertzAndRejectsTheRest) {
  clock->setFreqD(cpu, 1.5e9);
  EXPECT_EQ(cpu->Super.Freq, 1500000000u);
  clock->setFreqD(cpu, 1e6 + 0.75);
  EXPECT_EQ(cpu->Super.Freq, 1000000u);
  for (double bad : {-1.0, 0.0, 0.5, std::numeric_limits<double>::infinity(), std::nan(""), 18446744073709551616.0}) {
    oxle::host::clearLogs();
    clock->setFreqD(cpu, bad);
    EXPECT_EQ(cpu->Super.Freq, 1000000u) << bad;
    EXPECT_EQ(logs(LogLevel::Error), 1u) << bad;
  }
  cpu->Super.Freq = (uint64_t{1} << 63) | 1;
  EXPECT_GE(clock->getFreqD(cpu), 9223372036854775808.0);
}

TEST_F(RunControl, ClockStopReasons) {
  const std::pair<oxle_CpuExitReason, oxle_ClockStopReason> table[] = {
      {oxCER_Normal, 0}, {oxCER_Trap, 3},   {oxCER_Halt, 3},   {oxCER_Event, 3}, {oxCER_Early, 3},
      {oxCER_Break, 2},  {oxCER_WatchR, 2}, {oxCER_WatchW, 2}, {oxCER_Panic, 4}};
  for (auto& [exit, stop] : table) EXPECT_EQ(oxle::cpu::clockStopReason(exit), stop) << exit;

  // Through the clock's run operations.
  EXPECT_EQ(clock->clockStep(cpu, 1), 0u);
  EXPECT_EQ(clock->advanceCycles(cpu, 8), 0u);
  EXPECT_EQ(clock->advanceToCycles(cpu, static_cast<uint64_t>(cycles() + 4)), 0u);
  breakAfter(4);
  EXPECT_EQ(clock->clockStepUntil(cpu, 10, static_cast<uint64_t>(cycles() + 100)), 2u);
  cpu->Super.State = oxCS_Halted;
  EXPECT_EQ(clock->clockStep(cpu, 1), 3u);
  cpu->Super.State = static_cast<oxle_CpuState>(9);
  EXPECT_EQ(clock->clockStep(cpu, 1), 4u);
}

}  // namespace
}  // namespace looptest
