// The protection check and the memory filter between the processor and RAM.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PmsaFixture.h"
#include "oxle-c/Target/Cpu.h"

namespace pmsatest {
namespace {

using oxle::arm::pmsa::SctlrBR;
using oxle::arm::pmsa::SctlrM;

// The four paths of the memory-access interface; passes sends each one through the filter, and
// each is named in its log text.
enum class Kind { Fetch, Read, Write, Exchange };

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Fetch: return "fetch";
    case Kind::Read: return "read";
    case Kind::Write: return "write";
    case Kind::Exchange: return "exchange";
  }
  return "?";
}

// One data-side region as setRegions writes it to the drbar, drsr and dracr properties. Example: N
// = 11 gives 4 KiB, N = 15 gives 64 KiB and N = 31 the whole 4 GiB space, while N = 0 covers two
// bytes.
struct Region {
  int Index;
  uint32_t Base;
  uint32_t N;  // size 2^(N+1)
  uint32_t Ap;
  bool Xn = false;
  bool Enabled = true;
  uint32_t Subregions = 0;  // DRSR bits 15:8, not interpreted
  uint32_t Attributes = 0;  // DRACR memory type and shareability, not interpreted
};

// Put in r15 in SetUp; passes takes the expected address after @ from oxle_cpuGetPc, not from this
// constant.
constexpr uint32_t Pc = 0x00008124;
// Set as RAM's cycle count; a transaction that comes back with it was carried out by RAM.
constexpr uint64_t RamCycles = 7;

class Protection : public PmsaFixture {
 protected:
  void SetUp() override {
    PmsaFixture::SetUp();
    if (HasFatalFailure()) return;
    // Backs a page on each side of every boundary the table probes, such as 0x1FFFF000 and
    // 0x20000000 around 0x20000000, plus the top page. Denied accesses still reach RAM, so every
    // probed address needs one.
    for (uint64_t base : {0x00000000ull, 0x1FFFF000ull, 0x20000000ull, 0x20001000ull, 0x7FFFF000ull,
                          0x80000000ull, 0xBFFFF000ull, 0xC0000000ull, 0xFFFFF000ull})
      host::ram::addRange(ramObj, base, 0x1000);
    ASSERT_TRUE(host::setProperty(ramObj, "cycles", 0, RamCycles));
    cpu->GPRs[15] = Pc;
  }

  // Example: {0, 0x20000000, 11, 3} writes drsr 11<<1 | 1 = 0x17 and dracr 3<<8 = 0x300. XN goes
  // to bit 12, and the attribute bits are ORed in as given.
  void setRegions(const std::vector<Region>& regions) {
    for (const Region& r : regions) {
      setProp("drbar", r.Index, r.Base);
      setProp("drsr", r.Index, r.Subregions << 8 | r.N << 1 | (r.Enabled ? 1 : 0));
      setProp("dracr", r.Index, (r.Xn ? 1u << 12 : 0) | r.Ap << 8 | r.Attributes);
    }
  }

  // Replaces only the M and BR bits of SCTLR and keeps the rest.
  void setSctlr(uint32_t bits) { cpu->Sctlr = (cpu->Sctlr & ~(SctlrM | SctlrBR)) | bits; }

  // Va and Pa are set equal and the processor is named as initiator; every other field starts at
  // zero.
  oxle_MemTransaction transaction(uint64_t addr, uint8_t size, uint64_t value) {
    oxle_MemTransaction t{};
    t.Va = t.Pa = addr;
    t.Size = size;
    t.Value = value;
    t.InitiatorType = oxIT_Cpu;
    t.Initiator = cpuObj;
    return t;
  }

