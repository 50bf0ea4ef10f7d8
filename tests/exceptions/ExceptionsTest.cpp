// Exception entry for every trap number, the non-local exit of a raised trap,
// interrupts taken, notifications and the system-control views.
//
// The expectations follow the exception-entry pseudocode of the ARMv7
// architecture (TakeDataAbortException, TakeSVCException, ...): link offsets,
// saved status, vector offsets and the CPSR bits each entry sets.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Target/ARM/IntrinsicsContract.h"
#include "common/TestProcessor.h"
#include "oxle-host/Host.h"

namespace {

using oxle::host::LogLevel;

using testcommon::Fatal;

constexpr uint32_t I = 1u << 7, F = 1u << 6, A = 1u << 8, T = 1u << 5, E = 1u << 9, J = 1u << 24;
// The IT state is split across CPSR bits 26:25 and 15:10, and this mask covers both fields.
constexpr uint32_t ItBits = 0x0600FC00u;

// Clears the old IT bits, then puts it[1:0] at bits 26:25 and it[7:2] at bits 15:10. For example,
// it = 0x18 leaves bits 26:25 clear and ORs in 0x18 << 8 = 0x1800, which sets bits 12 and 11.
uint32_t withIt(uint32_t cpsr, uint32_t it) { return (cpsr & ~ItBits) | ((it & 3) << 25) | ((it & 0xFC) << 8); }

// An interrupt controller that counts what the processor tells it.
struct FakeController {
  // Lines passed to ack, in call order. Tests clear this before each case.
  std::vector<uint8_t> acks;
  // CPSR seen at each acknowledgement, so a test can check that exception entry finished before
  // the controller was told.
  std::vector<uint32_t> cpsrAtAck;
  // Count of update calls. Tests reset it to 0 before the call they measure.
  int updates = 0;
  // Must point at the processor before any callback runs, since both callbacks dereference it.
  // SetUp assigns it.
  cpu_t* cpu = nullptr;
  // Snapshots taken at each update: CPSR, the chosen SPSR slot and r15.
  std::vector<uint32_t> cpsrAtUpdate, spsrAtUpdate, pcAtUpdate;
  // SPSR slot to record at each update. The default -1 makes update record 0 instead of reading
  // SPSR.
  int spsrSlot = -1;

  // Recovers the controller from the opaque context pointer that the processor passes back.
  static FakeController* self(void* o) { return static_cast<FakeController*>(o); }
  static void ack(void* o, uint8_t line) {
    self(o)->acks.push_back(line);
    self(o)->cpsrAtAck.push_back(self(o)->cpu->Cpsr);
  }
  // Records the processor state at the moment of the call, which lets tests see how far exception
  // entry had got when a mask bit was written.
  static void update(void* o) {
    FakeController* c = self(o);
    ++c->updates;
    c->cpsrAtUpdate.push_back(c->cpu->Cpsr);
    c->spsrAtUpdate.push_back(c->spsrSlot >= 0 ? c->cpu->SPSR[c->spsrSlot] : 0);
    c->pcAtUpdate.push_back(c->cpu->GPRs[15]);
  }
  // Callback table handed to the processor, holding ack and update in that order.
  static constexpr oxle_IrqClientIface Iface = {ack, update};
};

class ExceptionsTest : public ::testing::Test {
 protected:
  // irq.cpu is set before IrqClient is installed, so no callback can run with a null cpu.
  void SetUp() override {
    cpu = testcommon::createTestProcessor("exccpu");
    ASSERT_NE(cpu, nullptr);
    irq.cpu = cpu;
    cpu->IrqClient = {&irq, &FakeController::Iface};
  }
  void TearDown() override { testcommon::destroyTestProcessor(cpu); }

  // Known contents in every banked r14, SPSR and the User r14.
  void fillBanks() {
    // Fills SPSR slots 0..6 with 0x5A5A0000 + slot and the eight link registers with 0xE0E0E000 +
    // index. The index order matches lrs[] in EntryOfEveryTrapNumber, so any register an entry did
    // not write can be recognised.
    for (int i = 0; i < 7; ++i) cpu->SPSR[i] = 0x5A5A0000u + i;
    cpu->GPRs[14] = 0xE0E0E000;
    cpu->SVCRegs[1] = 0xE0E0E001;
    cpu->ABTRegs[1] = 0xE0E0E002;
    cpu->UNDRegs[1] = 0xE0E0E003;
    cpu->IRQRegs[1] = 0xE0E0E004;
    cpu->FIQRegs[6] = 0xE0E0E005;
    cpu->MONRegs[1] = 0xE0E0E006;
    cpu->ELR_hyp = 0xE0E0E007;
  }

