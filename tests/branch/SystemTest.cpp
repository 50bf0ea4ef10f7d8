// Hints, barriers and preloads, the exception-generating instructions, SRS, RFE and
// ERET, the coprocessor transfers, and the system forms that are not implemented.
#include "dp/DpSupport.h"

namespace dptest {
namespace {

// Adds two helpers to the fixture. tookUndefined() recognises the undefined-instruction exception
// by the PC sitting on vector 0x4 with the mode field equal to Und. sp(mode) reads a mode's banked
// r13 without switching to that mode.
class System : public DpFixture {
 protected:
  bool tookUndefined() const { return pc() == 0x4 && (cpu->Cpsr & 0x1F) == ModeUnd; }
  uint32_t sp(uint32_t mode) { return emu__arm_getRegInMode(cpu, 13, mode); }
};

// ---------------------------------------------------------------- hints

TEST_F(System, HintsAndBarriersChangeNothing) {
  // The thumb32 flag selects placeT32 or placeA32. Either way each entry is one 4-byte
  // instruction, so every case expects PC + 4.
  const struct {
    const char* name;
    uint32_t word;
    bool thumb32;
  } table[] = {
      {"nop (never condition pass)", 0x0320F000, false}, {"yield", 0xE320F001, false}, {"wfe", 0xE320F002, false},
      {"wfi", 0xE320F003, false},  {"sev", 0xE320F004, false},     {"dmb sy", 0xF57FF05F, false},
      {"dsb sy", 0xF57FF04F, false}, {"isb sy", 0xF57FF06F, false}, {"bkpt #0x1234", 0xE1212374, false},
      {"pld [r0, #8]", t32(0xF890, 0xF008), true},      {"pld [r0, #-8]", t32(0xF810, 0xFC08), true},
      {"pld [r0, r1]", t32(0xF810, 0xF001), true},      {"pldw [r0, #8]", t32(0xF8B0, 0xF008), true},
      {"pldw [r0, #-8]", t32(0xF830, 0xFC08), true},    {"pldw [r0, r1]", t32(0xF830, 0xF001), true},
      {"pli [r0, #8]", t32(0xF990, 0xF008), true},      {"pli [r0, #-8]", t32(0xF910, 0xFC08), true},
      {"pli [r0, r1]", t32(0xF910, 0xF001), true},      {"pli [pc, #8]", t32(0xF99F, 0xF008), true},
      {"pli [pc, #-8]", t32(0xF91F, 0xF008), true},
  };
  for (auto& t : table) {
    SCOPED_TRACE(t.name);
    if (t.thumb32)
      placeT32(t.word);
    else
      placeA32(t.word);
    // Thumb forms run in an IT block whose condition fails: they advance all the same.
    if (t.thumb32) setCpsr(cpsr() | itBits(0x0C));  // EQ, two more
    // r0 and r1 give the preload forms a base and an index. The memory-call scan below then checks
    // that those addresses were never read or written, only fetched from.
    reg(0) = 0x9000;
    reg(1) = 4;
    setFlags(0);
    // Captured after placement and after the flags are cleared, so the expected CPSR only has to
    // account for the IT byte.
    const uint32_t before = cpsr();
    // Only memory calls recorded past this count belong to the stepped instruction.
    const size_t calls = mem.calls.size();
    step();
    EXPECT_EQ(pc(), CodeAt + 4);
    // In A32 the CPSR is untouched. In Thumb the IT bits 0x0C (EQ, two more) fail on Z clear and
    // still advance: bits 4:0 shift left, 01100 becomes 11000, giving 0x18.
    EXPECT_EQ(cpsr(), t.thumb32 ? (before & ~itBits(0xFF)) | itBits(0x18) : before);
    for (size_t i = calls; i < mem.calls.size(); ++i)
      EXPECT_EQ(mem.calls[i].op, looptest::FakeMemory::Fetch) << "no data access";
  }
  // None of these forms logs at Info level, BKPT included, unlike DBG below.
  EXPECT_EQ(logs(LogLevel::Info), 0u);
}

TEST_F(System, DbgLogsItsOption) {
  placeA32(0xE320F0F5);  // dbg #5
  step();
  EXPECT_TRUE(logged(LogLevel::Info, "debug hint @ 0x00008008 option = 5"));
  oxle::host::clearLogs();
  // With the flags cleared the EQ condition fails, so the hint is skipped and nothing is logged.
  placeA32(0x0320F0F5);  // dbgeq #5, condition fails
  setFlags(0);
  step();
  EXPECT_EQ(logs(LogLevel::Info), 0u);
}

TEST_F(System, SixteenBitNopAdvancesTheItStateWhateverItsCondition) {
  // 0xBF00 under IT state 0x0C fails its EQ condition on Z clear. The IT state still advances to
  // 0x18, and the PC moves by 2.
  placeT16(0xBF00);
  setCpsr(cpsr() | itBits(0x0C));
  setFlags(0);
  step();
  EXPECT_EQ(pc(), CodeAt + 2);
  EXPECT_EQ(itOf(cpsr()), 0x18u);
}

// The 16-bit WFI idles until an interrupt; the handler returns after the WFI.
TEST_F(System, WfiIdlesUntilAnInterrupt) {
  placeT16(0xBF30);
  // Unmasks IRQs by clearing I, and sets T so the 16-bit WFI runs in Thumb state.
  setCpsr((cpsr() & ~CpsrI) | CpsrT);
  auto* ctrl = oxle::host::getInterfaceAs<oxle_IrqCtrlIface>(cpu, "IrqIface");
  const int64_t s0 = steps(), c0 = cycles();
  // The interrupt is raised 100 cycles after the start, so the idle time shows up directly as the
  // cycle count checked below.
  postAt(c0 + 100, [&] { ctrl->raiseInterrupt(cpu, 0); });
  step(1);
  EXPECT_EQ(mode(), static_cast<uint32_t>(ModeIrq));
  // The IRQ link is the return address + 4, so subtracting 4 must land just after the 2-byte WFI.
  EXPECT_EQ(lr(ModeIrq) - 4, CodeAt + 2);
  EXPECT_EQ(spsr(ModeIrq) & CpsrT, CpsrT);
  EXPECT_EQ(pc(), 0x18u);
  EXPECT_EQ(steps() - s0, 1) << "no step for the WFI, one per idle pass, none for the interrupt";
  EXPECT_EQ(cycles() - c0, 100);
  // With a failing IT condition the WFI is passed over.
  placeT16(0xBF30);
  // IT bits 0x08 mean EQ, last instruction. With Z clear the WFI fails, so the CPU must stay
  // Nominal instead of idling.
  setCpsr(0x1D3 | CpsrT | itBits(0x08 | 0x00));  // EQ, last
  setFlags(0);
  step();
  EXPECT_EQ(pc(), CodeAt + 2);
  EXPECT_EQ(cpu->Super.State, oxCS_Nominal);
}

// ---------------------------------------------------------------- exception generating

TEST_F(System, ExceptionGeneratingInstructions) {
  const struct {
    const char* name;
    uint32_t word;
    // kind selects placeA32, placeT16 (word truncated to a halfword) or placeT32.
    int kind;  // 0 A32, 1 16-bit Thumb, 2 32-bit Thumb
    uint32_t mode;
    // A vector of 0 means no exception is expected: the instruction just advances, and link is
    // unused.
    uint32_t vector;  // 0: no exception
    uint32_t link;    // r14 of the exception mode
  } table[] = {
      {"svc", 0xEF000001, 0, ModeUsr, 0x08, CodeAt + 4},
      {"svc (thumb)", 0xDF01, 1, ModeUsr, 0x08, CodeAt + 2},
      {"udf", 0xE7F000F0, 0, ModeSvc, 0x04, CodeAt + 4},
      {"undefined word, failing condition", 0x07F000F0, 0, ModeSvc, 0x04, CodeAt + 4},
      {"udf (thumb)", 0xDE01, 1, ModeSvc, 0x04, CodeAt + 2},
      {"udf.w", t32(0xF7F0, 0xA000), 2, ModeSvc, 0x04, CodeAt + 2},
      {"smc", t32(0xF7F0, 0x8000), 2, ModeSvc, 0x04, CodeAt + 2},
      {"hvc outside Hyp mode", 0xE1400070, 0, ModeSvc, 0x04, CodeAt + 4},
      {"hvc, failing condition", 0x01400070, 0, ModeSvc, 0x04, CodeAt + 4},
      {"hvc (thumb) outside Hyp mode", t32(0xF7E0, 0x8000), 2, ModeSvc, 0x04, CodeAt + 2},
      {"hvc in Hyp mode", 0xE1400070, 0, ModeHyp, 0, 0},
      {"pld (A32 preloads are undefined)", 0xF5D0F000, 0, ModeSvc, 0x04, CodeAt + 4},
  };
  for (auto& t : table) {
    SCOPED_TRACE(t.name);
    // CPSR is reset to 0x1D3 before placing, and only afterwards is the mode field replaced with
    // the case's mode. Clearing the flags makes every conditional form fail its condition.
    setCpsr(0x1D3);
    if (t.kind == 0) placeA32(t.word);
    if (t.kind == 1) placeT16(static_cast<uint16_t>(t.word));
    if (t.kind == 2) placeT32(t.word);
    setCpsr((cpsr() & ~0x1Fu) | t.mode);
    setFlags(0);
    const int64_t s0 = steps(), c0 = cycles();
    step();
    EXPECT_EQ(steps() - s0, 1);
    // Only HVC in Hyp mode takes this path: it advances by 4 in one cycle and keeps the mode.
    if (!t.vector) {
      EXPECT_EQ(pc(), CodeAt + 4);
      EXPECT_EQ(mode(), t.mode);
      EXPECT_EQ(cycles() - c0, 1);
      continue;
    }
    EXPECT_EQ(pc(), t.vector);
    // Vector 0x08 is the supervisor call, which enters Svc. Every other vector in the table is
    // 0x04, which enters Und. Each exception costs one step and four cycles.
    EXPECT_EQ(mode(), t.vector == 8 ? static_cast<uint32_t>(ModeSvc) : static_cast<uint32_t>(ModeUnd));
    EXPECT_EQ(reg(14), t.link);
    EXPECT_EQ(cycles() - c0, 4);
  }
}

TEST_F(System, ThumbHvcInHypModeLogs) {
  // Unlike the A32 form in the table, the Thumb HVC in Hyp mode only logs and advances by 4.
  placeT32(t32(0xF7E0, 0x8000));
  setCpsr((cpsr() & ~0x1Fu) | ModeHyp);
  step();
  EXPECT_EQ(pc(), CodeAt + 4);
  EXPECT_TRUE(logged(LogLevel::Error, "unpredictable: hce == 0 && hvc"));
}

TEST_F(System, SvcInHypModeStops) {
  // SVC is expected to stop the simulation here, whereas HVC in Hyp mode does not.
  placeA32(0xEF000000);
  setCpsr((cpsr() & ~0x1Fu) | ModeHyp);
  EXPECT_EQ(fatalOf(), "hypervisor mode not yet supported");
}

// The supervisor call inside an IT block saves the IT state after itself.
TEST_F(System, SvcInsideAnItBlock) {
  place(R"(
    ittt  eq
    moveq r0, #1
    svceq #2
    moveq r0, #3
  )",
        true);
  // Z is set, so all three EQ slots pass. step(3) runs the 2-byte IT, the 2-byte MOV and the SVC
  // at CodeAt + 4, giving a link of CodeAt + 6.
  setFlags(0x4);
  step(3);
  EXPECT_EQ(pc(), 0x8u);
  EXPECT_EQ(reg(14), CodeAt + 6);
  // The saved IT state still covers the final MOVEQ. The handler itself runs with the IT state
  // clear.
  EXPECT_EQ(itOf(spsr(ModeSvc)), 0x08u) << "one instruction left in the block";
  EXPECT_EQ(itOf(cpsr()), 0u);
  // A failing condition skips it and advances the IT state.
  place(R"(
    ite   ne
    svcne #2
    moveq r0, #3
  )",
        true);
  // With Z set, SVCNE fails and MOVEQ runs. The three 2-byte instructions leave the PC at CodeAt +
  // 6 with r0 = 3.
  setFlags(0x4);
  step(3);
  EXPECT_EQ(reg(0), 3u);
  EXPECT_EQ(pc(), CodeAt + 6);
}

