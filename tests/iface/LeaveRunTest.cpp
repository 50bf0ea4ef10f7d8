// The operations that other models call to leave the current instruction: raiseTrap,
// leaveEmuCore, enterIdleMode and the InvalidMemAccessIface slots, during a run and outside
// one; and the host RAM and device page reaching them.
#include <cstdint>
#include <functional>
#include <string>

#include "iface/IfaceFixture.h"
#include "oxle-host/Models.h"

namespace ifacetest {
namespace {

using LeaveRunTest = IfaceTest;

// Each trap is raised from User mode at pc 0x100, both inside and outside a run. Trap 8 enters
// Supervisor at vector 0x08, trap 0 enters Abort at 0x10 and trap 9 enters Undefined at 0x04. The
// banked r14 of the new mode holds pc + 4, except for trap 0, which stores pc + 8 (0x108). Entry
// adds 4 cycles (50 → 54). Inside a run the call jumps back with code 2; outside one it returns.
TEST_F(LeaveRunTest, RaiseTrapEntersTheExceptionThenReentersWithCode2) {
  struct Case {
    int32_t trap;
    uint32_t mode;
    uint32_t vector;
    // Points at the banked r14 slot of the mode the trap enters; linkValue is what that slot must
    // hold afterwards.
    uint32_t* link;
    uint32_t linkValue;
  };
  const Case cases[] = {{8, 0x13, 0x08, &cpu->SVCRegs[1], 0x104},
                        {0, 0x17, 0x10, &cpu->ABTRegs[1], 0x108},
                        {9, 0x1B, 0x04, &cpu->UNDRegs[1], 0x104}};
  for (bool running : {true, false})
    for (const Case& c : cases) {
      // The previous case left the processor in an exception mode with the pc at a vector, so
      // mode, pc and counters are reset before each case.
      setMode(0x10);
      cpu->GPRs[15] = 0x100;
      cpu->Super.Cycles = 50;
      cpu->Super.Steps = 7;
      auto raise = [&] { ci->raiseTrap(cpu, c.trap); };
      // Outside a run, jumpCode reports NoJump when raiseTrap returns instead of jumping.
      const int code = running ? inRun(raise) : rttest::jumpCode(cpu, raise);
      EXPECT_EQ(code, running ? 2 : NoJump) << c.trap;
      EXPECT_EQ(cpu->Cpsr & 0x1F, c.mode) << c.trap;
      EXPECT_EQ(cpu->GPRs[15], c.vector) << c.trap;
      EXPECT_EQ(*c.link, c.linkValue) << c.trap;
      EXPECT_EQ(cpu->Super.Cycles, 54) << c.trap;
      EXPECT_EQ(cpu->Super.Steps, 7) << "the framework's trap counts no instruction";
    }
}

// raiseTrapNoJmp takes the exception inside a run and returns 0 without jumping. Trap 4 enters IRQ
// mode (0x12) at vector 0x18, and IRQ r14 gets 0x200 + 4.
TEST_F(LeaveRunTest, RaiseTrapNoJmpReturns) {
  cpu->GPRs[15] = 0x200;
  const int code = inRun([&] { EXPECT_EQ(ci->raiseTrapNoJmp(cpu, 4), 0); });
  EXPECT_EQ(code, NoJump);
  EXPECT_EQ(cpu->Cpsr & 0x1F, 0x12u);
  EXPECT_EQ(cpu->IRQRegs[1], 0x204u);
  EXPECT_EQ(cpu->GPRs[15], 0x18u);
}

// 13 is one past the table, and -1 and INT32_MIN cover the negative side. Each bad number leaves
// the record untouched and logs one error per call, so the two calls give two identical lines.
TEST_F(LeaveRunTest, TrapNumbersOutsideTheTableAreLoggedAndIgnored) {
  for (int32_t trap : {13, -1, INT32_MIN}) {
    const std::string log = "invalid trap number " + std::to_string(trap);
    // Cleared for each number, so the expected log holds exactly this number's two lines.
    oxle::host::clearLogs();
    auto before = snapshot();
    EXPECT_EQ(ci->raiseTrapNoJmp(cpu, trap), -1);
    EXPECT_TRUE(snapshot() == before);
    int code = inRun([&] {
      // Retaken inside the lambda, so the comparison covers only raiseTrap and not whatever inRun
      // changes before calling it.
      before = snapshot();
      ci->raiseTrap(cpu, trap);
      EXPECT_TRUE(snapshot() == before);
    });
    EXPECT_EQ(code, NoJump);
    EXPECT_EQ(logs(LogLevel::Error), (std::vector<std::string>{log, log}));
  }
}

TEST_F(LeaveRunTest, LeaveEmuCorePassesTheReasonAsReentryCode) {
  // Each pair is a reason and the code inRun must report. The re-entry code equals the reason
  // number, and the unnamed reason 12 passes through unchanged.
  const std::pair<int, int> reasons[] = {{oxCER_Break, 5}, {oxCER_WatchR, 6}, {oxCER_WatchW, 7}, {oxCER_Early, 8},
                                         {oxCER_Halt, 3},  {oxCER_Event, 4},  {oxCER_Trap, 2},   {12, 12},
                                         {oxCER_Normal, 1}};  // a jump with 0 arrives as 1
  cpu->GPRs[15] = 0x300;
  for (auto [reason, arrives] : reasons) {
    const int code = inRun([&] { ci->leaveEmuCore(cpu, static_cast<oxle_CpuExitReason>(reason)); });
    EXPECT_EQ(code, arrives) << reason;
  }
  // Nine jumps later the pc still holds 0x300: leaving the core does not move it.
  EXPECT_EQ(cpu->GPRs[15], 0x300u);
  EXPECT_TRUE(logs(LogLevel::Error).empty());
}

// The error names the reason by number; with no run to leave, the call only returns.
TEST_F(LeaveRunTest, LeaveEmuCoreOutsideARunLogsAndReturns) {
  const int code = rttest::jumpCode(cpu, [&] { ci->leaveEmuCore(cpu, oxCER_Break); });
  EXPECT_EQ(code, NoJump);
  EXPECT_EQ(logs(LogLevel::Error), std::vector<std::string>{"leaveEmuCore(5) outside a run"});
}

// From Nominal, enterIdleMode sets Idling and pulls NextEvent down to the current cycle count
// (5000 → 900), without jumping, even in a run. From Halted or Idling, a run is left with code 1,
// and outside a run nothing happens. State and NextEvent stay as they were in both of those cases.
TEST_F(LeaveRunTest, EnterIdleMode) {
  struct Case {
    oxle_CpuState state;
    bool running;
    int code;
    oxle_CpuState after;
  };
  const Case cases[] = {
      {oxCS_Nominal, true, NoJump, oxCS_Idling}, {oxCS_Nominal, false, NoJump, oxCS_Idling},
      {oxCS_Halted, true, 1, oxCS_Halted},       {oxCS_Idling, true, 1, oxCS_Idling},  // state dispatch
      {oxCS_Halted, false, NoJump, oxCS_Halted}, {oxCS_Idling, false, NoJump, oxCS_Idling},
  };
  for (const Case& c : cases) {
    cpu->Super.State = c.state;
    cpu->Super.Cycles = 900;
    cpu->Super.NextEvent = 5000;
    auto idle = [&] { ci->enterIdleMode(cpu); };
    const int code = c.running ? inRun(idle) : rttest::jumpCode(cpu, idle);
    EXPECT_EQ(code, c.code) << c.state << " " << c.running;
    EXPECT_EQ(cpu->Super.State, c.after) << c.state << " " << c.running;
    EXPECT_EQ(cpu->Super.NextEvent, c.state == oxCS_Nominal ? 900 : 5000) << c.state << " " << c.running;
    EXPECT_EQ(cpu->Super.Steps, 0);
  }
}

// A jump to an outer run passes over the frames of a run nested in it.
TEST_F(LeaveRunTest, JumpToAnOuterRunDropsTheNestedOne) {
  // A second processor, so that a run of another object can be nested inside cpu's run.
  oxle_Object* other = oxle::host::createObject("ARMv7-R", "nested");
  auto* cpu2 = reinterpret_cast<cpu_t*>(other);
  {
    // Marks cpu as running for this block; after the block ends, cpu no longer counts as running.
    oxle::arm::RunMark outer(cpu);
    const int code = rttest::jumpCode(cpu, [&] {
      oxle::arm::RunMark inner(cpu2);
      rttest::jumpCode(cpu2, [&] {
        EXPECT_TRUE(oxle::arm::isRunning(cpu));
        EXPECT_TRUE(oxle::arm::isRunning(cpu2));
        // Leaves the outer processor from inside the inner run. The jump lands in the outer
        // jumpCode with 7 (WatchW), so the ADD_FAILURE after the inner call is never reached.
        ci->leaveEmuCore(cpu, oxCER_WatchW);
      });
      ADD_FAILURE() << "returned to the nested run";
    });
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(oxle::arm::isRunning(cpu));
    // After the jump, cpu2 no longer counts as running, so a later leaveEmuCore on it only logs
    // and returns.
    EXPECT_FALSE(oxle::arm::isRunning(cpu2));
    EXPECT_EQ(rttest::jumpCode(cpu2, [&] { ci->leaveEmuCore(cpu2, oxCER_Break); }), NoJump);
  }
  EXPECT_FALSE(oxle::arm::isRunning(cpu));
  oxle::host::destroyObject(other);
}

// ---- Accesses that memory cannot serve.

struct InvalidCase {
  const char* what;
  // Pointer to the function-pointer member of the table to call, so one loop can drive all four
  // slots.
  void (*oxle_MemAccessIface::*slot)(void*, oxle_MemTransaction*);
  const char* log;  // empty: none
  // Expected pc after the abort; link is the expected Abort-mode r14.
  uint32_t vector;
  uint32_t link;
};

// A fetch takes a prefetch abort (vector 0x0C, link pc + 4 = 0x404). The data accesses take a data
// abort (vector 0x10, link pc + 8 = 0x408). Addresses in the log are padded to eight hex digits,
// and an exchange logs nothing.
const InvalidCase InvalidCases[] = {
    {"fetch", &oxle_MemAccessIface::fetch, "prefetch abort due to invalid fetch from 0x00abc000", 0x0C, 0x404},
    {"read", &oxle_MemAccessIface::read, "data abort due to invalid read from 0x00abc000, pc = 0x00000400", 0x10,
     0x408},
    {"write", &oxle_MemAccessIface::write, "data abort due to invalid write to 0x00abc000, pc = 0x00000400", 0x10,
     0x408},
    {"exchange", &oxle_MemAccessIface::exchange, "", 0x10, 0x408},
};

TEST_F(LeaveRunTest, InvalidAccessesRaiseAborts) {
  EXPECT_EQ(invalid->mapped, nullptr);
  for (bool running : {true, false})
    for (const InvalidCase& c : InvalidCases) {
      setMode(0x1D3);
      cpu->GPRs[15] = 0x400;
      cpu->Super.Cycles = 10;
      cpu->Super.Steps = 20;
      oxle::host::clearLogs();
      oxle_MemTransaction t{};
      t.Va = t.Pa = 0xABC000;
      // The slots act on the processor given as their first argument; the transaction's initiator
      // is set to the same processor.
      t.Initiator = cpu;
      auto access = [&] { (invalid->*c.slot)(cpu, &t); };
      const int code = running ? inRun(access) : rttest::jumpCode(cpu, access);
      const std::string what = std::string(c.what) + (running ? " in a run" : " outside a run");
      EXPECT_EQ(code, running ? 1 : NoJump) << what;  // the exception's re-entry code 0
      EXPECT_EQ(logs(LogLevel::Error), *c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{})
          << what;
      EXPECT_EQ(cpu->Cpsr & 0x1F, 0x17u) << what;
      EXPECT_EQ(cpu->SPSR[armv7_SpsrAbt], 0x1D3u) << what;
      EXPECT_EQ(cpu->ABTRegs[1], c.link) << what;
      EXPECT_EQ(cpu->GPRs[15], c.vector) << what;
      // The abort costs 4 cycles whether or not a run is active.
      EXPECT_EQ(cpu->Super.Cycles, 14) << what;
      EXPECT_EQ(cpu->Super.Steps, running ? 21 : 20) << what << ": the faulting instruction counts in a run";
    }
}

// The host RAM hands unmapped accesses to the initiator's InvalidMemAccessIface, and its device
// page ends the run through leaveEmuCore.
class HostMemoryTest : public IfaceTest {
 protected:
  // The RAM covers [0, 0x10000) and passes its device range on to the Devices object. The
  // processor's memAccess and memory ports both lead to the RAM, and it starts in Supervisor at pc
  // 0x800.
  void SetUp() override {
    IfaceTest::SetUp();
    oxle::host::registerModels();
    ram = oxle::host::createObject("RAM", "iface-ram");
    dev = oxle::host::createObject("Devices", "iface-devices");
    ASSERT_TRUE(ram && dev);
    // 0x10000 itself lies outside the range, so the store to it below aborts, and so does a 4-byte
    // block starting at 0xFFFE.
    oxle::host::ram::addRange(ram, 0, 0x10000);
    std::string err;
    ASSERT_TRUE(oxle::host::connect(ram, "devices", 0, dev, "MemAccessIface", &err)) << err;
    ASSERT_TRUE(oxle::host::connect(obj, "memAccess", 0, ram, "MemAccessIface", &err)) << err;
    ASSERT_TRUE(oxle::host::connect(obj, "memory", 0, ram, "MemoryIface", &err)) << err;
    setMode(0x1D3);
    cpu->GPRs[15] = 0x800;
  }
  void TearDown() override {
    oxle::host::destroyObject(dev);
    oxle::host::destroyObject(ram);
    IfaceTest::TearDown();
  }
  // The privileged ATC entry that the emu__memory helpers are handed in these tests.
  oxle_Atc* atc() { return &cpu->Atc[armv7_AtcPriv]; }

