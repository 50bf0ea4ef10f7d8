// Register, status and special-register access through CpuIface and ArmIface.
#include <cstdint>
#include <functional>
#include <string>

#include "iface/IfaceFixture.h"

namespace ifacetest {
namespace {

using RegistersTest = IfaceTest;

// getPc and getGpr(15) return GPRs[15] unchanged, with no +8 or +4 added. setPc drops the upper 32
// bits and aligns the value: A32 clears bits 1:0 (0x23452003 → 0x23452000), and Thumb clears bit 0
// (0x23452003 → 0x23452002).
TEST_F(RegistersTest, ProgramCounterIsTheCurrentInstructionWithoutPipelineOffset) {
  struct Case {
    uint32_t cpsr;
    uint64_t set;
    uint32_t pc;  // aligned for the instruction set
  };
  const Case cases[] = {
      {0x1D3, 0x123452002ull, 0x23452000}, {0x1D3, 0x23452003, 0x23452000}, {0x1D3, 0x23452004, 0x23452004},
      {0x1F3, 0x123452002ull, 0x23452002}, {0x1F3, 0x23452003, 0x23452002}, {0x1F3, 0x23452001, 0x23452000},
  };
  for (const Case& c : cases) {
    setMode(c.cpsr);
    cpu->GPRs[15] = 0x1000;
    EXPECT_EQ(ci->getPc(cpu), 0x1000u) << std::hex << c.cpsr;
    EXPECT_EQ(ci->getGpr(cpu, 15), 0x1000u) << std::hex << c.cpsr;
    ci->setPc(cpu, c.set);
    EXPECT_EQ(cpu->GPRs[15], c.pc) << std::hex << c.cpsr << " " << c.set;
    // Bit 0 of the value never switches to Thumb: 0x23452003 under A32 leaves CPSR as it was.
    EXPECT_EQ(cpu->Cpsr, c.cpsr) << "setPc keeps the instruction set";
  }
}

// The register number is resolved through the current mode's row. FIQ banks r8–r14 into
// FIQRegs[0..6], while the other modes bank only r13 and r14. Hyp banks only r13, and User, System
// and r15 use GPRs.
TEST_F(RegistersTest, GprsGoThroughTheRowOfTheCurrentMode) {
  struct Case {
    uint32_t mode;
    int32_t reg;
    uint32_t* storage;
  };
  const Case cases[] = {
      {0x10, 13, &cpu->GPRs[13]},   {0x11, 8, &cpu->FIQRegs[0]},  {0x11, 14, &cpu->FIQRegs[6]},
      {0x11, 7, &cpu->GPRs[7]},     {0x12, 14, &cpu->IRQRegs[1]}, {0x13, 13, &cpu->SVCRegs[0]},
      {0x16, 12, &cpu->GPRs[12]},   {0x16, 13, &cpu->MONRegs[0]}, {0x17, 14, &cpu->ABTRegs[1]},
      {0x1A, 13, &cpu->SP_hyp},     {0x1A, 14, &cpu->GPRs[14]},   {0x1B, 13, &cpu->UNDRegs[0]},
      {0x1F, 14, &cpu->GPRs[14]},   {0x13, 15, &cpu->GPRs[15]},
  };
  for (const Case& c : cases) {
    setMode(0x1C0 | c.mode);
    // Encodes mode and register so a wrong slot is visible, e.g. mode 0x11 and r14 give
    // 0xA000110E. The 0xFFFFFFFF upper half must be dropped.
    const uint32_t value = 0xA0000000u | (c.mode << 8) | static_cast<uint32_t>(c.reg);
    ci->setGpr(cpu, c.reg, 0xFFFFFFFF00000000ull | value);
    EXPECT_EQ(*c.storage, value) << std::hex << c.mode << " r" << std::dec << c.reg;
    EXPECT_EQ(ci->getGpr(cpu, static_cast<uint32_t>(c.reg)), value);
  }
}

// Reads from Supervisor: FIQ r8 comes from FIQRegs[0] (0x200) but FIQ r7 from GPRs (0x107). Hyp
// r14 and Mon r12 fall through to GPRs, and Abt r15 is GPRs[15].
TEST_F(RegistersTest, BankedRegisterReadsAnyModeFromAnother) {
  for (uint32_t i = 0; i < 16; ++i) cpu->GPRs[i] = 0x100 + i;
  for (uint32_t i = 0; i < 7; ++i) cpu->FIQRegs[i] = 0x200 + i;
  cpu->SP_hyp = 0x300;
  cpu->MONRegs[0] = 0x400;
  cpu->UNDRegs[1] = 0x501;
  setMode(0x1D3);  // Supervisor
  struct Case {
    oxle_ARMMode mode;
    uint32_t reg;
    uint32_t value;
  };
  const Case cases[] = {{oxARM_Fiq, 8, 0x200},  {oxARM_Fiq, 14, 0x206}, {oxARM_Fiq, 7, 0x107},
                        {oxARM_Usr, 8, 0x108},  {oxARM_Hyp, 13, 0x300}, {oxARM_Hyp, 14, 0x10E},
                        {oxARM_Mon, 12, 0x10C}, {oxARM_Mon, 13, 0x400}, {oxARM_Und, 14, 0x501},
                        {oxARM_Sys, 13, 0x10D}, {oxARM_Abt, 15, 0x10F}};
  for (const Case& c : cases)
    EXPECT_EQ(arm->getBankedRegister(cpu, c.mode, c.reg), c.value) << c.mode << " r" << c.reg;
}

TEST_F(RegistersTest, FloatingPointRegistersAsWordsAndDoubles) {
  // d1 is stored as words 2 (low half) and 3 (high half); likewise d31 is composed from words 62
  // (low) and 63 (high).
  ci->setFpr64(cpu, 1, 0x1122334455667788ull);
  EXPECT_EQ(cpu->FPRegs[2], 0x55667788u);
  EXPECT_EQ(cpu->FPRegs[3], 0x11223344u);
  EXPECT_EQ(ci->getFpr32(cpu, 3), 0x11223344u);
  ci->setFpr32(cpu, 62, 0xCAFEF00D);
  ci->setFpr32(cpu, 63, 0x0BADBEEF);
  EXPECT_EQ(ci->getFpr64(cpu, 31), 0x0BADBEEFCAFEF00Dull);
  EXPECT_EQ(ci->getFpr64(cpu, 1), 0x1122334455667788ull);
}

TEST_F(RegistersTest, SpecialRegistersByNumber) {
  uint32_t* const fields[] = {&cpu->Sctlr, &cpu->Cpsr, &cpu->ELR_hyp, &cpu->HVBAR,
                              &cpu->HSCTLR, &cpu->HSR, &cpu->SCR};
  // SPR numbers 0–6 name, in order, SCTLR, CPSR, ELR_hyp, HVBAR, HSCTLR, HSR and SCR. For example,
  // n = 2 stores 0x03030303 | 0x13 = 0x03030313, and the 0xDEADBEEF upper half is dropped.
  for (uint32_t n = 0; n < 7; ++n) {
    const uint32_t value = 0x01010101u * (n + 1) | 0x13;  // a valid mode for CPSR
    ci->setSpr(cpu, n, 0xDEADBEEF00000000ull | value);
    EXPECT_EQ(*fields[n], value) << n;
    EXPECT_EQ(ci->getSpr(cpu, n), value) << n;
  }
  EXPECT_TRUE(logs(LogLevel::Error).empty());
}

// Writing CPSR by SPR number switches the mode bits to User, but neither the register-map row nor
// the interrupt controller follows.
TEST_F(RegistersTest, CpsrAsSpecialRegisterIsAPlainWord) {
  connectIrqClient();
  uint32_t** row = cpu->CurrentRegisterMap;
  ci->setSpr(cpu, 1, 0x10);  // User mode, I and F cleared
  EXPECT_EQ(cpu->Cpsr, 0x10u);
  EXPECT_EQ(cpu->CurrentRegisterMap, row) << "the register-map row stays";
  EXPECT_EQ(irq.updates, 0) << "the controller is not told";
}

// getMode ignores every bit above the mode field. Mode values 0x16, 0x1A, 0x00 and 0x15 all end in
// the fatal stop "panic! invalid mode", which the harness raises as rttest::Fatal.
TEST_F(RegistersTest, ModeOfCpsr) {
  const std::pair<uint32_t, oxle_ARMMode> modes[] = {{0x10, oxARM_Usr}, {0x11, oxARM_Fiq}, {0x12, oxARM_Irq},
                                                     {0x13, oxARM_Svc}, {0x17, oxARM_Abt}, {0x1B, oxARM_Und},
                                                     {0x1F, oxARM_Sys}};
  for (auto [bits, mode] : modes) {
    cpu->Cpsr = 0xF00001C0u | bits;
    EXPECT_EQ(arm->getMode(cpu), mode) << std::hex << bits;
  }
  for (uint32_t bits : {0x16u, 0x1Au, 0x00u, 0x15u}) {
    cpu->Cpsr = 0x1C0u | bits;
    try {
      arm->getMode(cpu);
      ADD_FAILURE() << "no fatal stop for mode " << std::hex << bits;
    } catch (const rttest::Fatal& e) {
      EXPECT_STREQ(e.what(), "panic! invalid mode");
    }
  }
}

// Bit 1 of the exec mode sets J (0x01000000) and bit 0 sets T (0x20), and all other CPSR bits are
// kept. For example, start 0xF10001F3 with m = 2 gives 0xF00001D3 | 0x01000000 = 0xF10001D3.
TEST_F(RegistersTest, ExecModeWritesOnlyJAndT) {
  connectIrqClient();
  const uint32_t JT = 0x01000020;
  for (uint32_t start : {0x000001D3u, 0xF10001F3u}) {
    for (uint32_t m = 0; m < 4; ++m) {
      cpu->Cpsr = start;
      uint32_t** row = cpu->CurrentRegisterMap;
      arm->setExecMode(cpu, static_cast<oxle_ARMExecMode>(m));
      const uint32_t expected = (start & ~JT) | (m & 2 ? 0x01000000u : 0) | (m & 1 ? 0x20u : 0);
      EXPECT_EQ(cpu->Cpsr, expected) << std::hex << start << " " << m;
      EXPECT_EQ(arm->getExecMode(cpu), static_cast<oxle_ARMExecMode>(m));
      EXPECT_EQ(cpu->CurrentRegisterMap, row);
    }
    cpu->Cpsr = start;
    arm->setExecMode(cpu, static_cast<oxle_ARMExecMode>(4));
    EXPECT_EQ(cpu->Cpsr, start) << "values above 3 change nothing";
  }
  EXPECT_EQ(irq.updates, 0);
}

TEST_F(RegistersTest, ApsrWritesOnlyFlagsQAndGe) {
  const uint32_t start = 0x0500A9D1;  // IT, J, E, I, F clear/set mix, FIQ mode
  cpu->Cpsr = start;
  // Only N, Z, C, V, Q (0xF8000000) and GE (0x000F0000) are taken: 0x0500A9D1 | 0xF80F0000 =
  // 0xFD0FA9D1.
  arm->setAPSR(cpu, 0xFFFFFFFF);
  EXPECT_EQ(cpu->Cpsr, 0xFD0FA9D1u);
  EXPECT_EQ(arm->getAPSR(cpu), 0xFD0FA9D1u);
  arm->setAPSR(cpu, 0);
  EXPECT_EQ(cpu->Cpsr, start & 0x07F0FFFFu);
}

TEST_F(RegistersTest, FloatingPointSystemRegisters) {
  arm->setFpscr(cpu, 0x03C00010);
  arm->setFpexc(cpu, 0x40000000);
  arm->setFpinst(cpu, 0, 0xEE301A20);
  EXPECT_EQ(cpu->Fpscr, 0x03C00010u);
  EXPECT_EQ(arm->getFpscr(cpu), 0x03C00010u);
  EXPECT_EQ(cpu->Fpexc, 0x40000000u);
  EXPECT_EQ(arm->getFpexc(cpu), 0x40000000u);
  // Indexes 0 and 1 both reach Fpinst, and index 2 reaches Fpinst2; index 3 is out of range.
  EXPECT_EQ(arm->getFpinst(cpu, 1), 0xEE301A20u) << "indexes 0 and 1 both name FPINST";
  arm->setFpinst(cpu, 1, 0xEE311A21);
  arm->setFpinst(cpu, 2, 0xEE322A22);
  EXPECT_EQ(cpu->Fpinst, 0xEE311A21u);
  EXPECT_EQ(cpu->Fpinst2, 0xEE322A22u);
  EXPECT_EQ(arm->getFpinst(cpu, 2), 0xEE322A22u);
}

// Numbers outside the register file log an error, answer 0 and change nothing.
TEST_F(RegistersTest, OutOfRangeRequestsAreLoggedAndIgnored) {
  struct Case {
    const char* what;
    std::function<uint64_t()> call;
    const char* log;
  };
  // Each bad number must give this exact log line, an answer of 0 and an unchanged record. setSpr
  // logs "unknown spr" without the number, whereas getSpr includes it.
  const Case cases[] = {
      {"getGpr 16", [&] { return ci->getGpr(cpu, 16); }, "invalid register number 16"},
      {"setGpr -1", [&] { return ci->setGpr(cpu, -1, 5), uint64_t{0}; }, "invalid register number -1"},
      {"setGpr 16", [&] { return ci->setGpr(cpu, 16, 5), uint64_t{0}; }, "invalid register number 16"},
      {"banked mode 9", [&] { return uint64_t{arm->getBankedRegister(cpu, static_cast<oxle_ARMMode>(9), 0)}; },
       "invalid banked register r0 of mode 9"},
      {"banked r16", [&] { return uint64_t{arm->getBankedRegister(cpu, oxARM_Usr, 16)}; },
       "invalid banked register r16 of mode 0"},
      {"getFpr32 64", [&] { return uint64_t{ci->getFpr32(cpu, 64)}; }, "invalid floating-point register word 64"},
      {"setFpr32 64", [&] { return ci->setFpr32(cpu, 64, 1), uint64_t{0}; },
       "invalid floating-point register word 64"},
      {"getFpr64 32", [&] { return ci->getFpr64(cpu, 32); }, "invalid double-precision register 32"},
      {"setFpr64 32", [&] { return ci->setFpr64(cpu, 32, 1), uint64_t{0}; }, "invalid double-precision register 32"},
      {"getFpinst 3", [&] { return uint64_t{arm->getFpinst(cpu, 3)}; }, "invalid fpinst index 3"},
      {"setFpinst -1", [&] { return arm->setFpinst(cpu, -1, 1), uint64_t{0}; }, "invalid fpinst index -1"},
      {"getSpr 7", [&] { return ci->getSpr(cpu, 7); }, "unknown spr 7"},
      {"setSpr 9", [&] { return ci->setSpr(cpu, 9, 1), uint64_t{0}; }, "unknown spr"},
  };
  // Registers are filled with nonzero values, so an answer of 0 shows that no register was read.
  for (uint32_t i = 0; i < 64; ++i) cpu->FPRegs[i] = 0x1000 + i;
  cpu->Fpinst = 0x11;
  cpu->Fpinst2 = 0x22;
  for (const Case& c : cases) {
    oxle::host::clearLogs();
    const auto before = snapshot();
    EXPECT_EQ(c.call(), 0u) << c.what;
    EXPECT_TRUE(snapshot() == before) << c.what << " changed the record";
    EXPECT_EQ(logs(LogLevel::Error), std::vector<std::string>{c.log}) << c.what;
  }
}

}  // namespace
}  // namespace ifacetest
