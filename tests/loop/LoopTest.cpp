// The interpreter loop: state dispatch, event path, idle and halted loops, the
// interrupt check, the re-entry codes, the undefined-instruction handler and the
// fetch miss path. The instruction stream is unallocated words: each is one step
// and four cycles, and its exception vector holds the next one.
#include "LoopFixture.h"

#include "ARMv7-R/isa/LoopConfig.h"

namespace looptest {
namespace {

constexpr uint64_t NoLimit = ~uint64_t{0};

// ---- The run's end conditions, as one table.

struct EndCase {
  const char* name;
  oxle_CpuState state;
  uint32_t sticky;
  int64_t eventAfter;  // cycles after the start; -1 for none
  uint32_t flagsSet;   // Flags bits the event sets
  int64_t limitAfter;  // steps after the start; -1 for no limit
  int reason;
  int64_t stepsRun;
  int64_t cyclesRun;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class LoopEnds : public LoopFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LoopEnds, EndsWithTheRightReasonAndCounts) {
  const EndCase& c = GetParam();
  cpu->Super.State = c.state;
  cpu->Super.StickyFlags = c.sticky;
  const int64_t s0 = steps(), c0 = cycles();
  bool fired = false;
  if (c.eventAfter >= 0) postAt(c0 + c.eventAfter, [&] {
      fired = true;
      cpu->Super.Flags |= c.flagsSet;
    });
  // A far event keeps the idle and halted loops from running out of events.
  postAt(c0 + 1000000, [] {});
  const uint64_t limit = c.limitAfter < 0 ? NoLimit : static_cast<uint64_t>(s0 + c.limitAfter);
  EXPECT_EQ(emulate(limit), c.reason);
  EXPECT_EQ(steps() - s0, c.stepsRun);
  EXPECT_EQ(cycles() - c0, c.cyclesRun);
  EXPECT_EQ(fired, c.eventAfter >= 0 && c.eventAfter <= c.cyclesRun);
  EXPECT_EQ(logs(LogLevel::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoopEnds,
    ::testing::Values(
        // A limit equal to Steps executes nothing; a due event is dispatched first.
        EndCase{"LimitAtSteps", oxCS_Nominal, 0, -1, 0, 0, oxCER_Normal, 0, 0},
        EndCase{"LimitAtStepsWithEventDue", oxCS_Nominal, 0, 0, 0, 0, oxCER_Normal, 0, 0},
        // Both Flags bits: bit 0 wins, in the event path and in the idle loop.
        EndCase{"BothFlagsEventPath", oxCS_Nominal, 0, 8, 3, -1, oxCER_Normal, 2, 8},
        EndCase{"BothFlagsIdle", oxCS_Idling, 0, 100, 3, -1, oxCER_Normal, 1, 100},
        EndCase{"EarlyEventPath", oxCS_Nominal, 0, 8, 2, -1, oxCER_Early, 2, 8},
        // Limit reached and early exit requested: the event path tests the limit
        // first, the idle loop the flags first.
        EndCase{"LimitBeforeEarlyInEventPath", oxCS_Nominal, 0, 4, 2, 1, oxCER_Normal, 1, 4},
        EndCase{"EarlyBeforeLimitInIdle", oxCS_Idling, 0, 100, 2, 1, oxCER_Early, 1, 100},
        // Idle passes jump to the next event, one step each.
        EndCase{"IdleToLimit", oxCS_Idling, 0, 100, 0, 2, oxCER_Normal, 2, 1000000},
        // Halted without sticky dispatch: ends at once.
        EndCase{"HaltedNotSticky", oxCS_Halted, 0, -1, 0, -1, oxCER_Halt, 0, 0},
        EndCase{"HaltedStickyToLimit", oxCS_Halted, 1, 100, 0, 2, oxCER_Halt, 2, 1000000},
        // A halted run ends when an event sets a Flags bit.
        EndCase{"HaltedEndedByRunExit", oxCS_Halted, 1, 100, 1, -1, oxCER_Normal, 1, 100},
        EndCase{"HaltedEndedByEarlyExit", oxCS_Halted, 1, 100, 2, -1, oxCER_Early, 1, 100}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

TEST_F(LoopFixture, IdleAndHaltedLoopsWithNothingScheduledEndWithAWarning) {
  for (oxle_CpuState s : {oxCS_Idling, oxCS_Halted}) {
    oxle::host::clearLogs();
    cpu->Super.State = s;
    cpu->Super.StickyFlags = 1;
    cpu->Super.NextEvent = INT64_MAX;
    const int64_t c0 = cycles(), s0 = steps();
    EXPECT_EQ(emulate(NoLimit), oxCER_Normal);
    EXPECT_EQ(cycles(), c0);
    EXPECT_EQ(steps(), s0);
    EXPECT_EQ(logs(LogLevel::Warning), 1u);
  }
}

// ---- Interrupts.

TEST_F(LoopFixture, PendingFiqIsTakenBeforeIrqOnePerPass) {
  emu__arm_setCpsr(cpu, ModeSvc);  // I and F clear
  cpu->Irq = 3;
  cpu->Super.NextEvent = cycles();
  const int64_t s0 = steps(), c0 = cycles();
  // The FIQ handler's first instruction runs, then the limit ends the run.
  EXPECT_EQ(emulate(s0 + 1), oxCER_Normal);
  EXPECT_EQ(cpu->Irq, 1);  // the IRQ stays pending
  EXPECT_EQ(irq.acks, std::vector<uint8_t>{1});
  EXPECT_EQ(lr(ModeFiq), 0x8004u);
  EXPECT_EQ(lr(ModeUnd), 0x1Cu + 4);  // the first instruction was the FIQ vector's
  EXPECT_EQ(steps() - s0, 1);
  EXPECT_EQ(cycles() - c0, 4);  // taking the interrupt adds nothing
}

TEST_F(LoopFixture, MaskedFiqDoesNotHideIrq) {
  emu__arm_setCpsr(cpu, ModeSvc | 0x40);  // F set
  cpu->Irq = 3;
  cpu->Super.NextEvent = cycles();
  EXPECT_EQ(emulate(steps() + 1), oxCER_Normal);
  EXPECT_EQ(cpu->Irq, 2);
  EXPECT_EQ(irq.acks, std::vector<uint8_t>{0});
  EXPECT_EQ(lr(ModeIrq), 0x8004u);
  EXPECT_EQ(lr(ModeUnd), 0x18u + 4);
}

TEST_F(LoopFixture, IrqWakesTheIdleLoopAndItsHandlerRunsNext) {
  emu__arm_setCpsr(cpu, ModeSvc);
  cpu->Super.State = oxCS_Idling;
  auto* ctrl = oxle::host::getInterfaceAs<oxle_IrqCtrlIface>(cpu, "IrqIface");
  const int64_t s0 = steps(), c0 = cycles();
  postAt(c0 + 50, [&] { ctrl->raiseInterrupt(cpu, 0); });
  EXPECT_EQ(emulate(s0 + 2), oxCER_Normal);
  EXPECT_EQ(cpu->Super.State, oxCS_Nominal);
  EXPECT_EQ(cpu->Irq, 0);
  EXPECT_EQ(irq.acks, std::vector<uint8_t>{0});
  EXPECT_EQ(lr(ModeIrq), 0x8004u);
  EXPECT_EQ(lr(ModeUnd), 0x18u + 4);  // one idle pass, then the IRQ vector's instruction
  EXPECT_EQ(steps() - s0, 2);
  EXPECT_EQ(cycles() - c0, 50 + 4);
}

// ---- Re-entry codes through leaveEmuCore from an event handler.

struct CodeCase {
  int code;
  int reason;
  int64_t extraSteps;  // beyond the instruction before the event
};

TEST_F(LoopFixture, LeaveEmuCoreCodes) {
  const CodeCase cases[] = {
      {0, oxCER_Normal, 1},        {1, oxCER_Normal, 1},        {2, oxCER_Normal, 1},
      {oxCER_Halt, oxCER_Halt, 0}, {oxCER_Event, oxCER_Normal, 1}, {oxCER_Break, oxCER_Break, 0},
      {oxCER_WatchR, oxCER_WatchR, 0}, {oxCER_WatchW, oxCER_WatchW, 0}, {oxCER_Early, oxCER_Early, 0},
      {9, oxCER_Normal, 1},        {10, oxCER_Normal, 1},       {12, oxCER_Panic, 0}};
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.code);
    oxle::host::clearLogs();
    cpu->GPRs[15] = 0x8000;
    emu__arm_setCpsr(cpu, 0x1D3);
    cpu->Super.State = oxCS_Nominal;
    const int64_t s0 = steps(), c0 = cycles();
    postAt(c0 + 4, [&] { core->leaveEmuCore(cpu, static_cast<oxle_CpuExitReason>(c.code)); });
    // The run would end after the event's instruction plus two more.
    EXPECT_EQ(emulate(s0 + 2), c.reason);
    // Codes 9 and 10 count one step and one cycle for the instruction that left.
    const bool counts = c.code == 9 || c.code == 10;
    EXPECT_EQ(steps() - s0, 1 + c.extraSteps);
    EXPECT_EQ(cycles() - c0, 4 + (counts ? 1 : c.extraSteps ? 4 : 0));
    EXPECT_EQ(logged(LogLevel::Error, "panic!"), c.reason == oxCER_Panic);
  }
}

TEST_F(LoopFixture, ThumbCountingReEntryFetchesThumb) {
  const int64_t s0 = steps(), c0 = cycles();
  postAt(c0 + 4, [&] {
    cpu->Super.NextEvent = INT64_MAX;  // nothing else is due
    core->leaveEmuCore(cpu, static_cast<oxle_CpuExitReason>(11));
  });
  // Whatever the halfword's handler does, the fetch is a Thumb one.
  try {
    emulate(s0 + 3);
  } catch (const Fatal&) {
  }
  ASSERT_EQ(mem.calls.size(), 2u);
  EXPECT_EQ(mem.calls[1].addr, 0x4u);
  EXPECT_EQ(mem.calls[1].size, 1);
  EXPECT_EQ(mem.calls[1].stepsAtCall, s0 + 2);
}

// ---- Impossible states end in the panic exit.

TEST_F(LoopFixture, PanicsOnImpossibleStateOrInstructionSet) {
  cpu->Super.State = static_cast<oxle_CpuState>(7);
  EXPECT_EQ(emulate(NoLimit), oxCER_Panic);
  EXPECT_TRUE(logged(LogLevel::Error, "panic!"));

  oxle::host::clearLogs();
  cpu->Super.State = oxCS_Nominal;
  emu__arm_setCpsr_j(cpu, 1);  // Jazelle
  const int64_t s0 = steps();
  EXPECT_EQ(emulate(NoLimit), oxCER_Panic);
  EXPECT_TRUE(logged(LogLevel::Error, "panic!"));
  EXPECT_EQ(steps(), s0);
}

// ---- The undefined-instruction handler and the fetch miss path.

TEST_F(LoopFixture, UndefinedInstructionCostsOneStepAndFourCycles) {
  const uint32_t before = 0x1D3 | (0x3u << 25) | (0x4u << 10);  // some IT bits in the saved state
  cpu->Cpsr = before;
  const int64_t s0 = steps(), c0 = cycles();
  EXPECT_EQ(emulate(s0 + 1), oxCER_Normal);
  EXPECT_EQ(steps() - s0, 1);
  EXPECT_EQ(cycles() - c0, 4);
  EXPECT_EQ(mode(), ModeUnd);
  EXPECT_EQ(cpu->GPRs[15], 0x4u);
  EXPECT_EQ(lr(ModeUnd), 0x8004u);
  EXPECT_EQ(emu__arm_getSpsr(cpu, ModeUnd), before);  // IT state as it was, not advanced
}

TEST_F(LoopFixture, FetchCyclesCountOnMissAndHit) {
  mem.cost = 3;
  const int64_t c0 = cycles();
  EXPECT_EQ(emulate(steps() + 3), oxCER_Normal);
  // Page 0x8000 and page 0 miss once each; the third fetch hits page 0.
  EXPECT_EQ(cycles() - c0, 3 * (3 + 4));
  ASSERT_EQ(mem.calls.size(), 2u);
  EXPECT_EQ(mem.calls[0].addr, 0x8000u);
  EXPECT_EQ(mem.calls[1].addr, 0x4u);
}

TEST_F(LoopFixture, PrefetchAbortOnAFetchMissSeesTheFetchedAddressAndTheSteps) {
  mem.abortFetch.insert(0x4);  // the undefined vector cannot be fetched
  const int64_t s0 = steps();
  EXPECT_EQ(emulate(s0 + 2), oxCER_Normal);
  // The refused instruction at 0x8000 counts, and so does the aborted fetch.
  EXPECT_EQ(steps() - s0, 2);
  EXPECT_EQ(mode(), ModeAbt);
  EXPECT_EQ(lr(ModeAbt), 0x4u + 4);
  EXPECT_EQ(cpu->GPRs[15], 0xCu);
  ASSERT_GE(mem.calls.size(), 2u);
  EXPECT_EQ(mem.calls[1].pcAtCall, 0x4u);
  EXPECT_EQ(mem.calls[1].stepsAtCall, s0 + 1);
  EXPECT_TRUE(logged(LogLevel::Error, "prefetch abort due to invalid fetch from 0x00000004"));
}

// ---- A misaligned PC, whatever wrote it, fetches from the address its
// instruction set aligns it to, on the miss path and on the inline hit path.

TEST_F(LoopFixture, MisalignedPcFetchesAtTheAlignedAddress) {
  struct Case {
    uint32_t cpsr;
    uint32_t pc;
    bool cached;  // the page is in the fetch table before the run
  };
  const Case cases[] = {
      {0x1D3, 0x8001, false}, {0x1D3, 0x8002, false}, {0x1D3, 0x8003, false},
      {0x1D3, 0x8FFE, true},  {0x1D3, 0x8FFF, true},  {0x1D3, 0x8006, true},
      {0x1F3, 0x8001, false}, {0x1F3, 0x8FFF, true},
  };
  for (const Case& c : cases) {
    const bool thumb = c.cpsr & 0x20;
    const uint32_t at = c.pc & (thumb ? ~1u : ~3u);
    if (thumb) {
      mem.poke8(at, 0xDE);  // UDF #0
      mem.poke8(at + 1, 0x00);
    } else {
      mem.poke32(at, Unallocated);
    }
    emu__arm_setCpsr(cpu, 0x1D3);
    oxle_Atc* atc = emu__getCurrentAtc(cpu);
    core->invalidateAtc(cpu, 0, 0, 0);
    if (c.cached) emu__memory_fetch(cpu, atc, at);
    emu__arm_setCpsr(cpu, c.cpsr);
    cpu->GPRs[15] = c.pc;
    mem.calls.clear();
    const int64_t s0 = steps();
    EXPECT_EQ(emulate(s0 + 1), oxCER_Normal);
    EXPECT_EQ(mode(), ModeUnd) << std::hex << c.pc;
    EXPECT_EQ(lr(ModeUnd), at + (thumb ? 2 : 4)) << std::hex << c.pc;
    for (const auto& call : mem.calls) EXPECT_EQ(call.addr, call.size == 1 ? call.addr & ~1u : call.addr & ~3u);
    EXPECT_EQ(mem.calls.empty(), c.cached) << std::hex << c.pc;
  }
}

}  // namespace
}  // namespace looptest