  oxle_Object* ram = nullptr;
  oxle_Object* dev = nullptr;
};

// 0x20000 lies beyond the RAM. The data abort links to 0x800 + 8 and vectors to 0x10, and the run
// is left with code 1.
TEST_F(HostMemoryTest, UnmappedLoadInARunTakesADataAbort) {
  const int code = inRun([&] { emu__memory_read_i32(cpu, atc(), 0x20000); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(logs(LogLevel::Error),
            std::vector<std::string>{"data abort due to invalid read from 0x00020000, pc = 0x00000800"});
  EXPECT_EQ(cpu->Cpsr & 0x1F, 0x17u);
  EXPECT_EQ(cpu->ABTRegs[1], 0x808u);
  EXPECT_EQ(cpu->GPRs[15], 0x10u);
}

TEST_F(HostMemoryTest, UnmappedStoreAndFetch) {
  EXPECT_EQ(inRun([&] { emu__memory_write_i32(cpu, atc(), 0x10000, 1); }), 1);
  // The first abort left Abort mode at pc 0x10, so mode and pc are reset; the fetch then faults
  // from 0x800 again.
  setMode(0x1D3);
  cpu->GPRs[15] = 0x800;
  EXPECT_EQ(inRun([&] { emu__memory_fetch_i32(cpu, atc(), 0x7FF000); }), 1);
  EXPECT_EQ(logs(LogLevel::Error),
            (std::vector<std::string>{"data abort due to invalid write to 0x00010000, pc = 0x00000800",
                                      "prefetch abort due to invalid fetch from 0x007ff000"}));
  // Holds the second abort's link: the prefetch abort stores pc + 4.
  EXPECT_EQ(cpu->ABTRegs[1], 0x804u);
  EXPECT_EQ(cpu->GPRs[15], 0x0Cu);
}

// Outside a run the abort is still taken, and the load answers 0 instead of jumping.
TEST_F(HostMemoryTest, UnmappedLoadOutsideARunReturns) {
  EXPECT_EQ(emu__memory_read_i32(cpu, atc(), 0x20000), 0u);
  EXPECT_EQ(cpu->Cpsr & 0x1F, 0x17u);
  EXPECT_EQ(cpu->GPRs[15], 0x10u);
  EXPECT_EQ(logs(LogLevel::Error).size(), 1u);
}

TEST_F(HostMemoryTest, ExitRegisterEndsTheRunWithBreak) {
  // 0xFFF00004 falls in the device page, and a write there ends the run with the Break reason.
  const int code = inRun([&] { emu__memory_write_i32(cpu, atc(), 0xFFF00004, 0); });
  EXPECT_EQ(code, oxCER_Break);
  EXPECT_TRUE(oxle::host::devices::exitWritten(dev, nullptr));
}

TEST_F(HostMemoryTest, ByteBlocksReachTheRam) {
  const unsigned char in[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(mem->writeBytes(cpu, 0x101, 5, in, 0), 0);
  // Bytes 0x44 and 0x55 sit at 0x104 and 0x105, and the word reads 0x44550000. The RAM therefore
  // composes words with the lowest address most significant.
  EXPECT_EQ(oxle::host::ram::read32(ram, 0x104), 0x44550000u);
  unsigned char out[5] = {};
  EXPECT_EQ(mem->readBytes(cpu, out, 0x101, 5, 0), 0);
  EXPECT_EQ(std::string(out, out + 5), std::string(in, in + 5));
  // 0xFFFE + 4 crosses the end of the RAM at 0x10000, so the whole block is refused.
  EXPECT_EQ(mem->readBytes(cpu, out, 0xFFFE, 4, 0), -1) << "the RAM's answer for an unmapped block";
  // Block transfers add no cycles.
  EXPECT_EQ(cpu->Super.Cycles, 0);
  EXPECT_TRUE(logs(LogLevel::Error).empty());
}

}  // namespace
}  // namespace ifacetest