TEST_F(System, SixteenBitBkptIsNotImplemented) {
  placeT16(0xBE01);
  EXPECT_EQ(fatalOf(), "bkpt16 not implemented");
}

// ---------------------------------------------------------------- SRS, RFE, ERET

// An IRQ handler saves its return state on the Supervisor stack and returns with RFE.
TEST_F(System, SrsdbThenRfeiaRoundTrip) {
  for (bool thumbSrs : {false, true}) {
    SCOPED_TRACE(thumbSrs ? "thumb srsdb" : "a32 srsdb");
    setCpsr(0x1D3);
    emu__arm_setRegInMode(cpu, 13, ModeSvc, 0x20000);
    // In the Thumb variant, SRSDB.W occupies CodeAt..+3 and BX PC at CodeAt + 4 jumps to CodeAt +
    // 8 in A32, skipping the 2-byte NOP. That makes four steps (SRS, BX, CPS, RFE) against three
    // for A32.
    const Snippet& s = thumbSrs ? place("srsdb sp!, #0x13\nbx pc\nnop\n.arm\ncps #0x13\nrfeia sp!", true)
                                : place("srsdb sp!, #0x13\ncps #0x13\nrfeia sp!", false);
    (void)s;
    // The mode is switched to IRQ only after placement. The SRS then stores IRQ's LR and SPSR on
    // the Svc stack.
    setCpsr((cpsr() & ~0x1Fu) | ModeIrq);
    reg(14) = 0x9003;                                 // return address
    emu__arm_setSpsr(cpu, ModeIrq, 0x80000030);       // User, Thumb, N
    // SRSDB! stores LR at sp − 8 and SPSR at sp − 4 and lowers SP by 8. RFEIA! reads them back and
    // raises SP by 8 again. The restored T bit clears bit 0 of 0x9003, giving 0x9002.
    step(thumbSrs ? 4 : 3);
    EXPECT_EQ(mem.peek32(0x20000 - 8), 0x9003u);
    EXPECT_EQ(mem.peek32(0x20000 - 4), 0x80000030u);
    EXPECT_EQ(pc(), 0x9002u);
    EXPECT_EQ(cpsr(), 0x80000030u);
    EXPECT_EQ(sp(ModeSvc), 0x20000u);
  }
}

