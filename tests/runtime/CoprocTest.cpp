// Coprocessor acceptance and transfers, hints, SETEND, CDP and the exclusive monitor.
#include <cstring>

#include "RuntimeFixture.h"

namespace rttest {
namespace {

// A coprocessor that records what it is asked.
struct FakeCoproc {
  // accept decides what accepts answers, and asked counts calls to accepts so the tests can tell
  // whether the object was consulted at all.
  bool accept = true;
  int asked = 0;
  uint32_t lastCp = 0, lastInstr = 0;
  std::vector<uint32_t> sent;
  // Canned replies for the one-word and two-word reads.
  uint32_t word = 0x600DF00D;
  uint64_t pair = 0x1111222233334444ull;

  // Each callback recovers the fake from the object pointer that plug stored in the slot.
  static FakeCoproc* self(void* o) { return static_cast<FakeCoproc*>(o); }
  static uint8_t accepts(void* o, uint32_t cp, uint32_t instr) {
    FakeCoproc* c = self(o);
    ++c->asked;
    c->lastCp = cp;
    c->lastInstr = instr;
    // Answers 7 rather than 1, so a true result in the tests shows that a nonzero answer counts as
    // acceptance.
    return c->accept ? 7 : 0;
  }
  static uint32_t getOne(void* o, uint32_t cp, uint32_t instr) {
    self(o)->lastCp = cp;
    self(o)->lastInstr = instr;
    return self(o)->word;
  }
  static uint64_t getTwo(void* o, uint32_t, uint32_t) { return self(o)->pair; }
  static void sendOne(void* o, uint32_t v, uint32_t cp, uint32_t instr) {
    self(o)->sent = {v};
    self(o)->lastCp = cp;
    self(o)->lastInstr = instr;
  }
  // Keeps the argument order, so a send of (2, 1) records {2, 1}.
  static void sendTwo(void* o, uint32_t v0, uint32_t v1, uint32_t, uint32_t) { self(o)->sent = {v0, v1}; }
  // The positional initializer must follow the member order of oxle_ARMCoProcessorIface.
  static constexpr oxle_ARMCoProcessorIface Iface = {accepts, getOne, getTwo, sendOne, sendTwo};
};

class CoprocTest : public RuntimeTest {
 protected:
  // Every slot plugged here shares one fake, so lastCp shows which slot number reached it.
  void plug(uint32_t cp) { cpu->CP[cp] = {&fake, &FakeCoproc::Iface}; }
  FakeCoproc fake;
};

// MRC/MCR p<cp>, 0, r<rt>, c<crn>, c0, 0 with a condition.
constexpr uint32_t mrc(uint32_t cond, uint32_t cp, uint32_t crn, uint32_t rt) {
  // opc1, CRm and opc2 stay 0. Bit 20 set makes the read form, and bit 4 set separates it from
  // CDP; for example, mrc(0xE, 15, 1, 0) is 0xEE110F10.
  return (cond << 28) | 0x0E100010u | (crn << 16) | (rt << 12) | (cp << 8);
}
constexpr uint32_t mcr(uint32_t cond, uint32_t cp, uint32_t crn, uint32_t rt) {
  // Clearing bit 20 gives the write form, so mcr(0xE, 15, 1, 0) is 0xEE010F10.
  return mrc(cond, cp, crn, rt) & ~(1u << 20);
}

TEST_F(CoprocTest, Cp15Filters) {
  struct Row {
    const char* what;
    uint32_t instr;
    uint32_t mode;
    bool connected;
    bool objectAccepts;
    bool asked;
    bool accepted;
  };
  // CP15 is filtered by instruction shape, not by CPACR. CRn 4, Rt 15, the 0xF condition, the CDP
  // and LDC shapes and an empty slot are refused before the object is asked; an accepted shape
  // still needs the object's yes.
  const Row rows[] = {
      {"MRC SCTLR", mrc(0xE, 15, 1, 0), 0x13, true, true, true, true},
      {"MRC refused by the object", mrc(0xE, 15, 1, 0), 0x13, true, false, true, false},
      {"MCR SCTLR from User, CPACR has no say", mcr(0xE, 15, 1, 2), 0x10, true, true, true, true},
      {"MRC conditional NE", mrc(0x1, 15, 9, 3), 0x13, true, true, true, true},
      {"MRC c4", mrc(0xE, 15, 4, 0), 0x13, true, true, false, false},
      {"MCR c4", mcr(0xE, 15, 4, 0), 0x13, true, true, false, false},
      {"MRC Rt = r15", mrc(0xE, 15, 1, 15), 0x13, true, true, false, false},
      {"MRC2", mrc(0xF, 15, 1, 0), 0x13, true, true, false, false},
      {"MCR2", mcr(0xF, 15, 1, 0), 0x13, true, true, false, false},
      {"CDP form", mrc(0xE, 15, 1, 0) & ~0x10u, 0x13, true, true, false, false},
      {"LDC form", 0xED900F00u, 0x13, true, true, false, false},
      {"empty slot", mrc(0xE, 15, 1, 0), 0x13, false, true, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh fake for each row resets asked and the last arguments.
    fake = FakeCoproc{};
    fake.accept = r.objectAccepts;
    cpu->CP[15] = {};
    if (r.connected) plug(15);
    cpu->CPACR = 0;  // would deny every other coprocessor
    // Only the low mode bits vary between rows.
    setMode(0x1C0 | r.mode);
    EXPECT_EQ(emu__arm_coprocAccepted(cpu, 15, r.instr), r.accepted);
    EXPECT_EQ(fake.asked, r.asked ? 1 : 0);
    if (r.asked) {
      EXPECT_EQ(fake.lastCp, 15u);
      EXPECT_EQ(fake.lastInstr, r.instr);
    }
  }
}

TEST_F(CoprocTest, CpacrFieldsAndPrivilege) {
  struct Row {
    uint32_t cp;
    uint32_t field;
    uint32_t mode;
    bool connected;
    bool asked;
  };
  // Fields 0 and 2 refuse in any mode, field 1 admits every listed mode except 0x10, and field 3
  // admits all. An empty slot refuses even with field 3.
  const Row rows[] = {
      {3, 0, 0x13, true, false}, {3, 0, 0x10, true, false},  {3, 2, 0x13, true, false},   {3, 2, 0x10, true, false},
      {3, 1, 0x13, true, true},  {3, 1, 0x10, true, false},  {3, 1, 0x1F, true, true},    {3, 3, 0x13, true, true},
      {3, 3, 0x10, true, true},  {3, 3, 0x13, false, false}, {0, 3, 0x10, true, true},    {9, 1, 0x12, true, true},
      {12, 3, 0x10, true, true}, {13, 1, 0x10, true, false}, {13, 3, 0x17, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "cp" << r.cp << " field " << r.field << " mode " << r.mode
                                      << (r.connected ? "" : " empty"));
    fake = FakeCoproc{};
    for (auto& slot : cpu->CP) slot = {};
    if (r.connected) plug(r.cp);
    // Every other field allows everything, so only the right field can refuse.
    cpu->CPACR = ~(3u << (2 * r.cp)) | (r.field << (2 * r.cp));
    setMode(0x1C0 | r.mode);
    const uint32_t instr = mrc(0xE, r.cp, 1, 0);
    EXPECT_EQ(emu__arm_coprocAccepted(cpu, r.cp, instr), r.asked);
    EXPECT_EQ(fake.asked, r.asked ? 1 : 0);
    // The object's refusal counts as well.
    if (r.asked) {
      fake.accept = false;
      // Acceptance therefore needs both the CPACR field and the object's yes.
      EXPECT_FALSE(emu__arm_coprocAccepted(cpu, r.cp, instr));
      EXPECT_EQ(fake.lastCp, r.cp);
      EXPECT_EQ(fake.lastInstr, instr);
    }
  }
}

TEST_F(CoprocTest, Cp14StopsTheSimulation) {
  plug(14);
  // With CPACR fully open, the stop can come only from the cp14 check, which fires before the
  // object is asked. The fixture's fatal handler turns the stop into Fatal.
  cpu->CPACR = 0xFFFFFFFF;
  try {
    emu__arm_coprocAccepted(cpu, 14, mrc(0xE, 14, 0, 0));
    FAIL() << "no fatal stop";
  } catch (const Fatal& f) {
    EXPECT_STREQ(f.what(), "cp14 not yet supported");
  }
  EXPECT_EQ(fake.asked, 0);
}

TEST_F(CoprocTest, TransfersReachTheSlot) {
  // Transfers pass the cp number and the instruction through to the slot's callbacks unchanged.
  plug(15);
  plug(5);
  const uint32_t instr = mrc(0xE, 15, 1, 0);
  EXPECT_EQ(emu__arm_coprocGetOneWord(cpu, 15, instr), 0x600DF00Du);
  EXPECT_EQ(fake.lastCp, 15u);
  EXPECT_EQ(fake.lastInstr, instr);
  emu__arm_coprocSendOneWord(cpu, 0xABCD, 5, 0x1234);
  EXPECT_EQ(fake.sent, std::vector<uint32_t>({0xABCD}));
  EXPECT_EQ(fake.lastCp, 5u);
  EXPECT_EQ(fake.lastInstr, 0x1234u);
  EXPECT_EQ(emu__arm_coprocGetTwoWords(cpu, 5, 0), 0x1111222233334444ull);
  emu__arm_coprocSendTwoWords(cpu, 2, 1, 5, 0);
  EXPECT_EQ(fake.sent, std::vector<uint32_t>({2, 1}));
}

TEST_F(CoprocTest, CdpStopsTheSimulation) {
  try {
    emu__arm_cdp(cpu, 0xEE000A00);
    FAIL() << "no fatal stop";
  } catch (const Fatal& f) {
    EXPECT_STREQ(f.what(), "cdp not implemented");
  }
}

TEST_F(CoprocTest, RegisterAccessOutsideTheInterfaceIsLogged) {
  // Direct register access is not served: the read answers 0, and each call logs one error naming
  // the cp and the register.
  EXPECT_EQ(emu__arm_getCPReg(cpu, 15, 3), 0u);
  emu__arm_setCPReg(cpu, 14, 2, 7);
  EXPECT_EQ(logs(LogLevel::Error), (std::vector<std::string>{"coprocessor register read (cp15, register 3) not supported",
                                                             "coprocessor register write (cp14, register 2) not supported"}));
}

TEST_F(CoprocTest, HintsAndSetend) {
  armv7_t before;
  std::memcpy(&before, cpu, sizeof before);
  // Hints and barriers change nothing and log nothing, while the debug hint and SETEND only log at
  // info level.
  emu__arm_yield(cpu);
  emu__arm_wfe(cpu);
  emu__arm_sendEvent(cpu);
  emu__arm_wfi(cpu);
  emu__arm_dataMemoryBarrier(cpu, 0x100, 15);
  emu__arm_dataSyncBarrier(cpu, 0x100, 15);
  emu__arm_instructionSyncBarrier(cpu, 0x100, 15);
  EXPECT_TRUE(oxle::host::logRecords().empty());
  emu__arm_debugHint(cpu, 0x1008, 5);
  emu__arm_setEndianess(cpu, true);
  emu__arm_setEndianess(cpu, false);
  EXPECT_EQ(std::memcmp(&before, cpu, sizeof before), 0);  // CPSR.E untouched
  const auto info = logs(LogLevel::Info);
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0], "debug hint @ 0x00001008 option = 5");
  EXPECT_EQ(info[1], "switch endianess to 1 (not supported)");
  EXPECT_EQ(info[2], "switch endianess to 0 (not supported)");
}

TEST_F(CoprocTest, ExclusiveMonitor) {
  enum Op { Load, Store, Clear, ModeSwitch };
  struct Step {
    Op op;
    // Size defaults to 4; Clear and ModeSwitch ignore the address fields.
    uint32_t addr = 0, size = 4;
    bool passes = false;  // stores only
  };
  struct Row {
    const char* what;
    std::vector<Step> steps;
  };
  // A store succeeds only when its address and size match the last exclusive load, and any store,
  // passing or failing, clears the mark. A mode switch through setCpsr_mode keeps it.
  const Row rows[] = {
      {"load then store", {{Load, 0x100}, {Store, 0x100, 4, true}}},
      {"a second store fails", {{Load, 0x100}, {Store, 0x100, 4, true}, {Store, 0x100, 4, false}}},
      {"store without load", {{Store, 0x100, 4, false}}},
      {"other address", {{Load, 0x100}, {Store, 0x104, 4, false}, {Store, 0x100, 4, false}}},
      {"other size", {{Load, 0x100, 8}, {Store, 0x100, 4, false}}},
      {"double word", {{Load, 0x100, 8}, {Store, 0x100, 8, true}}},
      {"clrex", {{Load, 0x100}, {Clear}, {Store, 0x100, 4, false}}},
      {"last load wins", {{Load, 0x100}, {Load, 0x200, 1}, {Store, 0x100, 4, false}}},
      {"interrupted by another exclusive pair",
       {{Load, 0x100}, {Load, 0x100}, {Store, 0x100, 4, true}, {Store, 0x100, 4, false}}},
      {"mode switch keeps the mark", {{Load, 0x100}, {ModeSwitch}, {Store, 0x100, 4, true}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row starts with the mark cleared and the same mode, so rows do not leak into each
    // other.
    emu__arm_clrex(cpu);
    setMode(0x1D3);
    for (const Step& s : r.steps) {
      switch (s.op) {
        case Load:
          emu__arm_setExclusiveMonitor(cpu, s.addr, s.size);
          break;
        case Store:
          EXPECT_EQ(emu__arm_getExclusiveMonitor(cpu, s.addr, s.size), s.passes);
          break;
        case Clear:
          emu__arm_clrex(cpu);
          break;
        case ModeSwitch:
          emu__arm_setCpsr_mode(cpu, 0x12);
          break;
      }
    }
  }
}

}  // namespace
}  // namespace rttest