  // Sends one transaction through the filter; answers whether it went unlogged, and checks that
  // the access was carried out by RAM and its reply reached the initiator unchanged.
  bool passes(Kind kind, uint32_t addr, uint8_t size = 2) {
    // Both values depend on the address, so a word left over from an earlier call cannot match by
    // chance.
    const uint32_t old = 0x11223344u ^ addr;
    const uint32_t value = 0xA0B0C0D0u ^ addr;
    // Seeds the aligned word that holds addr, so byte and double-word cases also start from known
    // memory.
    host::ram::write32(ramObj, addr & ~3u, old);
    oxle_MemTransaction t = transaction(addr, size, kind == Kind::Write || kind == Kind::Exchange ? value : 0);
    // Kept to show that the filter hands the transaction on without changing its request fields.
    const oxle_MemTransaction sent = t;
    host::clearLogs();
    switch (kind) {
      case Kind::Fetch: mem->fetch(mpuObj, &t); break;
      case Kind::Read: mem->read(mpuObj, &t); break;
      case Kind::Write: mem->write(mpuObj, &t); break;
      case Kind::Exchange: mem->exchange(mpuObj, &t); break;
    }
    // Carried out by memory, allowed or not.
    EXPECT_EQ(t.Page, host::ram::page(ramObj, addr));
    EXPECT_NE(t.Page, nullptr);
    EXPECT_EQ(t.Cycles, RamCycles);
    EXPECT_EQ(t.Va, sent.Va);
    EXPECT_EQ(t.Pa, sent.Pa);
    EXPECT_EQ(t.Size, sent.Size);
    EXPECT_EQ(t.Initiator, sent.Initiator);
    EXPECT_EQ(t.Flags, sent.Flags);
    // Data is compared only for aligned word accesses; byte and double-word cases check the fields
    // alone.
    if (size == 2 && addr % 4 == 0) {
      switch (kind) {
        case Kind::Fetch:
        case Kind::Read: EXPECT_EQ(t.Value, old); break;
        case Kind::Write: EXPECT_EQ(host::ram::read32(ramObj, addr), value); break;
        case Kind::Exchange:
          EXPECT_EQ(t.Value, old);
          EXPECT_EQ(host::ram::read32(ramObj, addr), value);
          break;
      }
    }

    const auto& logs = host::logRecords();
    // No record means the access was allowed; an allowed access must log nothing at all.
    if (logs.empty()) return true;
    EXPECT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].level, host::LogLevel::TargetError);
    EXPECT_EQ(logs[0].source, mpuObj);
    // The program counter is the framework's answer for the processor.
    const uint32_t pc = static_cast<uint32_t>(oxle_cpuGetPc(cpuObj));
    char want[80];
    switch (kind) {
      // Only reads and writes carry the program counter; fetch and exchange messages end at the
      // address.
      case Kind::Fetch: std::snprintf(want, sizeof want, "fetches not enabled for %.8x", addr); break;
      case Kind::Read: std::snprintf(want, sizeof want, "reads not enabled for %.8x @ %.8x", addr, pc); break;
      case Kind::Write: std::snprintf(want, sizeof want, "writes not enabled for %.8x @ %.8x", addr, pc); break;
      case Kind::Exchange: std::snprintf(want, sizeof want, "exchanges not enabled for %.8x", addr); break;
    }
    EXPECT_EQ(logs[0].text, want);
    return false;
  }
};

// Allowed is the answer expected both from checkPermissions and from passes. Size 0 is one byte, 2
// a word and 3 a double word.
struct Case {
  const char* Name;
  uint32_t Sctlr;
  uint32_t Mode;
  std::vector<Region> Regions;
  Kind Access;
  uint32_t Addr;
  bool Allowed;
  uint8_t Size = 2;  // log2 of the byte count
};

// Exchange falls to Write here, but the table loop never calls checkPermissions for an exchange.
oxle::arm::pmsa::AccessType accessType(Kind k) {
  return k == Kind::Fetch ? oxle::arm::pmsa::Fetch : k == Kind::Read ? oxle::arm::pmsa::Read : oxle::arm::pmsa::Write;
}