TEST_F(System, SrsAddressingModes) {
  // first is where the LR word lands, and the SPSR goes at first + 4. IA uses sp, IB sp + 4, DA sp
  // − 4 and DB sp − 8. Writeback adds 8 for IA/IB and subtracts 8 for DA/DB, for example SRSDA!
  // ends with SP at 0x1FFF8.
  const struct {
    const char* src;
    uint32_t first;  // address of the LR word
    uint32_t spAfter;
  } table[] = {
      {"srsia sp, #0x13", 0x20000, 0x20000},  {"srsib sp, #0x13", 0x20004, 0x20000},
      {"srsda sp, #0x13", 0x1FFFC, 0x20000},  {"srsdb sp, #0x13", 0x1FFF8, 0x20000},
      {"srsia sp!, #0x13", 0x20000, 0x20008}, {"srsib sp!, #0x13", 0x20004, 0x20008},
      {"srsda sp!, #0x13", 0x1FFFC, 0x1FFF8}, {"srsdb sp!, #0x13", 0x1FFF8, 0x1FFF8},
  };
  for (auto& t : table) {
    SCOPED_TRACE(t.src);
    setCpsr(0x1D3);
    place(t.src, false);
    setCpsr(0x1D2);  // IRQ
    emu__arm_setRegInMode(cpu, 13, ModeSvc, 0x20000);
    reg(14) = 0x1234;
    emu__arm_setSpsr(cpu, ModeIrq, 0x5678);
    step();
    EXPECT_EQ(mem.peek32(t.first), 0x1234u);
    EXPECT_EQ(mem.peek32(t.first + 4), 0x5678u);
    EXPECT_EQ(sp(ModeSvc), t.spAfter);
    EXPECT_EQ(pc(), CodeAt + 4);
  }
}

