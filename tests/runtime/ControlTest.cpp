// Program counter writes and their re-entry codes, register access by mode,
// counters, the event test and dispatch, the floating-point words and the traces.
#include <cstdlib>
#include <cstring>

#include "RuntimeFixture.h"
#include "Target/Common/Cpu.h"

namespace rttest {
namespace {

using ControlTest = RuntimeTest;

// r15 writes through the register operations.
void armAlu(cpu_t* c, uint32_t v) { emu__arm_aluSetReg(c, 15, v); }
// Each wrapper fixes the register at 15, so all rows of the table below share the (cpu, value)
// signature of the emu__ branch functions.
void armLoad(cpu_t* c, uint32_t v) { emu__arm_loadSetReg(c, 15, v); }
void armByMode(cpu_t* c, uint32_t v) { emu__arm_setRegInMode(c, 15, 0x10, v); }
void thumbAlu(cpu_t* c, uint32_t v) { emu__thumb_aluSetReg(c, 15, v); }
void thumbLoad(cpu_t* c, uint32_t v) { emu__thumb_loadSetReg(c, 15, v); }
void thumbByMode(cpu_t* c, uint32_t v) { emu__thumb_setRegInMode(c, 15, 0x13, v); }

// Each row writes the PC one way from ARM or Thumb state, then checks the jump code, the stored
// PC, the T bit and the IT state. For example, the ARM ALU write of 0x8001 lands at 0x8000 in
// Thumb state, while 0x8002 lands at 0x8000 and stays in ARM.
TEST_F(ControlTest, ProgramCounterWrites) {
  struct Row {
    const char* what;
    bool thumb;  // state before
    void (*op)(cpu_t*, uint32_t);
    uint32_t value;
    uint32_t pc;
    bool thumbAfter;
    // Code that the write passes to the re-entry point; jumpCode returns it, and every row expects
    // a jump.
    int code;
    // True when the write must advance the IT state from 0x0C to 0x18; only rows that start in
    // Thumb state expect it.
    bool itAdvanced;
  };
  const Row rows[] = {
      {"arm alu r15 odd", false, armAlu, 0x8001, 0x8000, true, 9, false},
      {"arm alu r15 bit 1", false, armAlu, 0x8002, 0x8000, false, 10, false},
      {"arm load r15 odd", false, armLoad, 0x8003, 0x8002, true, 9, false},
      {"arm bx even", false, emu__arm_bxWritePC, 0x8004, 0x8004, false, 10, false},
      {"arm branch", false, emu__arm_branchWritePC, 0x8003, 0x8000, false, 10, false},
      {"arm branchTo", false, emu__arm_branchTo, 0x8007, 0x8004, false, 10, false},
      {"arm to thumb", false, emu__arm_branchToThumb, 0x8003, 0x8002, false, 11, false},
      {"arm to thumb writePC", false, emu__arm_branchToThumbWritePC, 0x8001, 0x8000, false, 11, false},
      {"arm r15 by mode", false, armByMode, 0x8001, 0x8000, true, 9, false},
      {"thumb load r15 aligned", true, thumbLoad, 0x8000, 0x8000, false, 9, true},
      {"thumb load r15 odd", true, thumbLoad, 0x8001, 0x8000, true, 11, true},
      {"thumb load r15 bit 1", true, thumbLoad, 0x8002, 0x8002, true, 11, true},
      {"thumb bx aligned", true, emu__thumb_bxWritePC, 0x9000, 0x9000, false, 9, true},
      {"thumb alu r15", true, thumbAlu, 0x8003, 0x8002, true, 11, true},
      {"thumb alu r15 aligned", true, thumbAlu, 0x8000, 0x8000, true, 11, true},
      {"thumb branch", true, emu__thumb_branchWritePC, 0x8005, 0x8004, true, 11, true},
      {"thumb to arm", true, emu__thumb_branchToArm, 0x8003, 0x8000, true, 10, true},
      {"thumb to arm writePC", true, emu__thumb_branchToArmWritePC, 0x8006, 0x8004, true, 10, true},
      {"thumb r15 by mode", true, thumbByMode, 0x8000, 0x8000, true, 11, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Bit 0x20 is the T bit, so the row's starting state is chosen here before each write.
    setMode(0x1D3 | (r.thumb ? 0x20 : 0));
    // A nonzero IT value makes the advance visible: 0x0C is 0b01100, and shifting its low five
    // bits left gives 0b11000, which is 0x18.
    emu__arm_setCpsr_it(cpu, 0x0C);
    // An old PC of 0x1000 differs from every row's result, so a write that stored nothing would
    // fail the PC check.
    cpu->GPRs[15] = 0x1000;
    // Saved so the last check can compare everything outside 0x0600FC20, which holds the IT bits
    // at 26:25 and 15:10 plus the T bit 0x20. J lies outside the mask, so it must stay zero as
    // setMode left it.
    const uint32_t before = cpu->Cpsr;
    EXPECT_EQ(jumpCode(cpu, [&] { r.op(cpu, r.value); }), r.code);
    EXPECT_EQ(cpu->GPRs[15], r.pc);
    EXPECT_EQ(emu__arm_getCpsr_t(cpu), r.thumbAfter);
    EXPECT_FALSE(emu__arm_getCpsr_j(cpu));
    EXPECT_EQ(emu__arm_getCpsr_it(cpu), r.itAdvanced ? 0x18u : 0x0Cu);
    // Nothing else in CPSR changes.
    EXPECT_EQ(cpu->Cpsr & ~0x0600FC20u, before & ~0x0600FC20u);
  }
}

// Starting each time with J set, a state-switching BX clears it. After the ARM write of 0x2001 the
// ISA reads 1; after the Thumb write of 0x2000 it reads 0.
TEST_F(ControlTest, InterworkingClearsJ) {
  setMode(0x1D3);
  emu__arm_setCpsr_j(cpu, 1);
  EXPECT_EQ(jumpCode(cpu, [&] { emu__arm_bxWritePC(cpu, 0x2001); }), 9);
  EXPECT_EQ(emu__getISA(cpu), 1u);
  emu__arm_setCpsr_j(cpu, 1);
  EXPECT_EQ(jumpCode(cpu, [&] { emu__thumb_bxWritePC(cpu, 0x2000); }), 9);
  EXPECT_EQ(emu__getISA(cpu), 0u);
}

TEST_F(ControlTest, ProgramCounterReadsAndUpdates) {
  // A PC at the top of the address space shows the read offsets wrapping. The ARM read adds 8 and
  // gives 4, the Thumb read adds 4 and gives 0, and reads of r15 by register or by mode give the
  // same values.
  cpu->GPRs[15] = 0xFFFFFFFC;
  EXPECT_EQ(emu__getPc(cpu), 0xFFFFFFFCu);
  EXPECT_EQ(emu__arm_getPc(cpu), 4u);  // wraps
  EXPECT_EQ(emu__thumb_getPc(cpu), 0u);
  EXPECT_EQ(emu__arm_getReg(cpu, 15), 4u);
  EXPECT_EQ(emu__thumb_getReg(cpu, 15), 0u);
  EXPECT_EQ(emu__arm_getRegInMode(cpu, 15, 0x17), 4u);
  EXPECT_EQ(emu__thumb_getRegInMode(cpu, 15, 0x99), 0u);
  emu__setPc(cpu, 0x1001);
  EXPECT_EQ(cpu->GPRs[15], 0x1001u);
  // Together the two updates and the increment of 10 move the PC by 16, from 0x1001 to 0x1011.
  emu__normalUpdatePc(cpu);
  emu__thumbUpdatePc(cpu);
  emu__incrementPc(cpu, 10);
  EXPECT_EQ(cpu->GPRs[15], 0x1011u);
  emu__forceSetReg(cpu, 15, 0x2000);  // raw store, no jump
  EXPECT_EQ(cpu->GPRs[15], 0x2000u);
  // The two jump calls together move the PC from 0x2000 to 0x2008.
  emu__jumpTo_i30(cpu, nullptr, 0);
  emu__jumpTo_i32(cpu, nullptr, 0);
  EXPECT_EQ(cpu->GPRs[15], 0x2008u);
}

TEST_F(ControlTest, RegistersOfANamedMode) {
  // Registers in another mode's row are reached without a mode change; the final CPSR check shows
  // the current mode stays 0x1D3.
  setMode(0x1D3);
  cpu->ABTRegs[0] = 0xA;
  cpu->MONRegs[0] = 0xB;
  cpu->GPRs[13] = 0xC;
  // Mode 0x17 reads ABTRegs and 0x16 reads MONRegs, while 0x10 and 0x1F both read the shared GPRs.
  EXPECT_EQ(emu__arm_getRegInMode(cpu, 13, 0x17), 0xAu);
  EXPECT_EQ(emu__arm_getRegInMode(cpu, 13, 0x16), 0xBu);
  EXPECT_EQ(emu__arm_getRegInMode(cpu, 13, 0x10), 0xCu);
  EXPECT_EQ(emu__thumb_getRegInMode(cpu, 13, 0x1F), 0xCu);
  emu__arm_setRegInMode(cpu, 14, 0x12, 0x1234);
  emu__thumb_setRegInMode(cpu, 9, 0x11, 0x5678);
  // r14 of mode 0x12 lands in IRQRegs[1], and r9 of mode 0x11 lands in FIQRegs[1].
  EXPECT_EQ(cpu->IRQRegs[1], 0x1234u);
  EXPECT_EQ(cpu->FIQRegs[1], 0x5678u);
  EXPECT_EQ(cpu->Cpsr, 0x1D3u);
}

TEST_F(ControlTest, ModeValuesWithoutARowAreRefused) {
  // None of these values has a register-map row. Reads answer 0, writes are dropped, and each of
  // the four calls logs one error.
  for (uint32_t mode : {0x00u, 0x0Fu, 0x14u, 0x15u, 0x18u, 0x1Cu, 0x1Eu, 0x20u, 0x30u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(mode);
    armv7_t before;
    // A byte copy of the whole processor object lets the memcmp below prove that no field changed.
    std::memcpy(&before, cpu, sizeof before);
    oxle::host::clearLogs();
    // 0 is also a legal register value, so the memcmp and the error count are what show the
    // refusal.
    EXPECT_EQ(emu__arm_getRegInMode(cpu, 13, mode), 0u);
    EXPECT_EQ(emu__thumb_getRegInMode(cpu, 14, mode), 0u);
    emu__arm_setRegInMode(cpu, 13, mode, 0xDEAD);
    emu__thumb_setRegInMode(cpu, 14, mode, 0xBEEF);
    EXPECT_EQ(std::memcmp(&before, cpu, sizeof before), 0);
    EXPECT_EQ(logs(LogLevel::Error).size(), 4u);
  }
}

// The footer always counts one step and adds n cycles, and jumps with code 4 only when the row
// says so. For example, 99 plus 1 reaches a NextEvent of 100, while 98 plus 1 does not.
TEST_F(ControlTest, FooterAndEventTest) {
  struct Row {
    int64_t cycles;
    int64_t next;
    uint64_t n;
    bool jumps;
  };
  const Row rows[] = {
      {99, 100, 1, true},                            // reaches NextEvent
      {98, 100, 1, false},       {10, 10, 0, true},  // already due
      {50, INT64_MAX, 7, false},                     // nothing pending
      {10, -5, 1, false},                            // negative NextEvent is never due here
      {0, 5, 10, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cycles);
    cpu->Super.Cycles = r.cycles;
    cpu->Super.Steps = 7;
    cpu->Super.NextEvent = r.next;
    cpu->GPRs[15] = 0x400;
    EXPECT_EQ(jumpCode(cpu, [&] { emu__footer(cpu, r.n); }), r.jumps ? 4 : NoJump);
    EXPECT_EQ(cpu->Super.Steps, 8);
    EXPECT_EQ(cpu->Super.Cycles, r.cycles + static_cast<int64_t>(r.n));
    // The PC is the same after the jump, so neither the footer nor the event test moves it.
    EXPECT_EQ(cpu->GPRs[15], 0x400u);
    // The event test alone counts nothing.
    EXPECT_EQ(jumpCode(cpu, [&] { emu__checkEvents(cpu); }), r.jumps ? 4 : NoJump);
    // Steps stays at 8, so the event test works on the cycle count the footer left and gives the
    // same answer.
    EXPECT_EQ(cpu->Super.Steps, 8);
  }
}

TEST_F(ControlTest, Counters) {
  // 41 plus one step is 42, and 100 plus 5 plus 4 cycles is 109; incCycles_i64 answers the new
  // count.
  emu__setSteps(cpu, 41);
  emu__incSteps(cpu);
  EXPECT_EQ(emu__getSteps(cpu), 42u);
  emu__setCycles(cpu, 100);
  emu__incCycles(cpu, 5);
  EXPECT_EQ(emu__incCycles_i64(cpu, 4), 109u);
  EXPECT_EQ(emu__getCycles(cpu), 109u);
  // Steps stop at their largest value, cycles at the time ceiling; a count written past the
  // ceiling from outside saturates.
  emu__setSteps(cpu, INT64_MAX);
  emu__incSteps(cpu);
  EXPECT_EQ(emu__getSteps(cpu), uint64_t{INT64_MAX});
  emu__setCycles(cpu, INT64_MAX - 3);
  emu__incCycles(cpu, 5);
  EXPECT_EQ(emu__getCycles(cpu), uint64_t{INT64_MAX});
  emu__setCycles(cpu, 7);
  // An increment of UINT64_MAX from 7 ends at the time ceiling rather than wrapping to 6.
  emu__incCycles(cpu, UINT64_MAX);
  EXPECT_EQ(emu__getCycles(cpu), static_cast<uint64_t>(oxle::cpu::TimeCeiling));
  emu__setCycles(cpu, oxle::cpu::TimeCeiling - 2);
  // Two short of the ceiling plus 5 also stops at the ceiling, and the _i64 form returns that
  // saturated value.
  EXPECT_EQ(emu__incCycles_i64(cpu, 5), static_cast<uint64_t>(oxle::cpu::TimeCeiling));
  cpu->Super.NextEvent = 1234;
  EXPECT_EQ(emu__getEvent(cpu), 1234);
  cpu->Super.Flags = 2;
  cpu->Super.StickyFlags = 1;
  EXPECT_EQ(emu__getFlags(cpu), 2u);
  EXPECT_EQ(emu__getStickyFlags(cpu), 1u);
  emu__setState(cpu, oxCS_Halted);
  EXPECT_EQ(emu__getState(cpu), oxCS_Halted);
}

// Record shared with onEvent, which reads the cycle count through fired.cpu; it must be set before
// any dispatch.
struct Fired {
  int count = 0;
  cpu_t* cpu = nullptr;
  int64_t at = -1;
};
Fired fired;

// Handler for the published event. It counts each run, notes the cycle count at that moment, and
// sets the state of the event's object to idling, which the dispatch calls then return.
void onEvent(oxle_Event* e) {
  ++fired.count;
  fired.at = fired.cpu->Super.Cycles;
  static_cast<cpu_t*>(e->Object)->Super.State = oxCS_Idling;
}

TEST_F(ControlTest, EventDispatch) {
  fired = {0, cpu, -1};
  const int64_t id = oxle_eventPublish("test.event", cpu, onEvent);
  cpu->Super.Cycles = 10;
  auto* events = oxle::host::getInterfaceAs<oxle_EventIface>(obj, "EventIface");
  ASSERT_NE(events, nullptr);
  // Posting at absolute time 250 pulls NextEvent down to 250.
  events->postAbsolute(cpu, id, 250);
  ASSERT_EQ(cpu->Super.NextEvent, 250);

  // Nothing due yet.
  EXPECT_EQ(emu__dispatchCurrentEvents(cpu), oxCS_Nominal);
  EXPECT_EQ(fired.count, 0);
  EXPECT_EQ(cpu->Super.NextEvent, 250);

  // Time jumps to the event, which runs and idles the processor.
  EXPECT_EQ(emu__dispatchNextEvents(cpu), oxCS_Idling);
  EXPECT_EQ(fired.count, 1);
  EXPECT_EQ(fired.at, 250);
  EXPECT_EQ(cpu->Super.Cycles, 250);
  EXPECT_EQ(cpu->Super.NextEvent, oxle::cpu::TimeCeiling);  // nothing posted

  // With nothing posted the cycle count stays.
  EXPECT_EQ(emu__dispatchNextEvents(cpu), oxCS_Idling);
  // The idling answer comes from the state the first run left, not from a new run, so the count
  // stays 1.
  EXPECT_EQ(cpu->Super.Cycles, 250);
  EXPECT_EQ(fired.count, 1);

  // An event already overdue runs without moving time back.
  events->postAbsolute(cpu, id, 300);
  // The event at 300 is already behind 400 cycles, so dispatch runs it but leaves Cycles at 400
  // instead of moving it back to 300.
  cpu->Super.Cycles = 400;
  emu__dispatchNextEvents(cpu);
  EXPECT_EQ(cpu->Super.Cycles, 400);
  EXPECT_EQ(fired.count, 2);
  oxle_eventDeschedule(id);
}

TEST_F(ControlTest, EnterIdleMode) {
  cpu->Super.Cycles = 77;
  cpu->Super.Steps = 5;
  // Re-entry code 0 arrives through setjmp as 1.
  EXPECT_EQ(jumpCode(cpu, [&] { emu__enterIdleMode(cpu); }), 1);
  EXPECT_EQ(cpu->Super.State, oxCS_Idling);
  // NextEvent is set to the current cycle count, 77.
  EXPECT_EQ(cpu->Super.NextEvent, 77);
  EXPECT_EQ(cpu->Super.Steps, 5);
  EXPECT_EQ(cpu->Super.Cycles, 77);
}

TEST_F(ControlTest, LongjmpPassesItsCode) {
  // emu__longjmp hands each code through unchanged. switchISA jumps with 9, the code that every
  // T-changing row of the PC-write table expects.
  for (int code : {2, 3, 5, 8, 11, 12}) EXPECT_EQ(jumpCode(cpu, [&] { emu__longjmp(&cpu->Super.jmpbuf, code); }), code);
  EXPECT_EQ(jumpCode(cpu, [&] { emu__switchISA(cpu); }), 9);
}

TEST_F(ControlTest, Panic) {
  // The panic logs a single error with fixed text and returns here; no fatal stop is raised.
  emu__panic(cpu);
  ASSERT_EQ(logs(LogLevel::Error).size(), 1u);
  EXPECT_EQ(logs(LogLevel::Error)[0], "panic!");
}

TEST_F(ControlTest, FloatingPointWords) {
  // FPRegs holds 32-bit words, and 64-bit register n is word 2n (low half) plus word 2n+1 (high
  // half), so register 1 is words 2 and 3.
  emu__setFpuReg_i64(cpu, 1, 0x1122334455667788ull);
  EXPECT_EQ(cpu->FPRegs[2], 0x55667788u);
  EXPECT_EQ(cpu->FPRegs[3], 0x11223344u);
  EXPECT_EQ(emu__getFpuReg_i64(cpu, 1), 0x1122334455667788ull);
  EXPECT_EQ(emu__getFpuReg_i32(cpu, 2), 0x55667788u);
  // Word 63 is the high half of 64-bit register 31.
  emu__setFpuReg_i32(cpu, 63, 0xCAFE);
  EXPECT_EQ(cpu->FPRegs[63], 0xCAFEu);
  EXPECT_EQ(emu__getFpuReg_i64(cpu, 31) >> 32, 0xCAFEu);

  // Vector writes fill four words upward from the given index. 16-bit and 8-bit lanes pack with
  // the first lane most significant, so lanes 0x1111 and 0x2222 make 0x11112222, and bytes 1 to 4
  // make 0x01020304.
  emu__setFpuReg_vu32(cpu, 4, vu32_t{1, 2, 3, 4});
  EXPECT_EQ(cpu->FPRegs[4], 1u);
  EXPECT_EQ(cpu->FPRegs[7], 4u);
  emu__setFpuReg_vu16(cpu, 8, vu16_t{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888});
  EXPECT_EQ(cpu->FPRegs[8], 0x11112222u);
  EXPECT_EQ(cpu->FPRegs[11], 0x77778888u);
  emu__setFpuReg_vu8(cpu, 60, vu8_t{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  EXPECT_EQ(cpu->FPRegs[60], 0x01020304u);
  EXPECT_EQ(cpu->FPRegs[63], 0x0D0E0F10u);
}

TEST_F(ControlTest, FloatingPointWordsOutOfRange) {
  // Word indices run 0 to 63 and 64-bit indices 0 to 31, and a 128-bit write at 61 would need
  // words 61 to 64. Indices near 0xFFFFFFFF are refused rather than wrapping into range. Each of
  // the eight calls logs one error, reads answer 0 and nothing is stored.
  armv7_t before;
  std::memcpy(&before, cpu, sizeof before);
  EXPECT_EQ(emu__getFpuReg_i32(cpu, 64), 0u);
  EXPECT_EQ(emu__getFpuReg_i64(cpu, 32), 0u);
  emu__setFpuReg_i32(cpu, 64, 1);
  emu__setFpuReg_i32(cpu, 0xFFFFFFFF, 1);
  emu__setFpuReg_i64(cpu, 32, 1);
  emu__setFpuReg_vu32(cpu, 61, vu32_t{1, 1, 1, 1});
  emu__setFpuReg_vu16(cpu, 0xFFFFFFFE, vu16_t{1, 1, 1, 1, 1, 1, 1, 1});
  emu__setFpuReg_vu8(cpu, 64, vu8_t{});
  EXPECT_EQ(std::memcmp(&before, cpu, sizeof before), 0);
  EXPECT_EQ(logs(LogLevel::Error).size(), 8u);
}

TEST_F(ControlTest, TraceMessages) {
  // Fixed state lets the expected texts spell out cycles, steps, CPSR and PC exactly.
  cpu->Super.Cycles = 5;
  cpu->Super.Steps = 3;
  cpu->Cpsr = 0x1D3;
  cpu->GPRs[15] = 0x1000;
  emu__tracePoint(nullptr, "no cpu");
  emu__tracePoint(cpu, "here");
  emu__tracePoint_id(nullptr, 0, 0xE7F000F0);
  emu__tracePoint_id(cpu, 7, 0xABCD);
  emu__traceInstrEntry(cpu, "adc", 0x2000, 0xE0A00001);
  const auto& recs = oxle::host::logRecords();
  // Each call gives one debug record, tagged with the cpu or with null when none was passed.
  // Without a cpu the text has no state suffix.
  ASSERT_EQ(recs.size(), 5u);
  const struct {
    const void* source;
    const char* text;
  } expected[] = {
      {nullptr, "trace: no cpu"},
      {cpu, "trace: here (cycles = 5, steps = 3, cpsr = 000001d3, state = 0, %pc = 00001000)"},
      {nullptr, "trace: 0 e7f000f0"},
      {cpu, "trace: 7 : 0000abcd (cycles = 5, steps = 3, %psr = 000001d3, state = 0, %pc = 00001000)"},
      {cpu, "instr entry: adc @ 00002000 = e0a00001"},
  };
  for (size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i].level, LogLevel::Debug) << i;
    EXPECT_EQ(recs[i].source, expected[i].source) << i;
    EXPECT_EQ(recs[i].text, expected[i].text) << i;
  }
}

TEST_F(ControlTest, InstructionEntryLogsTheDisassembly) {
  cpu->GPRs[15] = 0x8000;
  // The expected text is built from the disassembler's own output, so the check does not depend on
  // its wording. The buffer is released with std::free, and a null answer counts as empty.
  char* text = oxle_disassemble(cpu, 0xE1A00000);
  const std::string dis = text ? text : "";
  std::free(text);
  // One info record holds the PC and the instruction word in hex, followed by the disassembly in
  // quotes.
  emu__logInstructionEntry(cpu, 0xE1A00000);
  ASSERT_EQ(logs(LogLevel::Info).size(), 1u);
  EXPECT_EQ(logs(LogLevel::Info)[0], "enter: @ 00008000 : inst e1a00000 = '" + dis + "'");
}

TEST_F(ControlTest, EmptyHooksChangeNothing) {
  // Each hook must leave the whole object unchanged byte for byte and log nothing.
  armv7_t before;
  std::memcpy(&before, cpu, sizeof before);
  emu__incInstClassCounter(cpu, 3);
  emu__setFpuRoundingMode(2);
  emu__branching_annullDelaySlot();
  emu__branching_displacement(4);
  EXPECT_EQ(std::memcmp(&before, cpu, sizeof before), 0);
  EXPECT_TRUE(oxle::host::logRecords().empty());
}

}  // namespace
}  // namespace rttest