TEST_F(Protection, Table) {
  // On turns on the MPU alone; OnBr also enables the background region.
  const uint32_t On = SctlrM, OnBr = SctlrM | SctlrBR;
  // Region 0 over all 4 GiB with AP 0 and XN set: with the MPU on it would refuse every access, so
  // the off cases show that the regions are not consulted.
  const Region denyAll{0, 0, 31, 0, true};
  // Two regions share one base: region 2 is 4 KiB with AP 0 and region 5 is 64 KiB with AP 3, so
  // region 5 both overlaps region 2 and reaches past its end at 0x20001000.
  const Region r2ap0{2, 0x20000000, 11, 0}, r5ap3{5, 0x20000000, 15, 3};
  // Region 5 as above but disabled, which leaves region 2's AP 0 to decide.
  const Region r5off{5, 0x20000000, 15, 3, false, false};
  // Region 0, 4 KiB at 0x20000000 with full access; accesses at 0x20001000 fall just outside it.
  const Region page{0, 0x20000000, 11, 3};
  // The straddling cases expect only the start address to be matched: a word at the base of a
  // two-byte region and a double word at 0x20000FFC in a 4 KiB region both pass.
  const Case cases[] = {
      // MPU off: everything passes, whatever the regions say.
      {"off fetch", 0, ModeUsr, {denyAll}, Kind::Fetch, 0x20000000, true},
      {"off read", 0, ModeUsr, {denyAll}, Kind::Read, 0x20000000, true},
      {"off write", 0, ModeUsr, {denyAll}, Kind::Write, 0x20000000, true},
      {"off exchange", 0, ModeUsr, {denyAll}, Kind::Exchange, 0x20000000, true},
      {"off, BR set", SctlrBR, ModeUsr, {}, Kind::Write, 0x00000100, true},
      // No region, no background region.
      {"none fetch", On, ModeSvc, {}, Kind::Fetch, 0x00000100, false},
      {"none read", On, ModeSvc, {}, Kind::Read, 0x00000100, false},
      {"none write", On, ModeSvc, {}, Kind::Write, 0x00000100, false},
      {"none exchange", On, ModeSvc, {}, Kind::Exchange, 0x00000100, false},
      // Background region: privileged modes only.
      {"BR svc fetch", OnBr, ModeSvc, {}, Kind::Fetch, 0x00000100, true},
      {"BR svc read", OnBr, ModeSvc, {}, Kind::Read, 0x00000100, true},
      {"BR svc write", OnBr, ModeSvc, {}, Kind::Write, 0x00000100, true},
      {"BR svc exchange", OnBr, ModeSvc, {}, Kind::Exchange, 0x00000100, true},
      {"BR sys read", OnBr, ModeSys, {}, Kind::Read, 0x00000100, true},
      {"BR usr fetch", OnBr, ModeUsr, {}, Kind::Fetch, 0x00000100, false},
      {"BR usr read", OnBr, ModeUsr, {}, Kind::Read, 0x00000100, false},
      {"BR usr write", OnBr, ModeUsr, {}, Kind::Write, 0x00000100, false},
      {"BR outside a region, svc", OnBr, ModeSvc, {page}, Kind::Write, 0x20001000, true},
      {"BR outside a region, usr", OnBr, ModeUsr, {page}, Kind::Write, 0x20001000, false},
      // The highest enabled region that holds the address decides; disabled ones are skipped.
      {"r5 over r2 read", On, ModeSvc, {r2ap0, r5ap3}, Kind::Read, 0x20000010, true},
      {"r5 over r2 write", On, ModeSvc, {r2ap0, r5ap3}, Kind::Write, 0x20000010, true},
      {"r5 disabled read", On, ModeSvc, {r2ap0, r5off}, Kind::Read, 0x20000010, false},
      {"r5 disabled write", On, ModeSvc, {r2ap0, r5off}, Kind::Write, 0x20000010, false},
      {"r5 alone beyond r2's end", On, ModeSvc, {r2ap0, r5ap3}, Kind::Write, 0x20001000, true},
      {"small deny inside big allow", OnBr, ModeSvc,
       {{1, 0x00000000, 31, 3}, {7, 0x20000000, 11, 0}}, Kind::Read, 0x20000FFC, false},
      {"big allow around small deny", OnBr, ModeSvc,
       {{1, 0x00000000, 31, 3}, {7, 0x20000000, 11, 0}}, Kind::Read, 0x20001000, true},
      {"lower region cannot override higher", OnBr, ModeSvc,
       {{7, 0x00000000, 31, 3}, {1, 0x20000000, 11, 0}}, Kind::Read, 0x20000000, true},
      // Extent: base up to base + 2^(N+1).
      {"N=11 first byte", On, ModeSvc, {page}, Kind::Read, 0x20000000, true},
      {"N=11 last word", On, ModeSvc, {page}, Kind::Read, 0x20000FFC, true},
      {"N=11 end", On, ModeSvc, {page}, Kind::Read, 0x20001000, false},
      {"N=11 below base", On, ModeSvc, {page}, Kind::Read, 0x1FFFFFFC, false},
      {"N=0 second byte", On, ModeSvc, {{0, 0x20000000, 0, 3}}, Kind::Read, 0x20000001, true, 0},
      {"N=0 third byte", On, ModeSvc, {{0, 0x20000000, 0, 3}}, Kind::Read, 0x20000002, false, 0},
      {"word straddling the end", On, ModeSvc, {{0, 0x20000000, 0, 3}}, Kind::Read, 0x20000000, true},
      {"double word straddling the end", On, ModeSvc, {page}, Kind::Write, 0x20000FFC, true, 3},
      // Sizes up to 4 GiB without wrapping at 32 bits.
      {"N=31 from 0, low", On, ModeSvc, {{0, 0x00000000, 31, 3}}, Kind::Write, 0x00000000, true},
      {"N=31 from 0, high", On, ModeSvc, {{0, 0x00000000, 31, 3}}, Kind::Write, 0xFFFFFFFC, true},
      {"N=31 from 2 GiB, high", On, ModeSvc, {{0, 0x80000000, 31, 3}}, Kind::Read, 0xFFFFFFFC, true},
      {"N=31 from 2 GiB, below", On, ModeSvc, {{0, 0x80000000, 31, 3}}, Kind::Read, 0x7FFFFFFC, false},
      {"N=30 from 3 GiB, high", On, ModeSvc, {{0, 0xC0000000, 30, 3}}, Kind::Read, 0xFFFFFFFC, true},
      {"N=30 from 3 GiB, below", On, ModeSvc, {{0, 0xC0000000, 30, 3}}, Kind::Read, 0xBFFFFFFC, false},
      {"N=29 from 2 GiB, its end", On, ModeSvc, {{0, 0x80000000, 29, 3}}, Kind::Read, 0xC0000000, false},
      // Fetches: XN alone decides.
      {"fetch XN=0 AP=0", On, ModeSvc, {{0, 0x20000000, 11, 0}}, Kind::Fetch, 0x20000040, true},
      {"fetch XN=0 AP=0 user", On, ModeUsr, {{0, 0x20000000, 11, 0}}, Kind::Fetch, 0x20000040, true},
      {"fetch XN=1 AP=3", On, ModeSvc, {{0, 0x20000000, 11, 3, true}}, Kind::Fetch, 0x20000040, false},
      {"read XN=1 AP=3", On, ModeSvc, {{0, 0x20000000, 11, 3, true}}, Kind::Read, 0x20000040, true},
      // Subregion-disable and memory attribute bits are not interpreted.
      {"subregions ignored", On, ModeSvc, {{0, 0x20000000, 11, 3, false, true, 0xFF, 0x3F}}, Kind::Write,
       0x20000800, true},
      {"deny ignores attributes", On, ModeSvc, {{0, 0x20000000, 11, 0, false, true, 0xFF, 0x3F}}, Kind::Read,
       0x20000800, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Disables all 16 regions, with base, size and access zero, before each case so that no region
    // from an earlier case survives.
    for (int i = 0; i < 16; ++i) setRegions({{i, 0, 0, 0, false, false}});
    setRegions(c.Regions);
    setSctlr(c.Sctlr);
    setMode(c.Mode);
    // The direct check and the filter must agree; an exchange is tested through the filter alone.
    if (c.Access != Kind::Exchange) {
      EXPECT_EQ(oxle::arm::pmsa::checkPermissions(mpu, accessType(c.Access), c.Addr), c.Allowed);
    }
    EXPECT_EQ(passes(c.Access, c.Addr, c.Size), c.Allowed) << kindName(c.Access);
  }
}

// The access-permission field per privilege: a privileged read needs AP != 0 and a privileged
// write AP 1 to 3; User accesses follow the User columns of the architecture's table. An
// exchange is reported only when both its write and its read are denied.
TEST_F(Protection, AccessPermissionsPerPrivilege) {
  struct Row {
    uint32_t Ap;
    bool SuperRead, SuperWrite, UserRead, UserWrite;
  };
  // Expected results per AP value: AP 0 refuses everything and AP 3 allows everything. Of AP 4 to
  // 7, only AP 6 lets User mode read, and none allows a privileged write.
  const Row rows[] = {
      {0, false, false, false, false}, {1, true, true, false, false}, {2, true, true, true, false},
      {3, true, true, true, true},     {4, true, false, false, false}, {5, true, false, false, false},
      {6, true, false, true, false},   {7, true, false, false, false},
  };
  // BR is set as well, yet every probe falls inside region 4, so the region alone decides.
  setSctlr(SctlrM | SctlrBR);
  for (const Row& row : rows) {
    // Each AP value is tried with XN clear and with XN set, to show that XN changes fetches only.
    for (bool xn : {false, true}) {
      // Rewrites region 4 each time, so the previous row's settings are replaced rather than
      // added.
      setRegions({{4, 0x20000000, 11, row.Ap, xn}});
      for (uint32_t mode : {ModeSvc, ModeSys, ModeUsr}) {
        SCOPED_TRACE(testing::Message() << "AP " << row.Ap << " XN " << xn << " mode " << std::hex << mode);
        setMode(mode);
        const bool user = mode == ModeUsr;
        const bool read = user ? row.UserRead : row.SuperRead;
        const bool write = user ? row.UserWrite : row.SuperWrite;
        EXPECT_EQ(passes(Kind::Read, 0x20000100), read);
        EXPECT_EQ(passes(Kind::Write, 0x20000100), write);
        EXPECT_EQ(passes(Kind::Exchange, 0x20000100), read || write);
        // Fetches ignore AP and mode: only XN refuses them, even with AP 0 in User mode.
        EXPECT_EQ(passes(Kind::Fetch, 0x20000100), !xn);
      }
    }
  }
}

// The instruction-side region registers and MPUIR are storage only.
TEST_F(Protection, InstructionSideRegistersChangeNoDecision) {
  setSctlr(SctlrM);
  setMode(ModeSvc);
  for (int i = 0; i < 16; ++i) {
    // Every instruction-side region covers all 4 GiB, enabled, with AP 3; if these counted, the
    // read and fetch below would pass.
    setProp("irbar", i, 0x20000000);
    setProp("irsr", i, 31 << 1 | 1);
    setProp("iracr", i, 3 << 8);
  }
  setProp("mpuir", 0, 0x1000);
  // With BR clear and no data-side region set up by this test, both the read and the fetch are
  // refused.
  EXPECT_FALSE(passes(Kind::Read, 0x20000000));
  EXPECT_FALSE(passes(Kind::Fetch, 0x20000000));
  setRegions({{0, 0x20000000, 11, 3}});
  // The instruction-side regions are now disabled with XN set, and data-side region 0 still allows
  // the write and the fetch.
  for (int i = 0; i < 16; ++i) {
    setProp("irsr", i, 0);
    setProp("iracr", i, 1 << 12);
  }
  EXPECT_TRUE(passes(Kind::Write, 0x20000000));
  EXPECT_TRUE(passes(Kind::Fetch, 0x20000000));
}

// Regions programmed through the coprocessor interface, as a program does.
TEST_F(Protection, RegionsProgrammedWithMcr) {
  setMode(ModeSvc);
  // Key 0x1810 splits into CRn 6, opc1 0, CRm 2 and opc2 0; the value 6 picks the region that the
  // next three writes program.
  mcr(mcrKey(0x1810), 6);           // RGNR
  mcr(mcrKey(0x1808), 0x20000000);  // DRBAR
  // 11 << 1 | 1 = 0x17: size field 11 and the enable bit.
  mcr(mcrKey(0x180A), 11 << 1 | 1); // DRSR: 4 KiB, enabled
  mcr(mcrKey(0x180C), 6 << 8);      // DRACR: read-only for both levels
  // Key 0x0400 is CRn 1 with all else zero; the current value is read first so that only M and BR
  // are added.
  mcr(mcrKey(0x0400), mrc(mrcKey(0x0400)) | SctlrM | SctlrBR);
  EXPECT_TRUE(passes(Kind::Read, 0x20000010));
  EXPECT_FALSE(passes(Kind::Write, 0x20000010));
  setMode(ModeUsr);
  EXPECT_TRUE(passes(Kind::Read, 0x20000010));
  EXPECT_FALSE(passes(Kind::Read, 0x00000010));  // background region: privileged only
}

TEST_F(Protection, ByteBlocksPassUnchecked) {
  setSctlr(SctlrM);
  setMode(ModeUsr);
  const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  // With the MPU on, User mode and no region, a word access here would be refused. The six bytes
  // from 0x20000FFD cross into the page at 0x20001000, and the block still goes through with
  // answer 0 and no log.
  EXPECT_EQ(bytes->writeBytes(mpuObj, 0x20000FFD, sizeof data, data, 0), 0);
  uint8_t back[6] = {};
  EXPECT_TRUE(host::ram::readBytes(ramObj, 0x20000FFD, back, sizeof back));
  EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);
  uint8_t again[6] = {};
  EXPECT_EQ(bytes->readBytes(mpuObj, again, 0x20000FFD, sizeof again, 0), 0);
  EXPECT_EQ(std::memcmp(again, data, sizeof data), 0);
  // RAM's own answer comes back unchanged.
  EXPECT_EQ(bytes->readBytes(mpuObj, again, 0x50000000, sizeof again, 0), -1);
  EXPECT_TRUE(host::logRecords().empty());
}