TEST_F(System, SrsRefusalsAndMessages) {
  // undefined expects the exception. stores expects the LR slot to have been written. error is the
  // single Error message expected, or nullptr for none.
  const struct {
    const char* name;
    uint32_t word;
    bool thumb;
    uint32_t mode;
    bool undefined;
    bool stores;
    const char* error;
  } table[] = {
      {"a32 from User", 0xF96D0513, false, ModeUsr, true, false, nullptr},
      {"a32 from System", 0xF96D0513, false, ModeSys, true, false, nullptr},
      {"a32 from Hyp", 0xF96D0513, false, ModeHyp, true, false, nullptr},
      {"a32 to Hyp", 0xF96D051A, false, ModeIrq, true, false, nullptr},
      {"a32 to Monitor", 0xF96D0516, false, ModeIrq, true, false, nullptr},
      {"thumb from Hyp", t32(0xE82D, 0xC013), true, ModeHyp, true, false, "srs executed in hypervisor mode"},
      {"thumb from User", t32(0xE82D, 0xC013), true, ModeUsr, false, false,
       "srs unpredictable when executed in user/system mode"},
      {"thumb from System", t32(0xE82D, 0xC013), true, ModeSys, false, false,
       "srs unpredictable when executed in user/system mode"},
      {"thumb to Hyp", t32(0xE82D, 0xC01A), true, ModeIrq, false, false,
       "srs unpredictable when attempting to store hyp return state"},
      {"thumb to Monitor", t32(0xE82D, 0xC016), true, ModeIrq, false, true,
       "srs unpredictable with mode monitor in non secure state or fiq with nascr.rfr = 1"},
  };
  for (auto& t : table) {
    SCOPED_TRACE(t.name);
    oxle::host::clearLogs();
    setCpsr(0x1D3);
    if (t.thumb)
      placeT32(t.word);
    else
      placeA32(t.word);
    setCpsr((cpsr() & ~0x1Fu) | t.mode);
    // Gives Svc, Hyp and mode 0x16 the same stack, so any target mode that does store writes to
    // 0x20000 − 8.
    for (uint32_t m : {ModeSvc, ModeHyp, 0x16u}) emu__arm_setRegInMode(cpu, 13, m, 0x20000);
    // Clearing the slot lets a non-zero word after the step prove a store, since LR is 0x1234.
    mem.poke32(0x20000 - 8, 0);
    reg(14) = 0x1234;
    step();
    EXPECT_EQ(tookUndefined(), t.undefined);
    if (!t.undefined) {
      EXPECT_EQ(pc(), CodeAt + 4);
    }
    EXPECT_EQ(mem.peek32(0x20000 - 8) != 0, t.stores);
    EXPECT_EQ(logs(LogLevel::Error), t.error ? 1u : 0u);
    if (t.error) {
      EXPECT_TRUE(logged(LogLevel::Error, t.error));
    }
  }
}

