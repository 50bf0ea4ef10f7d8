// CPSR and SPSR writes, the register-map rows, the interrupt-controller
// notification, the IT state and the instruction-set code.
#include <cstring>
#include <initializer_list>

#include "RuntimeFixture.h"

namespace rttest {
namespace {

using StatusTest = RuntimeTest;

// Where r8..r14 of each mode live, from the record's own description.
struct BankRow {
  // The value of CPSR bits 4:0 that selects the mode this row describes.
  uint32_t mode;
  bool fiq;  // r8..r12 banked as well
  // Returns where r13 lives in this mode for a given cpu, so each row can name a different array
  // or field.
  uint32_t* (*r13)(cpu_t*);
  uint32_t* (*r14)(cpu_t*);
};

// User (0x10) and System (0x1F) both point at GPRs, FIQ keeps r8..r14 in FIQRegs[0..6], and Hyp
// has its own SP_hyp but shares GPRs[14] with User.
const BankRow BankRows[] = {
    {0x10, false, [](cpu_t* c) { return &c->GPRs[13]; }, [](cpu_t* c) { return &c->GPRs[14]; }},
    {0x11, true, [](cpu_t* c) { return &c->FIQRegs[5]; }, [](cpu_t* c) { return &c->FIQRegs[6]; }},
    {0x12, false, [](cpu_t* c) { return &c->IRQRegs[0]; }, [](cpu_t* c) { return &c->IRQRegs[1]; }},
    {0x13, false, [](cpu_t* c) { return &c->SVCRegs[0]; }, [](cpu_t* c) { return &c->SVCRegs[1]; }},
    {0x16, false, [](cpu_t* c) { return &c->MONRegs[0]; }, [](cpu_t* c) { return &c->MONRegs[1]; }},
    {0x17, false, [](cpu_t* c) { return &c->ABTRegs[0]; }, [](cpu_t* c) { return &c->ABTRegs[1]; }},
    {0x1A, false, [](cpu_t* c) { return &c->SP_hyp; }, [](cpu_t* c) { return &c->GPRs[14]; }},
    {0x1B, false, [](cpu_t* c) { return &c->UNDRegs[0]; }, [](cpu_t* c) { return &c->UNDRegs[1]; }},
    {0x1F, false, [](cpu_t* c) { return &c->GPRs[13]; }, [](cpu_t* c) { return &c->GPRs[14]; }},
};

// r13 and r14 come from the row, r8..r12 go to FIQRegs only for FIQ, and every other register goes
// to GPRs: FIQ r10 maps to FIQRegs[2], Supervisor r10 to GPRs[10].
uint32_t* expectedStorage(cpu_t* c, const BankRow& row, uint32_t r) {
  if (r == 13) return row.r13(c);
  if (r == 14) return row.r14(c);
  if (row.fiq && r >= 8) return &c->FIQRegs[r - 8];
  return &c->GPRs[r];
}

TEST_F(StatusTest, CpsrModeWriteSelectsTheBankOfEveryMode) {
  for (const BankRow& row : BankRows) {
    SCOPED_TRACE(row.mode);
    // 0x1C0 sets bits 8, 7 and 6 (A, I, F) besides the mode, so the check below also shows that
    // setMode keeps the bits above the mode field.
    setMode(0x1C0 | row.mode);
    EXPECT_EQ(cpu->Cpsr, 0x1C0 | row.mode);
    for (uint32_t r = 0; r < 15; ++r) {
      // Mode, register number and a fixed low byte, so a value that lands in the wrong slot can be
      // recognised: Abort r9 gives 0x0017095A.
      const uint32_t marker = (row.mode << 16) | (r << 8) | 0x5A;
      emu__setReg(cpu, r, marker);
      EXPECT_EQ(*expectedStorage(cpu, row, r), marker) << "r" << r;
      EXPECT_EQ(emu__getReg(cpu, r), marker) << "r" << r;
      // The by-mode access sees the same register from another mode.
      emu__arm_setCpsr_mode(cpu, row.mode == 0x13 ? 0x17 : 0x13);
      EXPECT_EQ(emu__arm_getRegInMode(cpu, r, row.mode), marker) << "r" << r;
      // The row's mode comes back before the next register, because its emu__setReg must reach
      // this row's bank.
      emu__arm_setCpsr_mode(cpu, row.mode);
    }
  }
}

TEST_F(StatusTest, BankSharingBetweenModes) {
  setMode(0x1D0);  // User
  // 100..114 mark User's r0..r14, so each later read shows whose bank it reached.
  for (uint32_t r = 0; r < 15; ++r) emu__setReg(cpu, r, 100 + r);
  setMode(0x1DF);  // System shares everything with User
  for (uint32_t r = 0; r < 15; ++r) EXPECT_EQ(emu__getReg(cpu, r), 100 + r);
  setMode(0x1D1);  // FIQ: r0..r7 shared, r8..r14 its own
  for (uint32_t r = 0; r < 8; ++r) EXPECT_EQ(emu__getReg(cpu, r), 100 + r);
  // The zeros show FIQ's own r8..r14, not User's 108..114.
  for (uint32_t r = 8; r < 15; ++r) EXPECT_EQ(emu__getReg(cpu, r), 0u);
  setMode(0x1DA);  // Hyp: own r13, User r12 and r14
  EXPECT_EQ(emu__getReg(cpu, 12), 112u);
  // SP_hyp reads 0, not User's 113.
  EXPECT_EQ(emu__getReg(cpu, 13), 0u);
  EXPECT_EQ(emu__getReg(cpu, 14), 114u);
  setMode(0x1D6);  // Monitor: User r12
  // Monitor banks only r13 and r14 in BankRows, so r12 is still User's 112.
  EXPECT_EQ(emu__getReg(cpu, 12), 112u);
}

TEST_F(StatusTest, ConstructionAndResetWriteCpsrThroughTheRuntime) {
  // Supervisor (0x13) with bits 9, 8, 7 and 6 set.
  EXPECT_EQ(cpu->Cpsr, 0x3D3u);
  EXPECT_EQ(cpu->CurrentRegisterMap, cpu->RegisterMap[oxARM_Svc]);
  setMode(0x10);
  auto* reset = oxle::host::getInterfaceAs<oxle_ResetIface>(obj, "ResetIface");
  ASSERT_NE(reset, nullptr);
  // Connected after setMode, so that call is not counted.
  connectIrqClient();
  reset->reset(obj, 0);
  EXPECT_EQ(cpu->Cpsr, 0x3D3u);
  EXPECT_EQ(cpu->CurrentRegisterMap, cpu->RegisterMap[oxARM_Svc]);
  EXPECT_EQ(irq.updates, 1);  // I and F were set again
}

TEST_F(StatusTest, WholeCpsrWriteFromUserToSupervisor) {
  setMode(0x10);
  connectIrqClient();
  emu__arm_setCpsr(cpu, 0x1D3);
  EXPECT_EQ(cpu->Cpsr, 0x1D3u);
  EXPECT_EQ(cpu->CurrentRegisterMap, cpu->RegisterMap[oxARM_Svc]);
  EXPECT_EQ(irq.updates, 1);
  // A mode write changes bits 4:0 and the row only, and tells nobody.
  emu__arm_setCpsr_mode(cpu, 0x17);
  EXPECT_EQ(cpu->Cpsr, 0x1D7u);
  EXPECT_EQ(cpu->CurrentRegisterMap, cpu->RegisterMap[oxARM_Abt]);
  EXPECT_EQ(irq.updates, 1);
}

TEST_F(StatusTest, InvalidModeStoresTheValueAndStops) {
  // Taken before the write, so the row can be shown unchanged after the stop.
  uint32_t** row = cpu->CurrentRegisterMap;
  try {
    // 0x15 is not one of the BankRows modes; the expected text gives the mode field as hex digits
    // with no prefix.
    emu__arm_setCpsr(cpu, 0x1D5);
    FAIL() << "no fatal stop";
  } catch (const Fatal& f) {
    EXPECT_STREQ(f.what(), "invalid ARM mode set (15)");
  }
  // The invalid value stays in Cpsr while CurrentRegisterMap keeps the previous row.
  EXPECT_EQ(cpu->Cpsr, 0x1D5u);
  EXPECT_EQ(cpu->CurrentRegisterMap, row);
}

TEST_F(StatusTest, InterruptControllerNotifications) {
  struct Row {
    const char* what;
    void (*op)(cpu_t*);
    int updates;
  };
  const Row rows[] = {
      {"setCpsr, I and F unchanged", [](cpu_t* c) { emu__arm_setCpsr(c, 0xF00001D0); }, 0},
      {"setCpsr, I cleared", [](cpu_t* c) { emu__arm_setCpsr(c, 0x153); }, 1},
      {"setCpsr, F cleared", [](cpu_t* c) { emu__arm_setCpsr(c, 0x193); }, 1},
      {"setCpsr_i, already set", [](cpu_t* c) { emu__arm_setCpsr_i(c, 1); }, 1},
      {"setCpsr_f, already set", [](cpu_t* c) { emu__arm_setCpsr_f(c, 1); }, 1},
      {"setCpsr_i, cleared", [](cpu_t* c) { emu__arm_setCpsr_i(c, 0); }, 1},
      {"setCpsr_mask, c byte clears I", [](cpu_t* c) { emu__arm_setCpsr_mask(c, 0x13, 1); }, 1},
      {"setCpsr_mask, f byte only", [](cpu_t* c) { emu__arm_setCpsr_mask(c, 0xF0000000, 8); }, 0},
      {"setCpsr_mode", [](cpu_t* c) { emu__arm_setCpsr_mode(c, 0x17); }, 0},
      {"other field writes",
       [](cpu_t* c) {
         emu__arm_setCpsr_a(c, 0);
         emu__arm_setCpsr_e(c, 0);
         emu__arm_setCpsr_t(c, 1);
         emu__arm_setCpsr_icc(c, 1, 1, 1, 1);
         emu__arm_setCpsr_it(c, 0xFF);
       },
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    setMode(0x1D3);
    // The counter keeps counting across rows, so it is zeroed by hand.
    irq.updates = 0;
    // Reconnected on every row because the end of the previous row empties IrqClient.
    connectIrqClient();
    row.op(cpu);
    EXPECT_EQ(irq.updates, row.updates);
    // Without a controller nothing is called.
    cpu->IrqClient = {};
    // The first run may have changed the mode or the masks, so the op runs again from the same
    // start with no client, and it only has to complete.
    setMode(0x1D3);
    row.op(cpu);
  }
}

TEST_F(StatusTest, MaskedCpsrWrites) {
  struct Row {
    uint32_t mask;
    uint32_t expected;
    oxle_ARMMode row;
  };
  // old and value differ in every byte, so each byte of the result shows where it came from.
  const uint32_t old = 0x5A5A5AD3;    // Supervisor
  const uint32_t value = 0xA5A5A5D7;  // Abort
  // Mask bit n takes byte n from value: 0x9 takes bytes 3 and 0 from value and bytes 2 and 1 from
  // old, giving 0xA55A5AD7. Only masks with bit 0 set change the mode, and with it the row.
  const Row rows[] = {
      {0x0, 0x5A5A5AD3, oxARM_Svc}, {0x1, 0x5A5A5AD7, oxARM_Abt}, {0x2, 0x5A5AA5D3, oxARM_Svc},
      {0x4, 0x5AA55AD3, oxARM_Svc}, {0x8, 0xA55A5AD3, oxARM_Svc}, {0x9, 0xA55A5AD7, oxARM_Abt},
      {0xF, 0xA5A5A5D7, oxARM_Abt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mask);
    setMode(old);
    emu__arm_setCpsr_mask(cpu, value, r.mask);
    EXPECT_EQ(cpu->Cpsr, r.expected);
    EXPECT_EQ(cpu->CurrentRegisterMap, cpu->RegisterMap[r.row]);
  }
}

TEST_F(StatusTest, SpsrSlotsOfEveryMode) {
  const struct {
    uint32_t mode;
    int slot;
  } slots[] = {{0x11, 0}, {0x12, 1}, {0x13, 2}, {0x16, 3}, {0x17, 4}, {0x1A, 5}, {0x1B, 6}};
  for (const auto& s : slots) {
    SCOPED_TRACE(s.mode);
    // Cleared each time, so a write to any other slot would show as nonzero.
    std::memset(cpu->SPSR, 0, sizeof cpu->SPSR);
    emu__arm_setSpsr(cpu, s.mode, 0x12345678);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(cpu->SPSR[i], i == s.slot ? 0x12345678u : 0u);
    EXPECT_EQ(emu__arm_getSpsr(cpu, s.mode), 0x12345678u);
  }
  // Masked write of the Abort SPSR, s byte only.
  setMode(0x1D7);
  cpu->SPSR[4] = 0x11223344;
  // 0b0100 selects byte 2 only: 0x11223344 becomes 0x11BB3344, and CPSR stays as it was even
  // though the current mode is Abort.
  emu__arm_setSpsr_mask(cpu, 0x17, 0xAABBCCDD, 0b0100);
  EXPECT_EQ(cpu->SPSR[4], 0x11BB3344u);
  EXPECT_EQ(cpu->Cpsr, 0x1D7u);
}

TEST_F(StatusTest, ModesWithoutSpsrReadCpsrAndIgnoreWrites) {
  setMode(0x1D0);
  // User and System have no SPSR, and 0x15, 0x00, 0x20 and all ones are no valid mode.
  for (uint32_t mode : {0x10u, 0x1Fu, 0x15u, 0x00u, 0x20u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(mode);
    for (int i = 0; i < 7; ++i) cpu->SPSR[i] = 0x100 + i;
    oxle::host::clearLogs();
    // The read falls back to the current CPSR.
    EXPECT_EQ(emu__arm_getSpsr(cpu, mode), 0x1D0u);
    emu__arm_setSpsr(cpu, mode, 0xDEADBEEF);
    emu__arm_setSpsr_mask(cpu, mode, 0xDEADBEEF, 0xF);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(cpu->SPSR[i], 0x100u + i);
    EXPECT_EQ(cpu->Cpsr, 0x1D0u);
    // One error for each of the three calls: the read and both writes.
    EXPECT_EQ(logs(LogLevel::Error).size(), 3u);
  }
}

TEST_F(StatusTest, FlagAndFieldWritesChangeOnlyTheirBits) {
  // Q (bit 27), IT (26:25 and 15:10) and GE (19:16) are set while N, Z, C and V are clear, so each
  // write below shows only its own bits.
  const uint32_t base = 0x0F0FFC13 & ~0xF0000000u;  // Q, IT, GE set, Supervisor
  setMode(base);
  // The arguments are N, Z, C and V: (1,0,1,0) gives 0xA in the top nibble.
  emu__arm_setCpsr_icc(cpu, 1, 0, 1, 0);
  EXPECT_EQ(cpu->Cpsr, base | 0xA0000000);
  // Only N and Z are written, and C keeps the 1 from the call before, giving 0x6.
  emu__arm_setCpsr_nz(cpu, 0, 1);
  EXPECT_EQ(cpu->Cpsr, base | 0x60000000);
  // 0x19 keeps 0x9, which is N and V.
  emu__arm_setCpsr_icc_bits(cpu, 0x19);  // only the low four bits count
  EXPECT_EQ(cpu->Cpsr, base | 0x90000000);
  EXPECT_TRUE(emu__arm_getCond_N(cpu));
  EXPECT_FALSE(emu__arm_getCond_Z(cpu));
  EXPECT_FALSE(emu__arm_getCond_C(cpu));
  EXPECT_TRUE(emu__arm_getCond_V(cpu));

  setMode(0x13);
  // The first argument goes to bit 19 (GE3) and the last to bit 16 (GE0): (1,0,1,1) gives 0xB in
  // bits 19:16, so GE2 alone reads false.
  emu__arm_setCpsr_ge(cpu, 1, 0, 1, 1);
  EXPECT_EQ(cpu->Cpsr, 0x000B0013u);
  EXPECT_TRUE(emu__arm_getCpsr_ge(cpu, 0));
  EXPECT_TRUE(emu__arm_getCpsr_ge(cpu, 1));
  EXPECT_FALSE(emu__arm_getCpsr_ge(cpu, 2));
  EXPECT_TRUE(emu__arm_getCpsr_ge(cpu, 3));
  emu__arm_setCpsr_q(cpu, 1);
  EXPECT_EQ(cpu->Cpsr, 0x080B0013u);
  emu__arm_setCpsr_q(cpu, 0);
  EXPECT_EQ(cpu->Cpsr, 0x000B0013u);

  struct Bit {
    void (*set)(cpu_t*, uint32_t);
    bool (*get)(cpu_t*);
    uint32_t mask;
  };
  const Bit bits[] = {
      {emu__arm_setCpsr_j, emu__arm_getCpsr_j, 1u << 24}, {emu__arm_setCpsr_e, emu__arm_getCpsr_e, 1u << 9},
      {emu__arm_setCpsr_a, emu__arm_getCpsr_a, 1u << 8},  {emu__arm_setCpsr_i, emu__arm_getCpsr_i, 1u << 7},
      {emu__arm_setCpsr_f, emu__arm_getCpsr_f, 1u << 6},  {emu__arm_setCpsr_t, emu__arm_getCpsr_t, 1u << 5}};
  for (const Bit& b : bits) {
    SCOPED_TRACE(b.mask);
    setMode(0x13);
    b.set(cpu, 3);  // bit 0 of the argument counts
    EXPECT_EQ(cpu->Cpsr, 0x13 | b.mask);
    EXPECT_TRUE(b.get(cpu));
    // 2 has bit 0 clear, so the bit is cleared and CPSR is back to a bare 0x13.
    b.set(cpu, 2);
    EXPECT_EQ(cpu->Cpsr, 0x13u);
    EXPECT_FALSE(b.get(cpu));
  }
}

TEST_F(StatusTest, ModePredicates) {
  struct Row {
    uint32_t mode;
    bool user, system, userOrSystem, notUser, hyp;
  };
  // 0x00 is no valid mode yet counts as not User, so notUser holds for every mode except 0x10.
  const Row rows[] = {{0x10, true, false, true, false, false},
                      {0x1F, false, true, true, true, false},
                      {0x13, false, false, false, true, false},
                      {0x1A, false, false, false, true, true},
                      {0x00, false, false, false, true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    // Written straight into Cpsr with no runtime call, so the predicates read the field alone.
    cpu->Cpsr = 0x1C0 | r.mode;
    EXPECT_EQ(emu__arm_getCpsr_mode(cpu), r.mode);
    EXPECT_EQ(emu__arm_currentModeIsUser(cpu), r.user);
    EXPECT_EQ(emu__arm_currentModeIsSystem(cpu), r.system);
    EXPECT_EQ(emu__arm_currentModeIsUserOrSystem(cpu), r.userOrSystem);
    EXPECT_EQ(emu__arm_currentModeIsNotUser(cpu), r.notUser);
    EXPECT_EQ(emu__arm_currentModeIsHyp(cpu), r.hyp);
  }
}

TEST_F(StatusTest, ItStateFieldsAndAdvance) {
  setMode(0x13);
  emu__arm_setCpsr_it(cpu, 0xFF);
  // IT[1:0] sits in bits 26:25 and IT[7:2] in bits 15:10, so 0xFF fills 0x0600FC00.
  EXPECT_EQ(cpu->Cpsr, 0x0600FC13u);
  emu__arm_setCpsr_it(cpu, 0x1B6);  // only eight bits
  EXPECT_EQ(emu__arm_getCpsr_it(cpu), 0xB6u);
  // No bit outside the IT field changed.
  EXPECT_EQ(cpu->Cpsr & ~0x0600FC00u, 0x13u);

  struct Row {
    uint32_t it;
    bool inBlock, last;
    uint32_t cond;
    uint32_t advanced;
  };
  // The condition is IT[7:4], and 14 when IT is zero. The last instruction is the one where
  // IT[3:0] is 1000. Advancing 0x0C gives 0x18: bit 4 moves into the condition and turns EQ (0)
  // into NE (1).
  const Row rows[] = {
      {0x00, false, false, 14, 0x00},  // outside any block
      {0x18, true, true, 1, 0x00},     // last instruction, NE
      {0x04, true, false, 0, 0x08},    // EQ with three more to go
      {0x0C, true, false, 0, 0x18},   {0xAE, true, false, 10, 0xBC},
      {0xF1, true, false, 15, 0xE2},  // a condition-15 block
      {0x08, true, true, 0, 0x00},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.it);
    emu__arm_setCpsr_it(cpu, r.it);
    EXPECT_EQ(emu__thumb_inItBlock(cpu), r.inBlock);
    EXPECT_EQ(emu__thumb_lastInItBlock(cpu), r.last);
    EXPECT_EQ(emu__thumb_currentCond(cpu), r.cond);
    emu__thumb_itAdvance(cpu);
    EXPECT_EQ(emu__arm_getCpsr_it(cpu), r.advanced);
    EXPECT_EQ(cpu->Cpsr & ~0x0600FC00u, 0x13u);
  }
}

// The IT rules work on CPSR in place: every IT state against the rules on IT[7:0], with
// every other bit of CPSR clear and set.
TEST_F(StatusTest, ItStateInPlaceEveryState) {
  // One pass with every other bit clear and one with every other bit set, so a mask that spills
  // outside IT shows in one of them.
  for (const uint32_t others : {0x13u, ~0x0600FC00u}) {
    for (uint32_t it = 0; it < 256; ++it) {
      SCOPED_TRACE(it);
      cpu->Cpsr = others;
      emu__arm_setCpsr_it(cpu, it);
      const uint32_t cond = it == 0 ? 14 : it >> 4;
      EXPECT_EQ(emu__thumb_currentCond(cpu), cond);
      // The expected result is bit NZCV of Pass[cond]; NZCV is 0 in the first pass and 15 in the
      // second.
      EXPECT_EQ(emu__thumb_testCond(cpu), ((oxle::arm::rt::Conditions.Pass[cond] >> (others >> 28)) & 1) != 0);
      emu__thumb_itAdvance(cpu);
      // The block ends when IT[2:0] is zero. Otherwise IT[7:5] stays and IT[4:0] shifts left by
      // one within five bits: 0xAE gives 0xA0 | 0x1C = 0xBC.
      EXPECT_EQ(emu__arm_getCpsr_it(cpu), (it & 7) == 0 ? 0 : (it & 0xE0) | ((it << 1) & 0x1F));
      EXPECT_EQ(cpu->Cpsr & ~0x0600FC00u, others & ~0x0600FC00u);
    }
  }
}

TEST_F(StatusTest, InstructionSetCode) {
  const struct {
    uint32_t bits;
    uint32_t isa;
  } rows[] = {{0, 0}, {1u << 5, 1}, {1u << 24, 2}, {(1u << 24) | (1u << 5), 3}};
  for (const auto& r : rows) {
    cpu->Cpsr = 0x13 | r.bits;
    EXPECT_EQ(emu__getISA(cpu), r.isa);
  }
  cpu->Cpsr = 0x13;
  emu__setISA(cpu, 3);
  // 3 sets J and T on top of 0x13: 0x01000000 | 0x20 | 0x13.
  EXPECT_EQ(cpu->Cpsr, 0x01000033u);
  emu__setISA(cpu, 0);
  EXPECT_EQ(cpu->Cpsr, 0x13u);
}

TEST_F(StatusTest, HypAndSecurityViews) {
  // TE is HSCTLR bit 30 and EE is bit 25; each value sets one of them and checks that the other
  // reads false.
  cpu->HSCTLR = 1u << 30;
  EXPECT_TRUE(emu__arm_getHsctlr_TE(cpu));
  EXPECT_FALSE(emu__arm_getHsctlr_EE(cpu));
  cpu->HSCTLR = 1u << 25;
  EXPECT_FALSE(emu__arm_getHsctlr_TE(cpu));
  EXPECT_TRUE(emu__arm_getHsctlr_EE(cpu));
  emu__arm_setELR_hyp(cpu, 0x1234);
  EXPECT_EQ(cpu->ELR_hyp, 0x1234u);
  cpu->SCR = 0xFFFFFFFF;
  EXPECT_FALSE(emu__arm_getScr_ea(cpu));
  EXPECT_FALSE(emu__arm_getScr_fiq(cpu));
  EXPECT_FALSE(emu__arm_getScr_irq(cpu));
}

}  // namespace
}  // namespace rttest