TEST_F(Protection, UnconnectedReferencesAreReportedNotCalled) {
  // An object with a processor but no memory connections. It is destroyed by hand at the end
  // because TearDown knows only the fixture's objects.
  oxle_Object* lone = host::createObject("PMSA-cp15", "lone");
  ASSERT_TRUE(host::setObjectProperty(lone, "cpu", 0, cpuObj));
  // The MPU is off, so no protection check can log; every record below comes from the missing
  // connections.
  setSctlr(0);
  host::clearLogs();
  for (Kind kind : {Kind::Fetch, Kind::Read, Kind::Write, Kind::Exchange}) {
    SCOPED_TRACE(kindName(kind));
    oxle_MemTransaction t = transaction(0x100, 2, 0x99);
    switch (kind) {
      case Kind::Fetch: mem->fetch(lone, &t); break;
      case Kind::Read: mem->read(lone, &t); break;
      case Kind::Write: mem->write(lone, &t); break;
      case Kind::Exchange: mem->exchange(lone, &t); break;
    }
    // Nothing was carried out: only the write keeps the value it was sent with, the others stay
    // zero, and no page is handed back.
    EXPECT_EQ(t.Value, kind == Kind::Write ? 0x99u : 0u);
    EXPECT_EQ(t.Page, nullptr);
  }
  uint8_t buf[4] = {};
  EXPECT_EQ(bytes->readBytes(lone, buf, 0x100, 4, 0), -1);
  EXPECT_EQ(bytes->writeBytes(lone, 0x100, 4, buf, 0), -1);
  auto errors = logsAt(host::LogLevel::Error);
  // Six errors: one for each of the four transaction paths and one for each byte slot, all from
  // the lone object.
  EXPECT_EQ(errors.size(), 6u);
  for (auto& e : errors) EXPECT_EQ(e.source, lone);
  EXPECT_EQ(host::logRecords().size(), errors.size());
  host::destroyObject(lone);
}

// Without a processor behind cpu the filter forwards without checking.
TEST_F(Protection, NoProcessorNoCheck) {
  setSctlr(SctlrM);
  // Points cpu at the RAM object, which is not a processor.
  ASSERT_TRUE(host::setObjectProperty(mpuObj, "cpu", 0, ramObj));
  ASSERT_TRUE(host::ram::write32(ramObj, 0x20000000, 0x5A5A1234));
  oxle_MemTransaction t = transaction(0x20000000, 2, 0);
  mem->read(mpuObj, &t);
  // The read is sent twice, yet the counts below allow one Error in all, so that error is not
  // repeated per access.
  mem->read(mpuObj, &t);
  EXPECT_EQ(t.Value, 0x5A5A1234u);
  EXPECT_NE(t.Page, nullptr);
  // The MPU is on with no region, yet nothing is refused.
  EXPECT_EQ(host::countLogs(host::LogLevel::TargetError), 0u);
  EXPECT_EQ(host::countLogs(host::LogLevel::Error), 1u);
}

}  // namespace
}  // namespace pmsatest