TEST_F(System, MisalignedSrsAndRfeStop) {
  placeA32(0xF96D0513);  // srsdb sp!, #0x13
  // A Svc stack of 0x20002 is not word-aligned, so the SRSDB store must stop the simulation.
  emu__arm_setRegInMode(cpu, 13, ModeSvc, 0x20002);
  EXPECT_EQ(fatalOf(), "missaligned word write");
  placeA32(0xF8900A00);  // rfeia r0
  reg(0) = 0x20001;
  EXPECT_EQ(fatalOf(), "missaligned word read");
}

TEST_F(System, RfeRules) {
  // To Thumb state; the base register written back.
  placeA32(0xF8B00A00);  // rfeia r0!
  reg(0) = 0x20000;
  // RFEIA reads the PC from [r0] and the CPSR from [r0 + 4]. 0x30 is User mode with T set, so
  // 0x9003 loses bit 0 and becomes 0x9002.
  mem.poke32(0x20000, 0x9003);
  mem.poke32(0x20004, 0x00000030);
  step();
  EXPECT_EQ(pc(), 0x9002u);
  EXPECT_EQ(cpsr(), 0x30u);
  // The CPU is now in User mode, so r0 is read through the User bank. Writeback adds 8 to the
  // base.
  EXPECT_EQ(emu__arm_getRegInMode(cpu, 0, ModeUsr), 0x20008u);
  // Decrement before.
  setCpsr(0x1D3);
  placeA32(0xF9300A00);  // rfedb r0!
  // RFEDB! from 0x20008 reads 0x20000 (still 0x9003) and 0x20004. That CPSR, 0x1D3, selects A32,
  // so bits 1:0 are cleared to give 0x9000, and r0 drops back to 0x20000.
  reg(0) = 0x20008;
  mem.poke32(0x20004, 0x1D3);
  step();
  EXPECT_EQ(pc(), 0x9000u);
  EXPECT_EQ(cpsr(), 0x1D3u);
  EXPECT_EQ(reg(0), 0x20000u);
  // User mode: logged and undefined; Hyp mode: undefined.
  placeA32(0xF8900A00);
  setCpsr(0x10);
  step();
  EXPECT_TRUE(tookUndefined());
  EXPECT_TRUE(logged(LogLevel::Error, "rfe, current mode is user"));
  placeA32(0xF8900A00);
  // 0x1DA is Hyp mode, where RFE is also undefined but no message is asserted.
  setCpsr(0x1DA);
  step();
  EXPECT_TRUE(tookUndefined());
  // Jazelle state stops the simulation.
  placeA32(0xF8900A00);
  setCpsr(0x1D3);
  reg(0) = 0x20000;
  // Bit 24 (J) set in the loaded CPSR must stop the simulation.
  mem.poke32(0x20004, 0x01000013);
  EXPECT_EQ(fatalOf(), "only arm and thumb modes are supported");
}