  FakeController irq;
  armv7_t* cpu = nullptr;
};

// ---- The trap-number variables, under their dotted names.

TEST_F(ExceptionsTest, TrapNumbersAreExportedUnderDottedNames) {
  // RTLD_NOW resolves every symbol at open, so a missing dependency fails here rather than at
  // first use.
  void* lib = dlopen(OXLE_PLUGIN_PATH, RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  // Pairs each dotted symbol name with the variable linked into the test and the number both must
  // hold.
  struct Var {
    const char* name;
    const uint32_t* var;
    uint32_t value;
  } vars[] = {
      {"emu.trap.data_abort", &emu_trap_data_abort, 0},
      {"emu.trap.hvc_exception", &emu_trap_hvc_exception, 1},
      {"emu.trap.hyp_trap", &emu_trap_hyp_trap, 2},
      {"emu.trap.physical_fiq", &emu_trap_physical_fiq, 3},
      {"emu.trap.physical_irq", &emu_trap_physical_irq, 4},
      {"emu.trap.prefetch_abort", &emu_trap_prefetch_abort, 5},
      {"emu.trap.reset", &emu_trap_reset, 6},
      {"emu.trap.smc_exception", &emu_trap_smc_exception, 7},
      {"emu.trap.svc_exception", &emu_trap_svc_exception, 8},
      {"emu.trap.undefined_instruction", &emu_trap_undefined_instruction, 9},
      {"emu.trap.virtual_abort", &emu_trap_virtual_abort, 10},
      {"emu.trap.virtual_fiq", &emu_trap_virtual_fiq, 11},
      {"emu.trap.virtual_irq", &emu_trap_virtual_irq, 12},
  };
  // Each variable must be found by dlsym and hold its number, and the copy linked into the test
  // must hold the same number.
  for (const Var& v : vars) {
    void* sym = dlsym(lib, v.name);
    ASSERT_NE(sym, nullptr) << v.name;
    EXPECT_EQ(*static_cast<const uint32_t*>(sym), v.value) << v.name;
    EXPECT_EQ(*v.var, v.value) << v.name;
  }
  // Entry points that must be exported. Only their presence is checked, not their behaviour.
  const char* functions[] = {
      "emu__raiseTrap", "emu__raiseTrap_nojmp", "emu__raiseTrap_ptr", "emu__raiseTrap_ptr_nojmp",
      "emu__invalidFetch", "emu__invalidData", "emu__arm_raiseDataAbort", "emu__arm_raiseHVCException",
      "emu__arm_raiseHypTrap", "emu__arm_raisePhysicalFiq", "emu__arm_raisePhysicalIrq",
      "emu__arm_raisePrefetchAbort", "emu__arm_raiseReset", "emu__arm_raiseSMCException",
      "emu__arm_raiseSVCException", "emu__arm_raiseUndefInstrException", "emu__arm_raiseVirtualAbort",
      "emu__arm_raiseVirtualFiq", "emu__arm_raiseVirtualIrq", "emu__arm_enterHypMode",
      "emu__arm_enterMonitorMode", "emu__arm_getExcVectorBase", "emu__arm_hyperCall", "emu__raiseIrq",
      "emu__callTrapNotifyer", "emu__callErrorModeNotifyer", "emu__callTrapExitNotifyer",
      "emu__arm_setSctlr", "emu__arm_getSctlr", "emu__arm_getELR_hyp", "emu__arm_writeHsr",
      "emu__arm_getScr", "emu__arm_getHsctlr_M", "emu__arm_getHsctlr_FI", "emu__arm_getSctlr_DZ",
      "emu__arm_getSctlr_BR", "emu__arm_getHcr_bsu", "emu__arm_getVbar", "emu__arm_getMvbar",
      "emu__arm_setHcr_Va", "emu__arm_setTeecr_xed", "emu__arm_setJmcr_je", "emu__armResetCtrlRegs",
      "emu__arm_setJazelleReset", "ModeATCMap", "emu__getCurrentAtc", "emu__atcLookup", "emu__atcInsert",
      "emu__switchAtc", "emu__memory_fetch", "emu__memory_fetch_16", "emu__memory_fetch_i16",
      "emu__memory_fetch_i32", "xemu__memory_fetch_i64", "xemu__memory_fetch_i32", "xemu__memory_fetch_i16",
      "emu__memory_atcfetch", "emu__memory_read", "emu__memory_write", "emu__memory_exchange",
      "emu__memory_exchange_i8", "emu__memory_exchange_i32", "emu__memory_read_i64_missaligned",
      "emu__memory_write_i64_missaligned",
  };
  for (const char* f : functions) EXPECT_NE(dlsym(lib, f), nullptr) << f;
  dlclose(lib);
}

// ---- Entry for every trap number, in A32 and Thumb, with both vector bases.

struct Entry {
  // Trap number passed to emu__raiseTrap_nojmp.
  uint32_t trap;
  // Mode bits expected in CPSR after entry. RowOf maps them to a register map.
  uint32_t mode;
  int spsrSlot;           // -1: no SPSR written
  uint32_t* (*link)(armv7_t*);  // where the link value goes, null for none
  uint32_t linkA32, linkThumb;  // added to the faulting address
  uint32_t vector;        // offset from the base, or from HVBAR for Hyp entries
  bool fixedBase;         // Monitor: MVBAR (0) whatever SCTLR.V says
  bool hyp;               // Hyp entries take HVBAR, HSCTLR.TE and HSCTLR.EE
  uint32_t masks;
  bool advancesIt;        // SVC, HVC, SMC save the IT state after the instruction
};

// Each accessor returns the banked register that receives the link value in one mode. The test
// compares these addresses with lrs[] to decide which register should change.
uint32_t* abtLr(armv7_t* c) { return &c->ABTRegs[1]; }
uint32_t* fiqLr(armv7_t* c) { return &c->FIQRegs[6]; }
uint32_t* irqLr(armv7_t* c) { return &c->IRQRegs[1]; }
uint32_t* svcLr(armv7_t* c) { return &c->SVCRegs[1]; }
uint32_t* undLr(armv7_t* c) { return &c->UNDRegs[1]; }
uint32_t* monLr(armv7_t* c) { return &c->MONRegs[1]; }
uint32_t* elrHyp(armv7_t* c) { return &c->ELR_hyp; }

const Entry Entries[] = {
    {0, 0x17, 4, abtLr, 8, 8, 0x10, false, false, I | A, false},
    {1, 0x1A, 5, elrHyp, 4, 4, 0x14, false, true, I | F | A, true},
    {2, 0x1A, 5, elrHyp, 0, 0, 0x14, false, true, I | F | A, false},
    {3, 0x11, 0, fiqLr, 4, 4, 0x1C, false, false, I | F | A, false},
    {4, 0x12, 1, irqLr, 4, 4, 0x18, false, false, I | A, false},
    {5, 0x17, 4, abtLr, 4, 4, 0x0C, false, false, I | A, false},
    {6, 0x13, -1, nullptr, 0, 0, 0x00, false, false, I | F | A, false},
    {7, 0x16, 3, monLr, 4, 4, 0x08, true, false, I | F | A, true},
    {8, 0x13, 2, svcLr, 4, 2, 0x08, false, false, I, true},
    {9, 0x1B, 6, undLr, 4, 2, 0x04, false, false, I, false},
    {10, 0x17, 4, abtLr, 8, 8, 0x10, false, false, I | A, false},
    {11, 0x11, 0, fiqLr, 4, 4, 0x1C, false, false, I | F | A, false},
    {12, 0x12, 1, irqLr, 4, 4, 0x18, false, false, I | A, false},
};

// Maps a 5-bit mode to its RegisterMap index: 0x10→0, 0x11→1, 0x12→2, 0x13→3, 0x16→4, 0x17→5,
// 0x1A→6, 0x1B→7, 0x1F→8, and every other mode to -1.
const int RowOf[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       0,  1,  2,  3,  -1, -1, 4,  5,  -1, -1, 6,  7,  -1, -1, -1, 8};

// Runs 2 instruction sets × 2 configurations × 13 rows = 52 cases, each starting from the same
// User-mode state.
TEST_F(ExceptionsTest, EntryOfEveryTrapNumber) {
  const uint32_t pc = 0x00001000;
  const uint32_t hvbar = 0x00005000;
  for (bool thumb : {false, true}) {
    for (bool high : {false, true}) {
      for (const Entry& x : Entries) {
        std::string what = "trap " + std::to_string(x.trap) + (thumb ? " thumb" : " a32") +
                           (high ? " V=1 TE=EE=1" : " V=0 TE=EE=0");
        SCOPED_TRACE(what);
        // User mode, flags, Q and GE set, masks clear; Thumb code sits at
        // the last instruction of an IT block.
        uint32_t start = 0xA8050010u | (thumb ? T : 0);
        // With 0x18, IT bits 26:25 stay clear and bits 12 and 11 are set.
        if (thumb) start = withIt(start, 0x18);
        emu__arm_setCpsr(cpu, start);
        // The banks are filled after CPSR is set, so the entry sees the known pattern.
        fillBanks();
        cpu->GPRs[15] = pc;
        // 0x42002000 sets bits 30, 25 and 13. HSCTLR gets the opposite TE and EE, so a Hyp entry
        // that read SCTLR, or a non-Hyp entry that read HSCTLR, would produce the wrong T and E.
        cpu->Sctlr = high ? 0x42002000u : 0;  // TE, EE, V
        cpu->HSCTLR = high ? 0 : 0x42000000u;  // the opposite TE and EE
        cpu->HVBAR = hvbar;
        // These counters show that entry adds 4 cycles and no step when the non-jumping variant is
        // used.
        cpu->Super.Cycles = 100;
        cpu->Super.Steps = 50;
        irq.updates = 0;

        // The non-jumping variant returns to the caller, and the test expects it to return 0.
        EXPECT_EQ(emu__raiseTrap_nojmp(cpu, x.trap), 0);

        // Hyp entries read HSCTLR, which holds the inverse of the high setting. Because each
        // register sets TE and EE together, ee always equals te.
        const uint32_t te = x.hyp ? !high : high, ee = te;
        // Keeps the flags, Q and GE, and replaces mode, IT, J, T and E. For trap 8, A32 with high
        // set: 0xA8050000 | 0x13 | I | T | E = 0xA80502B3.
        const uint32_t expectCpsr = (start & ~(0x1Fu | ItBits | J | T | E)) | x.mode | x.masks |
                                    (te ? T : 0) | (ee ? E : 0);
        EXPECT_EQ(cpu->Cpsr, expectCpsr) << std::hex << cpu->Cpsr << " vs " << expectCpsr;
        // The active register map must be the one for the new mode.
        EXPECT_EQ(cpu->CurrentRegisterMap, cpu->RegisterMap[RowOf[x.mode]]);

        // In Thumb, SVC, HVC and SMC save CPSR with the IT state cleared. Every other entry, and
        // every A32 case, saves start unchanged.
        const uint32_t saved = x.advancesIt && thumb ? withIt(start, 0) : start;
        // Only the row's SPSR slot may change. Reset (slot -1) leaves all seven slots holding the
        // fill pattern.
        for (int slot = 0; slot < 7; ++slot)
          EXPECT_EQ(cpu->SPSR[slot], slot == x.spsrSlot ? saved : 0x5A5A0000u + slot) << "slot " << slot;

        uint32_t* lrs[] = {&cpu->GPRs[14], &cpu->SVCRegs[1], &cpu->ABTRegs[1], &cpu->UNDRegs[1],
                           &cpu->IRQRegs[1], &cpu->FIQRegs[6], &cpu->MONRegs[1], &cpu->ELR_hyp};
        // When the row has no link (reset), all eight registers keep their fill values.
        for (int i = 0; i < 8; ++i) {
          // For example, trap 8 in Thumb writes 0x1000 + 2 = 0x1002 to the Supervisor r14.
          if (x.link && lrs[i] == x.link(cpu))
            EXPECT_EQ(*lrs[i], pc + (thumb ? x.linkThumb : x.linkA32));
          else
            EXPECT_EQ(*lrs[i], 0xE0E0E000u + i) << "link register " << i;
        }

        // Hyp entries use HVBAR, Monitor uses base 0, and the rest use 0xFFFF0000 when V is set.
        // For example, trap 9 with high set lands at 0xFFFF0004.
        uint32_t base = x.hyp ? hvbar : x.fixedBase ? 0 : high ? 0xFFFF0000u : 0;
        EXPECT_EQ(cpu->GPRs[15], base + x.vector);
        // Entry costs exactly 4 cycles, and the non-jumping raise counts no step.
        EXPECT_EQ(cpu->Super.Cycles, 104);
        EXPECT_EQ(cpu->Super.Steps, 50);
        // The controller hears of each write of I and of F.
        EXPECT_EQ(irq.updates, ((x.masks & I) ? 1 : 0) + ((x.masks & F) ? 1 : 0));
      }
    }
  }
}

TEST_F(ExceptionsTest, EntrySequenceSwitchesAndSavesBeforeMasking) {
  // At the first write of a mask the mode, SPSR and link are in place and the
  // vector is not yet taken.
  emu__arm_setCpsr(cpu, 0x10);
  cpu->GPRs[15] = 0x4000;
  // Slot 0 is the FIQ SPSR, matching trap 3's row in Entries.
  irq.spsrSlot = 0;
  irq.cpsrAtUpdate.clear();
  irq.spsrAtUpdate.clear();
  irq.pcAtUpdate.clear();
  emu__arm_raisePhysicalFiq(cpu);
  ASSERT_EQ(irq.cpsrAtUpdate.size(), 2u);
  EXPECT_EQ(irq.cpsrAtUpdate[0] & 0x1F, 0x11u);
  EXPECT_EQ(irq.cpsrAtUpdate[0] & (I | F | A), I);
  EXPECT_EQ(irq.cpsrAtUpdate[1] & (I | F | A), I | F);
  EXPECT_EQ(irq.spsrAtUpdate[0], 0x10u);
  EXPECT_EQ(irq.pcAtUpdate[0], 0x4000u);
  // The FIQ link is 0x4000 + 4.
  EXPECT_EQ(cpu->FIQRegs[6], 0x4004u);
}

// HVC taken from Hyp mode vectors to HVBAR + 0x08 instead of the 0x14 in Entries.
TEST_F(ExceptionsTest, HvcFromHypModeUsesOffset8) {
  emu__arm_setCpsr(cpu, 0x1A | I | F | A);
  cpu->HVBAR = 0x7000;
  cpu->GPRs[15] = 0x2000;
  emu__arm_raiseHVCException(cpu);
  EXPECT_EQ(cpu->GPRs[15], 0x7008u);
  EXPECT_EQ(cpu->ELR_hyp, 0x2004u);
  // SPSR slot 5 saves the Hyp-mode CPSR as it was before entry.
  EXPECT_EQ(cpu->SPSR[5], 0x1Au | I | F | A);
}

TEST_F(ExceptionsTest, HyperCallWritesHsrAndEntersHyp) {
  emu__arm_setCpsr(cpu, 0x13);
  cpu->HVBAR = 0x7000;
  cpu->GPRs[15] = 0x2000;
  // The value passed ends up in HSR. The entry then uses vector 0x14 and the +4 link, like the HVC
  // row of Entries.
  emu__arm_hyperCall(cpu, 0x1234);
  EXPECT_EQ(cpu->HSR, 0x00001234u);
  EXPECT_EQ(cpu->Cpsr & 0x1F, 0x1Au);
  EXPECT_EQ(cpu->GPRs[15], 0x7014u);
  EXPECT_EQ(emu__arm_getELR_hyp(cpu), 0x2004u);
}

TEST_F(ExceptionsTest, IrqWithCustomVectorsLogsAndUsesTheFixedVector) {
  emu__arm_setCpsr(cpu, 0x10);
  // Bit 24 is the VE bit read by emu__arm_getSctlr_VE.
  cpu->Sctlr = 1u << 24;
  cpu->GPRs[15] = 0x3000;
  // The IRQ still goes to the fixed offset 0x18 and logs one error whose source is the processor.
  emu__arm_raisePhysicalIrq(cpu);
  EXPECT_EQ(cpu->GPRs[15], 0x18u);
  ASSERT_EQ(oxle::host::countLogs(LogLevel::Error), 1u);
  EXPECT_EQ(oxle::host::logRecords().back().text, "custom irq vectors not yet supported");
  EXPECT_EQ(oxle::host::logRecords().back().source, cpu);

  oxle::host::clearLogs();
  // Sctlr still has VE set here, yet virtual IRQ and both FIQ entries log nothing.
  for (void (*entry)(cpu_t*) : {emu__arm_raiseVirtualIrq, emu__arm_raisePhysicalFiq, emu__arm_raiseVirtualFiq}) {
    emu__arm_setCpsr(cpu, 0x10);
    entry(cpu);
  }
  EXPECT_EQ(oxle::host::countLogs(LogLevel::Error), 0u);
}

TEST_F(ExceptionsTest, InvalidTrapNumberStops) {
  emu__arm_setCpsr(cpu, 0x10);
  cpu->GPRs[15] = 0x1000;
  // Trap 13, one past the table, and 0xFFFFFFFF both stop with Fatal. Afterwards CPSR, r15 and the
  // cycle count must be unchanged.
  for (uint32_t trap : {13u, 0xFFFFFFFFu}) {
    try {
      emu__raiseTrap_nojmp(cpu, trap);
      ADD_FAILURE() << "no stop";
    } catch (const Fatal& f) {
      EXPECT_NE(std::string(f.what()).find("invalid trapid"), std::string::npos);
    }
  }
  EXPECT_EQ(cpu->Cpsr, 0x10u);
  EXPECT_EQ(cpu->GPRs[15], 0x1000u);
  EXPECT_EQ(cpu->Super.Cycles, 0);
}

// ---- The non-local exit: entry, one step, four cycles, back to the loop.

TEST_F(ExceptionsTest, RaiseTrapLeavesThroughTheJumpBuffer) {
  struct Case {
    const char* what;
    void (*raise)(cpu_t*);
    uint32_t mode, vector;
  } cases[] = {
      {"raiseTrap 9", [](cpu_t* c) { emu__raiseTrap(c, 9); }, 0x1B, 0x04},
      {"raiseTrap_ptr", [](cpu_t* c) { emu__raiseTrap_ptr(c, &emu_trap_svc_exception); }, 0x13, 0x08},
      {"invalidFetch", emu__invalidFetch, 0x17, 0x0C},
      {"invalidData", emu__invalidData, 0x17, 0x10},
  };
  for (const Case& c : cases) {
    emu__arm_setCpsr(cpu, 0x10);
    cpu->GPRs[15] = 0x1000;
    cpu->Super.Cycles = 10;
    cpu->Super.Steps = 20;
    // volatile keeps the flag's value reliable after longjmp returns into this frame.
    volatile bool raised = false;
    // The raise jumps back to this setjmp. On the first pass setjmp returns 0 and the trap is
    // raised; on the second pass the checks run.
    int code = setjmp(cpu->Super.jmpbuf.buf);
    if (!raised) {
      raised = true;
      c.raise(cpu);
      ADD_FAILURE() << c.what << " returned";
    }
    // Re-entry code 0, which the C library's longjmp delivers as 1; the loop
    // treats both as "re-read the run state".
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_EQ(cpu->Cpsr & 0x1F, c.mode) << c.what;
    EXPECT_EQ(cpu->GPRs[15], c.vector) << c.what;
    // A jumping raise counts one step and 4 cycles: 20→21 and 10→14.
    EXPECT_EQ(cpu->Super.Steps, 21) << c.what;
    EXPECT_EQ(cpu->Super.Cycles, 14) << c.what;
  }

  emu__arm_setCpsr(cpu, 0x10);
  cpu->GPRs[15] = 0x1000;
  // Steps is not reset after the loop, so an unchanged 21 shows that the non-jumping variant adds
  // no step.
  emu__raiseTrap_ptr_nojmp(cpu, &emu_trap_undefined_instruction);
  EXPECT_EQ(cpu->Cpsr & 0x1F, 0x1Bu);
  EXPECT_EQ(cpu->Super.Steps, 21);
}

// ---- Interrupts taken between instructions.

TEST_F(ExceptionsTest, FiqBeforeIrqOneAtATime) {
  struct Case {
    uint8_t pending;
    uint32_t masks;
    uint32_t mode;  // 0x10: nothing taken
    uint8_t left;
    std::vector<uint8_t> acks;
  } cases[] = {
      {3, 0, 0x11, 1, {1}},  {3, F, 0x12, 2, {0}},     {3, I | F, 0x10, 3, {}}, {1, I, 0x10, 1, {}},
      {2, I, 0x11, 0, {1}},  {1, F, 0x12, 0, {0}},     {2, F, 0x10, 2, {}},     {0, 0, 0x10, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("pending " + std::to_string(c.pending) + " masks " + std::to_string(c.masks));
    emu__arm_setCpsr(cpu, 0x10 | c.masks);
    cpu->GPRs[15] = 0x4000;
    cpu->Irq = c.pending;
    cpu->Super.Cycles = 7;
    cpu->Super.Steps = 9;
    irq.acks.clear();
    irq.cpsrAtAck.clear();
    emu__raiseIrq(cpu);
    EXPECT_EQ(cpu->Cpsr & 0x1F, c.mode);
    EXPECT_EQ(cpu->Irq, c.left);
    EXPECT_EQ(irq.acks, c.acks);
    // FIQ vectors to 0x1C and IRQ to 0x18. Both link at 0x4000 + 4.
    if (c.mode != 0x10) {
      EXPECT_EQ(cpu->GPRs[15], c.mode == 0x11 ? 0x1Cu : 0x18u);
      EXPECT_EQ(c.mode == 0x11 ? cpu->FIQRegs[6] : cpu->IRQRegs[1], 0x4004u);
      // The entry is complete before the acknowledgement.
      ASSERT_EQ(irq.cpsrAtAck.size(), 1u);
      // CPSR at the acknowledgement equals the final CPSR, so entry was complete before ack ran.
      EXPECT_EQ(irq.cpsrAtAck[0], cpu->Cpsr);
    } else {
      EXPECT_EQ(cpu->GPRs[15], 0x4000u);
    }
    // Taking an interrupt here adds no cycles or steps, unlike the trap entries that add 4 cycles.
    EXPECT_EQ(cpu->Super.Cycles, 7);
    EXPECT_EQ(cpu->Super.Steps, 9);
  }
}

// A taken IRQ moves the processor from Idling back to Nominal.
TEST_F(ExceptionsTest, InterruptWakesAnIdlingProcessor) {
  emu__arm_setCpsr(cpu, 0x10);
  cpu->Super.State = oxCS_Idling;
  cpu->Irq = 1;
  emu__raiseIrq(cpu);
  EXPECT_EQ(cpu->Super.State, oxCS_Nominal);
  EXPECT_EQ(cpu->Cpsr & 0x1F, 0x12u);

  // A masked request leaves it idling and pending.
  emu__arm_setCpsr(cpu, 0x10 | I);
  cpu->Super.State = oxCS_Idling;
  cpu->Irq = 1;
  emu__raiseIrq(cpu);
  EXPECT_EQ(cpu->Super.State, oxCS_Idling);
  EXPECT_EQ(cpu->Irq, 1);
}

// With no client installed, the FIQ is still taken and its pending bit cleared, with no
// acknowledgement.
TEST_F(ExceptionsTest, InterruptWithoutControllerIsTakenUnacknowledged) {
  cpu->IrqClient = {nullptr, nullptr};
  emu__arm_setCpsr(cpu, 0x10);
  cpu->Irq = 2;
  emu__raiseIrq(cpu);
  EXPECT_EQ(cpu->Cpsr & 0x1F, 0x11u);
  EXPECT_EQ(cpu->Irq, 0);
}

// ---- Notifications.

TEST_F(ExceptionsTest, NotifiersSendOnlyWhenPublished) {
  // Before any event is published, none of the three notifiers sends anything.
  auto& sent = oxle::host::notifyRecords();
  sent.clear();
  emu__callTrapNotifyer(cpu, 5);
  emu__callErrorModeNotifyer(cpu, 5);
  emu__callTrapExitNotifyer(cpu);
  EXPECT_TRUE(sent.empty());

  // Once events are published, each notifier sends under its own event id. Trap entry and error
  // mode attach info, while trap exit sends none.
  cpu->Events[0] = oxle_publishNotification("oxle.cpuTrapEntry", cpu);
  cpu->Events[1] = oxle_publishNotification("oxle.cpuErrorMode", cpu);
  cpu->Events[2] = oxle_publishNotification("oxle.cpuTrapExit", cpu);
  emu__callTrapNotifyer(cpu, 5);
  emu__callErrorModeNotifyer(cpu, 9);
  emu__callTrapExitNotifyer(cpu);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].id, cpu->Events[0]);
  EXPECT_NE(sent[0].info, nullptr);
  EXPECT_EQ(sent[1].id, cpu->Events[1]);
  EXPECT_NE(sent[1].info, nullptr);
  EXPECT_EQ(sent[2].id, cpu->Events[2]);
  EXPECT_EQ(sent[2].info, nullptr);
  sent.clear();
}

// ---- System-control views.

TEST_F(ExceptionsTest, SctlrAndHsctlrFieldReaders) {
  // Pairs each field reader with its bit and with the register it reads, SCTLR or HSCTLR.
  struct Field {
    const char* name;
    bool (*read)(cpu_t*);
    unsigned bit;
    bool hyp;
  } fields[] = {
      {"M", emu__arm_getSctlr_M, 0, false},        {"A", emu__arm_getSctlr_A, 1, false},
      {"C", emu__arm_getSctlr_C, 2, false},        {"CP15BEN", emu__arm_getSctlr_CP15BEN, 5, false},
      {"B", emu__arm_getSctlr_B, 7, false},        {"SW", emu__arm_getSctlr_SW, 10, false},
      {"Z", emu__arm_getSctlr_Z, 11, false},       {"I", emu__arm_getSctlr_I, 12, false},
      {"V", emu__arm_getSctlr_V, 13, false},       {"RR", emu__arm_getSctlr_RR, 14, false},
      {"HA", emu__arm_getSctlr_HA, 17, false},     {"BR", emu__arm_getSctlr_BR, 17, false},
      {"WXN", emu__arm_getSctlr_WXN, 19, false},   {"DZ", emu__arm_getSctlr_DZ, 19, false},
      {"UWXN", emu__arm_getSctlr_UWXN, 20, false}, {"FI", emu__arm_getSctlr_FI, 21, false},
      {"U", emu__arm_getSctlr_U, 22, false},       {"VE", emu__arm_getSctlr_VE, 24, false},
      {"EE", emu__arm_getSctlr_EE, 25, false},     {"NMFI", emu__arm_getSctlr_NMFI, 27, false},
      {"TRE", emu__arm_getSctlr_TRE, 28, false},   {"AFE", emu__arm_getSctlr_AFE, 29, false},
      {"TE", emu__arm_getSctlr_TE, 30, false},     {"IE", emu__arm_getSctlr_IE, 31, false},
      {"H.M", emu__arm_getHsctlr_M, 0, true},      {"H.A", emu__arm_getHsctlr_A, 1, true},
      {"H.C", emu__arm_getHsctlr_C, 2, true},      {"H.CP15BEN", emu__arm_getHsctlr_CP15BEN, 5, true},
      {"H.I", emu__arm_getHsctlr_I, 12, true},     {"H.WXN", emu__arm_getHsctlr_WXN, 19, true},
      {"H.FI", emu__arm_getHsctlr_FI, 21, true},
  };
  // Each reader must report true with only its bit set and false with every other bit set. BR and
  // HA share bit 17, and DZ and WXN share bit 19.
  for (const Field& f : fields) {
    uint32_t& reg = f.hyp ? cpu->HSCTLR : cpu->Sctlr;
    (f.hyp ? cpu->Sctlr : cpu->HSCTLR) = ~0u;  // the other register plays no part
    reg = 1u << f.bit;
    EXPECT_TRUE(f.read(cpu)) << f.name;
    reg = ~(1u << f.bit);
    EXPECT_FALSE(f.read(cpu)) << f.name;
  }
  // The vector base follows bit 13 (V) alone.
  cpu->Sctlr = 1u << 13;
  EXPECT_EQ(emu__arm_getExcVectorBase(cpu), 0xFFFF0000u);
  cpu->Sctlr = ~(1u << 13);
  EXPECT_EQ(emu__arm_getExcVectorBase(cpu), 0u);
}

TEST_F(ExceptionsTest, SetSctlrChangesNothingElse) {
  emu__arm_setCpsr(cpu, 0x13);
  // An entry is inserted so the translation cache is not empty when the snapshot is taken.
  emu__atcInsert(&cpu->Atc[1], 0x3000, 0x3000, reinterpret_cast<uint8_t*>(cpu), 1, 1);
  std::vector<uint8_t> before(sizeof(armv7_t));
  std::memcpy(before.data(), cpu, sizeof(armv7_t));
  irq.updates = 0;
  // Flips bits 30, 25, 13 and 1 of SCTLR.
  emu__arm_setSctlr(cpu, cpu->Sctlr ^ 0x42002002u);  // TE, EE, V, A
  EXPECT_EQ(emu__arm_getSctlr(cpu), (reinterpret_cast<armv7_t*>(before.data())->Sctlr ^ 0x42002002u));
  // The new SCTLR is copied into the snapshot, so the memcmp then checks every other byte of the
  // processor.
  reinterpret_cast<armv7_t*>(before.data())->Sctlr = cpu->Sctlr;
  EXPECT_EQ(std::memcmp(before.data(), cpu, sizeof(armv7_t)), 0);
  // Changing SCTLR sends no update to the controller.
  EXPECT_EQ(irq.updates, 0);
}

TEST_F(ExceptionsTest, HsrScrAndConstantViews) {
  // Only the second argument reaches HSR.
  emu__arm_writeHsr(cpu, 0x3F, 0xABCD);
  EXPECT_EQ(cpu->HSR, 0xABCDu);
  cpu->SCR = 0x31;
  EXPECT_EQ(emu__arm_getScr(cpu), 0x31u);

  // Setting SCR and HSCTLR to all ones shows these views report false whatever those registers
  // hold.
  cpu->SCR = ~0u;
  cpu->HSCTLR = ~0u;
  bool (*falseViews[])(cpu_t*) = {
      emu__arm_haveSecurityExt, emu__arm_isSecure,    emu__arm_haveVirtExt, emu__arm_haveAdvSIMDorVFP,
      emu__arm_haveThumbEE,     emu__arm_haveJazelle, emu__arm_getScr_ns,   emu__arm_getScr_aw,
      emu__arm_getScr_fw,       emu__arm_getScr_hce,  emu__arm_getScr_scd,  emu__arm_getNsacr_rfr,
      emu__arm_getHcr_va,       emu__arm_getHcr_vm,   emu__arm_getHcr_swio, emu__arm_getHcr_ptw,
      emu__arm_getHcr_fmo,      emu__arm_getHcr_imo,  emu__arm_getHcr_amo,  emu__arm_getHcr_vf,
      emu__arm_getHcr_vi,       emu__arm_getHcr_fb,   emu__arm_getHcr_dc,   emu__arm_getHcr_twi,
      emu__arm_getHcr_twe,      emu__arm_getHcr_tid0, emu__arm_getHcr_tid1, emu__arm_getHcr_tid2,
      emu__arm_getHcr_tid3,     emu__arm_getHcr_tsc,  emu__arm_getHcr_tidcp, emu__arm_getHcr_tac,
      emu__arm_getHcr_tsw,      emu__arm_getHcr_tpc,  emu__arm_getHcr_tpu,  emu__arm_getHcr_ttlb,
      emu__arm_getHcr_tvm,      emu__arm_getHcr_tge,
  };
  for (auto view : falseViews) EXPECT_FALSE(view(cpu));
  EXPECT_EQ(emu__arm_getHcr_bsu(cpu), 0);
  EXPECT_EQ(emu__arm_getVbar(cpu), 0u);
  EXPECT_EQ(emu__arm_getMvbar(cpu), 0u);

  std::vector<uint8_t> before(sizeof(armv7_t));
  std::memcpy(before.data(), cpu, sizeof(armv7_t));
  // Each setter is called with true and then false. Together with the two resets, the memcmp shows
  // none of them changed any byte of the processor.
  for (auto set : {emu__arm_setScr_ns, emu__arm_setScr_ea, emu__arm_setScr_fiq, emu__arm_setScr_irq,
                   emu__arm_setScr_aw, emu__arm_setScr_fw, emu__arm_setHcr_Va, emu__arm_setTeecr_xed,
                   emu__arm_setJmcr_je}) {
    set(cpu, true);
    set(cpu, false);
  }
  emu__armResetCtrlRegs(cpu);
  emu__arm_setJazelleReset(cpu);
  EXPECT_EQ(std::memcmp(before.data(), cpu, sizeof(armv7_t)), 0);
}

}  // namespace