TEST_F(System, EretRules) {
  // Supervisor mode with an SPSR selecting Thumb.
  placeA32(0xE160006E);  // eret
  // In Svc, ERET returns to LR with the CPSR taken from SPSR_svc. T set in 0x30 clears bit 0 of
  // 0x9003.
  emu__arm_setSpsr(cpu, ModeSvc, 0x00000030);
  reg(14) = 0x9003;
  step();
  EXPECT_EQ(pc(), 0x9002u);
  EXPECT_EQ(cpsr(), 0x30u);
  // Hyp mode returns to ELR_hyp.
  placeA32(0xE160006E);
  setCpsr(0x1DA);
  emu__arm_setSpsr(cpu, ModeHyp, 0x1D3);
  // In Hyp mode the return address comes from ELR_hyp instead of LR, and SPSR_hyp 0x1D3 returns to
  // Svc.
  emu__arm_setELR_hyp(cpu, 0x9008);
  step();
  EXPECT_EQ(pc(), 0x9008u);
  EXPECT_EQ(mode(), static_cast<uint32_t>(ModeSvc));
  // User and System mode: logged, then nothing.
  for (uint32_t m : {ModeUsr, ModeSys}) {
    oxle::host::clearLogs();
    placeA32(0xE160006E);
    setCpsr(0xC0 | m);
    step();
    EXPECT_EQ(pc(), CodeAt + 4);
    EXPECT_EQ(cpsr(), 0xC0 | m);
    EXPECT_TRUE(logged(LogLevel::Error, "unpredictable: ERET executed in usr, sys or thumbee states"));
  }
  // Jazelle state stops the simulation.
  placeA32(0xE160006E);
  setCpsr(0x1D3);
  emu__arm_setSpsr(cpu, ModeSvc, 0x01000013);
  EXPECT_EQ(fatalOf(), "only arm and thumb modes are supported");
}

// The Thumb ERET keeps the IT state that it restores.
TEST_F(System, ThumbEretKeepsTheRestoredItState) {
  placeT32(t32(0xF3DE, 0x8F00));  // eret (subs pc, lr, #0)
  // The IT bits carried in SPSR_svc come back unchanged after the return, not advanced.
  emu__arm_setSpsr(cpu, ModeSvc, 0x00000030 | itBits(0x0C));
  reg(14) = 0x9001;
  step();
  EXPECT_EQ(pc(), 0x9000u);
  EXPECT_EQ(itOf(cpsr()), 0x0Cu);
  EXPECT_TRUE(thumbState());
  // In User mode: logged, the IT state advances.
  placeT32(t32(0xF3DE, 0x8F00));
  // IT bits 0xE8 mean AL, last instruction, so stepping past the refused ERET clears the IT state.
  setCpsr(0x10 | CpsrT | itBits(0xE8));  // AL, last
  step();
  EXPECT_EQ(pc(), CodeAt + 4);
  EXPECT_EQ(itOf(cpsr()), 0u);
  EXPECT_TRUE(logged(LogLevel::Error, "unpredictable: ERET executed in usr, sys or thumbee states"));
}

// ---------------------------------------------------------------- coprocessors

// A coprocessor that accepts everything and records the transfers.
struct TestCoproc {
  // send appends (value, instruction) pairs, accepts counts its calls in asked, and get always
  // returns value.
  std::vector<std::pair<uint32_t, uint32_t>> sent;  // value, instruction
  int asked = 0;
  uint32_t value = 0xA0000005;
  static TestCoproc* self(void* o) { return static_cast<TestCoproc*>(o); }
  // Accepts every request, whatever the instruction or the second argument.
  static uint8_t accepts(void* o, uint32_t, uint32_t) {
    ++self(o)->asked;
    return 1;
  }
  static uint32_t get(void* o, uint32_t, uint32_t) { return self(o)->value; }
  static void send(void* o, uint32_t v, uint32_t, uint32_t instr) { self(o)->sent.emplace_back(v, instr); }
  // The initialiser is positional, so its order must follow the member order of
  // oxle_ARMCoProcessorIface. The null slots are callbacks this coprocessor does not provide.
  static constexpr oxle_ARMCoProcessorIface Iface = {accepts, get, nullptr, send, nullptr};
};

TEST_F(System, TransfersThroughASlotWithCpacr) {
  TestCoproc cp3;
  cpu->CP[3] = {&cp3, &TestCoproc::Iface};
  const uint32_t mcr = 0xEE010310;  // mcr p3, 0, r0, c1, c0, 0
  const uint32_t mrc = 0xEE110310;  // mrc p3, 0, r0, c1, c0, 0
  const struct {
    uint32_t cpacr, mode;
    bool accepted;
  } table[] = {
      {0, ModeSvc, false}, {1, ModeSvc, true}, {2, ModeSvc, false}, {3, ModeSvc, true},
      {0, ModeUsr, false}, {1, ModeUsr, false}, {2, ModeUsr, false}, {3, ModeUsr, true},
  };
  for (auto& t : table) {
    for (bool read : {false, true}) {
      SCOPED_TRACE("cpacr " + std::to_string(t.cpacr) + " mode " + std::to_string(t.mode) + (read ? " mrc" : " mcr"));
      oxle::host::clearLogs();
      cp3.sent.clear();
      setCpsr(0x1D3);
      placeA32(read ? mrc : mcr);
      setCpsr((cpsr() & ~0x1Fu) | t.mode);
      // Written after the mode is set and before the step, so each case starts from its own access
      // field.
      cpu->CPACR = t.cpacr << 6;
      reg(0) = 0x1234;
      step();
      if (!t.accepted) {
        EXPECT_TRUE(tookUndefined());
        EXPECT_EQ(logged(LogLevel::Error, "panic!"), read) << "only MRC logs a refusal";
        EXPECT_TRUE(cp3.sent.empty());
        continue;
      }
      EXPECT_EQ(pc(), CodeAt + 4);
      if (read) {
        EXPECT_EQ(reg(0), cp3.value);
      } else {
        ASSERT_EQ(cp3.sent.size(), 1u);
        EXPECT_EQ(cp3.sent[0], std::make_pair(0x1234u, mcr));
      }
    }
  }
  // MRC to r15 sets the flags; MCR of r15 sends PC + 8.
  cpu->CPACR = 3u << 6;
  // MRC with Rt = r15 copies bits 31:28 of 0xA0000005 into the flags, giving 0xA (N and C), and
  // does not branch.
  placeA32(0xEE11F310);
  setFlags(0);
  step();
  EXPECT_EQ(flags(), 0xAu);
  EXPECT_EQ(pc(), CodeAt + 4);
  cp3.sent.clear();
  // Reading r15 in A32 yields the instruction address + 8, which is what the coprocessor receives.
  placeA32(0xEE01F310);
  step();
  ASSERT_EQ(cp3.sent.size(), 1u);
  EXPECT_EQ(cp3.sent[0].first, CodeAt + 8);
  // An empty slot refuses.
  placeA32(0xEE010410);  // mcr p4
  // cp4's access field (bits 9:8) grants full access, so the refusal comes from the empty slot
  // alone.
  cpu->CPACR = 3u << 8;
  step();
  EXPECT_TRUE(tookUndefined());
}

TEST_F(System, UnconditionalTransfersAndCdp) {
  TestCoproc cp3;
  cpu->CP[3] = {&cp3, &TestCoproc::Iface};
  cpu->CPACR = 3u << 6;
  placeA32(0xFE010310);  // mcr2 p3
  reg(0) = 7;
  step();
  ASSERT_EQ(cp3.sent.size(), 1u);
  EXPECT_EQ(cp3.sent[0].first, 7u);
  placeA32(0xFE110310);  // mrc2 p3
  step();
  EXPECT_EQ(reg(0), cp3.value);
  // Refused: "panic!", then the undefined-instruction exception.
  for (uint32_t word : {0xFE010F10u, 0xFE110F10u}) {  // mcr2 p15, mrc2 p15
    SCOPED_TRACE(word);
    oxle::host::clearLogs();
    setCpsr(0x1D3);
    placeA32(word);
    step();
    EXPECT_TRUE(tookUndefined());
    EXPECT_TRUE(logged(LogLevel::Error, "panic!"));
  }
  // CDP stops when its condition passes.
  placeA32(0x0E000300);  // cdpeq p3
  // With the flags cleared, CDPEQ fails its condition and is passed over. The AL and 0xF-condition
  // forms stop the simulation.
  setFlags(0);
  step();
  EXPECT_EQ(pc(), CodeAt + 4);
  placeA32(0xEE000300);
  EXPECT_EQ(fatalOf(), "cdp not implemented");
  placeA32(0xFE000300);
  EXPECT_EQ(fatalOf(), "cdp not implemented");
}

// ---------------------------------------------------------------- not implemented

TEST_F(System, ThumbSystemFormsThatAreNotImplemented) {
  const struct {
    uint32_t word;
    bool wide;
    const char* text;
  } table[] = {
      {t32(0xF3AF, 0x8000), true, "cps_t2 not implemented"},  // nop.w
      {t32(0xF3BF, 0x8F4F), true, "cps_t2 not implemented"},  // dsb sy
      {t32(0xF3AF, 0x8003), true, "cps_t2 not implemented"},  // wfi.w
      {0xB672, false, "instr__cps_t1 not implemented (b672)"},
      {0xBF10, false, "instr__yield16 not implemented (bf10)"},
      {0xBF20, false, "instr__wfe16 not implemented (bf20)"},
      {0xBF40, false, "instr__sev16 not implemented (bf40)"},
      {t32(0xF3EF, 0x8000), true, "instr__mrsapp32_thumb not implemented (8000f3ef)"},
      {t32(0xF380, 0x8800), true, "instr__msrregapp32_thumb not implemented (8800f380)"},
      {t32(0xE990, 0xC000), true, "instr__rfe_t2 not implemented (c000e990)"},
      {t32(0xF3DE, 0x8F04), true, "instr__subs_pc_lr_t1 not implemented (8f04f3de)"},
  };
  // The 32-bit texts print the word with the second halfword first: t32(0xF3EF, 0x8000) appears as
  // 8000f3ef.
  for (auto& t : table) {
    SCOPED_TRACE(t.text);
    if (t.wide)
      placeT32(t.word);
    else
      placeT16(static_cast<uint16_t>(t.word));
    EXPECT_EQ(fatalOf(), t.text);
  }
}

}  // namespace
}  // namespace dptest
