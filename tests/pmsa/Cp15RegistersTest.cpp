// The CP15 register file as the processor sees it through the coprocessor interface.
#include <map>
#include <string>

#include "PmsaFixture.h"
#include "oxle-c/Models/Power.h"

namespace pmsatest {
namespace {

// ReadOnly keys read a fixed value and ignore writes. ReadWrite keys store a value and read it
// back. Zero keys are accepted but read 0 and ignore writes.
enum class Acc { ReadOnly, ReadWrite, Zero };

struct KeyInfo {
  Acc Access;
  std::string Field;  // property of the object, "@sctlr" or "@cpacr" for the processor's registers
  bool Region = false;  // entry rgnr of the array
};

// The accepted keys with what they read and write.
const std::map<uint32_t, KeyInfo>& acceptedKeys() {
  // Built once. A key packs CRn << 10 | opc1 << 7 | CRm << 3 | opc2 into 14 bits, so mcr p15, 0,
  // r3, c6, c1, 4 gives 0x1800 + 0x8 + 0x4 = 0x180C, and every key is below 0x4000.
  static const std::map<uint32_t, KeyInfo> keys = [] {
    std::map<uint32_t, KeyInfo> k;
    auto ro = [&](uint32_t key, const char* f) { k[key] = {Acc::ReadOnly, f}; };
    auto rw = [&](uint32_t key, const char* f) { k[key] = {Acc::ReadWrite, f}; };
    auto zero = [&](uint32_t first, uint32_t last) {
      for (uint32_t key = first; key <= last; ++key) k[key] = {Acc::Zero, ""};
    };
    const char* ids[] = {"midr",     "ctr",      "tcmtr",    "midr",     "mpuir",    "mpidr",    "revidr",
                         "midr",     "id_pfr0",  "id_pfr1",  "id_dfr0",  "id_afr0",  "id_mmfr0", "id_mmfr1",
                         "id_mmfr2", "id_mmfr3", "id_isar0", "id_isar1", "id_isar2", "id_isar3", "id_isar4",
                         "id_isar5"};
    // Keys 0 to 21 are the c0 identification registers in order; midr fills three of them.
    for (uint32_t i = 0; i < std::size(ids); ++i) ro(i, ids[i]);
    zero(0x0016, 0x003E);
    ro(0x0080, "ccsidr");
    ro(0x0081, "clidr");
    ro(0x0087, "aidr");
    rw(0x0100, "csselr");
    rw(0x0400, "@sctlr");
    rw(0x0401, "actlr");
    rw(0x0402, "@cpacr");
    rw(0x1400, "dfsr");
    rw(0x1401, "ifsr");
    rw(0x1408, "adfsr");
    rw(0x1409, "aifsr");
    rw(0x1800, "dfar");
    rw(0x1802, "ifar");
    const char* regions[] = {"drbar", "irbar", "drsr", "irsr", "dracr", "iracr"};
    // The six region registers sit at 0x1808..0x180D and are flagged Region, so their writes land
    // in entry rgnr of their array.
    for (uint32_t i = 0; i < 6; ++i) k[0x1808 + i] = {Acc::ReadWrite, regions[i], true};
    rw(0x1810, "rgnr");
    zero(0x1C04, 0x1C04);
    const std::pair<uint32_t, const char*> c7[] = {
        {0x1C08, "icialluis"}, {0x1C0E, "bpiallis"}, {0x1C28, "iciallu"}, {0x1C29, "icimvau"},
        {0x1C2C, "cp15isb"},   {0x1C2E, "bpiall"},   {0x1C2F, "bpimva"},  {0x1C31, "dcimvac"},
        {0x1C32, "dcisw"},     {0x1C51, "dccmvac"},  {0x1C52, "dccsw"},   {0x1C54, "cp15dsb"},
        {0x1C55, "cp15dmb"},   {0x1C59, "dccmvau"},  {0x1C71, "dccimvac"}, {0x1C72, "dccisw"}};
    for (auto& [key, f] : c7) rw(key, f);
    zero(0x1C69, 0x1C69);
    rw(0x3401, "contextidr");
    rw(0x3402, "tpidrurw");
    rw(0x3403, "tpidruro");
    rw(0x3404, "tpidrprw");
    rw(0x3800, "cntfrq");
    rw(0x3808, "cntkctl");
    rw(0x3810, "cntp_tval");
    rw(0x3811, "cntp_ctl");
    rw(0x3818, "cntv_tval");
    rw(0x3819, "cntv_ctl");
    // These single keys and runs are accepted only to read 0. Together the table holds 133 keys,
    // as the sweep asserts.
    for (uint32_t key : {0x3870u, 0x38F0u, 0x3970u, 0x39F0u, 0x3C17u, 0x3C18u, 0x3C28u, 0x3C70u}) zero(key, key);
    zero(0x3C00, 0x3C03);
    zero(0x3C08, 0x3C11);
    return k;
  }();
  return keys;
}

// Registers absent here read 0 on a fresh object.
const std::map<std::string, uint32_t> FreshValues = {
    {"midr", 0x415FC150},     {"ctr", 0x8003C003},      {"tcmtr", 0x00010001},    {"id_pfr0", 0x00000131},
    {"id_pfr1", 0x00000001},  {"id_mmfr0", 0x00210030}, {"id_mmfr1", 0x00210030}, {"id_mmfr2", 0x00210030},
    {"id_mmfr3", 0x00210030}, {"@sctlr", 0x82250878},   {"@cpacr", 0x10F00000},
};

class Cp15Registers : public PmsaFixture {
 protected:
  // Every register property (name[index]) and the processor's SCTLR and CPACR.
  std::map<std::string, uint64_t> snapshot() {
    std::map<std::string, uint64_t> s;
    // Object and interface-reference properties are skipped; every other element is recorded as
    // name[index], e.g. "drbar[3]".
    for (const host::PropertyInfo& p : host::findClass("PMSA-cp15")->properties) {
      if (p.type == oxPT_Object || p.type == oxPT_IfaceRef) continue;
      for (int i = 0; i < p.count; ++i) s[p.name + "[" + std::to_string(i) + "]"] = prop(p.name, i);
    }
    // SCTLR and CPACR are held by the processor, not the coprocessor, so they are added under the
    // names the key table uses.
    s["@sctlr[0]"] = cpu->Sctlr;
    s["@cpacr[0]"] = cpu->CPACR;
    return s;
  }

  // before.at throws on a name missing from before; both snapshots list the same properties, so
  // the key sets match.
  static std::map<std::string, uint64_t> changed(const std::map<std::string, uint64_t>& before,
                                                  const std::map<std::string, uint64_t>& after) {
    std::map<std::string, uint64_t> d;
    for (auto& [name, v] : after)
      if (before.at(name) != v) d[name] = v;
    return d;
  }
};

TEST_F(Cp15Registers, SweepOfAllKeysInSupervisorMode) {
  setMode(ModeSvc);
  const auto& keys = acceptedKeys();
  // 22 identification keys, 41 zero keys from 0x16 to 0x3E, and the rest of the table make 133.
  ASSERT_EQ(keys.size(), 133u);
  for (uint32_t key = 0; key < 0x4000; ++key) {
    auto it = keys.find(key);
    uint32_t want = 0;
    // Zero keys and refused keys read 0; the others read their FreshValues entry, or 0 when they
    // have none.
    if (it != keys.end() && it->second.Access != Acc::Zero) {
      auto fresh = FreshValues.find(it->second.Field);
      want = fresh == FreshValues.end() ? 0 : fresh->second;
    }
    // Acceptance is 1 or 0 and, in Supervisor mode, follows the key alone, the same for MRC and
    // MCR.
    EXPECT_EQ(accepts(mrcKey(key)), it != keys.end() ? 1 : 0) << std::hex << "key " << key;
    EXPECT_EQ(accepts(mcrKey(key)), it != keys.end() ? 1 : 0) << std::hex << "key " << key;
    EXPECT_EQ(mrc(mrcKey(key)), want) << std::hex << "key " << key;
  }
  // Neither refused keys nor accepted ones produce a log record.
  EXPECT_TRUE(host::logRecords().empty());
}

TEST_F(Cp15Registers, UserModeRefusesEveryKeyOtherModesAcceptTheSameSet) {
  const auto& keys = acceptedKeys();
  // Every listed mode value is tried: User must accept no key, and each other mode must accept
  // exactly the table's keys.
  for (uint32_t mode : {0x10u, 0x11u, 0x12u, 0x13u, 0x16u, 0x17u, 0x1Au, 0x1Bu, 0x1Fu}) {
    setMode(mode);
    size_t accepted = 0;
    for (uint32_t key = 0; key < 0x4000; ++key) {
      const uint8_t a = accepts(mrcKey(key));
      accepted += a;
      if (mode != ModeUsr) {
        EXPECT_EQ(a, keys.count(key)) << std::hex << "mode " << mode << " key " << key;
      }
    }
    EXPECT_EQ(accepted, mode == ModeUsr ? 0u : 133u) << std::hex << "mode " << mode;
  }
  // The user-accessible thread registers of the architecture are refused too.
  setMode(ModeUsr);
  // TPIDRURW and TPIDRURO, which the architecture lets User mode reach, are refused here in User
  // and accepted in System.
  EXPECT_EQ(accepts(mrcKey(0x3402)), 0);
  EXPECT_EQ(accepts(mrcKey(0x3403)), 0);
  setMode(ModeSys);
  EXPECT_EQ(accepts(mrcKey(0x3402)), 1);
  EXPECT_EQ(accepts(mrcKey(0x3403)), 1);
}

// Each MCR changes exactly its own register, and MRC reads back what the key table says.
TEST_F(Cp15Registers, WritesReachExactlyTheirRegister) {
  setMode(ModeSvc);
  // With RGNR at 5, region keys read and write entry 5, hence the "[5]" below.
  setProp("rgnr", 0, 5);
  for (auto& [key, info] : acceptedKeys()) {
    if (key == 0x1810) continue;  // RGNR moves the region selection; tested on its own
    SCOPED_TRACE(testing::Message() << std::hex << "key " << key);
    // The value is distinct for each key, so a write that reached a neighbouring register would
    // show; key 0 gives 0x5A000001 and key 1 gives 0xC43779B0.
    const uint32_t value = 0x5A000001u ^ (key * 0x9E3779B1u);
    const uint32_t readBefore = mrc(mrcKey(key));
    const auto before = snapshot();
    mcr(mcrKey(key), value);
    const auto diff = changed(before, snapshot());
    // A ReadWrite key changes exactly one element of the snapshot; the other keys change nothing
    // and read as before.
    if (info.Access == Acc::ReadWrite) {
      const std::string name = info.Field + "[" + (info.Region ? "5" : "0") + "]";
      EXPECT_EQ(diff, (std::map<std::string, uint64_t>{{name, value}}));
      EXPECT_EQ(mrc(mrcKey(key)), value);
    } else {
      EXPECT_TRUE(diff.empty());
      EXPECT_EQ(mrc(mrcKey(key)), readBefore);
    }
  }
  // Keys outside the table read 0 and ignore writes.
  const auto before = snapshot();
  for (uint32_t key = 0; key < 0x4000; ++key) {
    if (acceptedKeys().count(key)) continue;
    // Writing all ones to keys outside the table must neither read back nor change any register.
    mcr(mcrKey(key), 0xFFFFFFFF);
    ASSERT_EQ(mrc(mrcKey(key)), 0u) << std::hex << key;
  }
  EXPECT_TRUE(changed(before, snapshot()).empty());
}

TEST_F(Cp15Registers, KeyIgnoresConditionDirectionRegisterAndCoprocessorFields) {
  setMode(ModeSvc);
  // Keys of every access kind are tried, including 0x003F and 0x3C04, which the table lacks, so
  // refusal is also checked to ignore the other fields.
  for (uint32_t key : {0x0000u, 0x0087u, 0x003Fu, 0x0400u, 0x180Cu, 0x1C54u, 0x3402u, 0x3C70u, 0x3C04u}) {
    SCOPED_TRACE(testing::Message() << std::hex << "key " << key);
    const uint8_t accepted = accepts(mrcKey(key));
    uint32_t n = 0;
    for (uint32_t cond : {0x0u, 0x7u, 0xEu, 0xFu})
      for (uint32_t rt : {0u, 9u, 15u})
        for (uint32_t coproc : {0u, 14u, 15u})
          for (bool dir : {false, true})
            for (uint32_t cpArg : {0u, 10u, 15u, 99u}) {
              // wordOfKey builds an MRC or MCR word with the given key, Rt, condition and
              // coprocessor field. Acceptance, reads and writes must depend on the key alone, for
              // any cpArg as well.
              const uint32_t word = wordOfKey(dir, key, rt, cond, coproc);
              ASSERT_EQ(accepts(word, cpArg), accepted);
              // n advances on every write, so each value differs from the last.
              const uint32_t value = 0x1000 + n++;
              mcr(word, value, cpArg);
              const uint32_t back = mrc(mrcKey(key));
              ASSERT_EQ(mrc(word, cpArg), back);
              // These four ReadWrite keys must store every value; for the other keys, the read
              // through the word must just match the key's own read.
              if (key == 0x0400 || key == 0x180C || key == 0x1C54 || key == 0x3402) {
                ASSERT_EQ(back, value);
              }
            }
  }
}

// Words from an independent assembler and the registers they name.
TEST_F(Cp15Registers, AssembledWordsSelectTheirRegisters) {
  setMode(ModeSvc);
  setProp("tpidruro", 0, 0x7EADBEEF);
  struct Case {
    uint32_t Word;  // llvm-mc -triple=armv7r
    const char* Text;
    uint32_t Key;
  };
  // Key trace for mcr p15, 3, r1, c14, c14, 0: 14 << 10 + 3 << 7 + 14 << 3 + 0 = 0x3800 + 0x180 +
  // 0x70 = 0x39F0.
  const Case cases[] = {
      {0xEE100F10, "mrc p15, 0, r0, c0, c0, 0", 0x0000},
      {0xEE063F91, "mcr p15, 0, r3, c6, c1, 4", 0x180C},
      {0x0E307FF0, "mrceq p15, 1, r7, c0, c0, 7", 0x0087},
      {0xEE6E1F1E, "mcr p15, 3, r1, c14, c14, 0", 0x39F0},
      {0xEE0D2F70, "mcr p15, 0, r2, c13, c0, 3", 0x3403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(oxle::arm::pmsa::registerKey(c.Word), c.Key);
    EXPECT_EQ(accepts(c.Word), 1);
  }
  EXPECT_EQ(mrc(0xEE100F10), 0x415FC150u);
  // This is the MRC word of the last MCR case, differing in bit 20, and it reads back the value
  // set through the property.
  EXPECT_EQ(mrc(0xEE1D2F70), 0x7EADBEEFu);  // mrc p15, 0, r2, c13, c0, 3
  // AIDR is read-only and has no entry in FreshValues, so it reads 0.
  EXPECT_EQ(mrc(0x0E307FF0), 0u);           // AIDR
}

TEST_F(Cp15Registers, RgnrSelectsTheRegionEntry) {
  setMode(ModeSvc);
  mcr(mcrKey(0x1810), 3);
  mcr(mcrKey(0x1808), 0x20000000);
  // Only entry 3, the one RGNR selected, takes the write.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(prop("drbar", i), i == 3 ? 0x20000000u : 0u) << i;
  EXPECT_EQ(mrc(mrcKey(0x1808)), 0x20000000u);
  mcr(mcrKey(0x1810), 4);
  // Moving RGNR to 4 reads an empty entry, and writing that entry leaves entry 3 intact.
  EXPECT_EQ(mrc(mrcKey(0x1808)), 0u);
  mcr(mcrKey(0x1808), 0x30000000);
  EXPECT_EQ(prop("drbar", 4), 0x30000000u);
  EXPECT_EQ(prop("drbar", 3), 0x20000000u);

  // With RGNR beyond the sixteen regions the region registers read 0 and ignore writes.
  for (uint32_t rgnr : {16u, 17u, 0x80000003u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(rgnr);
    mcr(mcrKey(0x1810), rgnr);
    // RGNR stores out-of-range values unchanged, high bits included, yet no region entry can be
    // reached through them.
    EXPECT_EQ(mrc(mrcKey(0x1810)), rgnr);
    const auto before = snapshot();
    for (uint32_t key = 0x1808; key <= 0x180D; ++key) {
      mcr(mcrKey(key), 0xFFFFFFFF);
      EXPECT_EQ(mrc(mrcKey(key)), 0u);
    }
    EXPECT_TRUE(changed(before, snapshot()).empty());
  }
  EXPECT_TRUE(host::logRecords().empty());
}

TEST_F(Cp15Registers, SctlrAndCpacrLiveInTheProcessor) {
  setMode(ModeSvc);
  // Writes go straight to the processor's field and back: the sctlr property and direct changes to
  // cpu->Sctlr are both seen by the next MRC.
  mcr(mcrKey(0x0400), 0xFFFFFFFF);
  EXPECT_EQ(cpu->Sctlr, 0xFFFFFFFFu);
  mcr(mcrKey(0x0400), 0x00020001);
  uint64_t sctlr = 0;
  ASSERT_TRUE(host::getProperty(cpuObj, "sctlr", 0, &sctlr));
  EXPECT_EQ(sctlr, 0x00020001u);
  EXPECT_EQ(mrc(mrcKey(0x0400)), 0x00020001u);
  cpu->Sctlr = 0x12345678;
  EXPECT_EQ(mrc(mrcKey(0x0400)), 0x12345678u);

  mcr(mcrKey(0x0402), 0xFFFFFFFF);  // no bit masked
  EXPECT_EQ(cpu->CPACR, 0xFFFFFFFFu);
  EXPECT_EQ(mrc(mrcKey(0x0402)), 0xFFFFFFFFu);

  // A processor reset reloads SCTLR, keeps CPACR and does not reach the coprocessor's registers.
  mcr(mcrKey(0x0401), 0xACAC);
  // A reset loads SCTLR from sctlr_rst, 0x00C50078, while CPACR keeps all ones and ACTLR keeps
  // 0xACAC.
  ASSERT_TRUE(host::setProperty(cpuObj, "sctlr_rst", 0, 0x00C50078));
  auto* reset = host::getInterfaceAs<oxle_ResetIface>(cpuObj, "ResetIface");
  ASSERT_TRUE(reset && reset->reset);
  reset->reset(cpuObj, 0);
  setMode(ModeSvc);
  EXPECT_EQ(mrc(mrcKey(0x0400)), 0x00C50078u);
  EXPECT_EQ(mrc(mrcKey(0x0402)), 0xFFFFFFFFu);
  EXPECT_EQ(mrc(mrcKey(0x0401)), 0xACACu);
}

TEST_F(Cp15Registers, TwoWordTransfersStopTheSimulation) {
  try {
    // Each two-word transfer ends in a FatalError carrying its message and is logged as Fatal with
    // the coprocessor object as source.
    cp->getTwoWords(mpuObj, 15, 0xEC500F10);
    ADD_FAILURE() << "returned";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "get two words not yet supported");
  }
  try {
    cp->sendTwoWords(mpuObj, 1, 2, 15, 0xEC400F10);
    ADD_FAILURE() << "returned";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "send two words not yet supported");
  }
  auto fatals = logsAt(host::LogLevel::Fatal);
  ASSERT_EQ(fatals.size(), 2u);
  EXPECT_EQ(fatals[0].source, mpuObj);
  EXPECT_EQ(fatals[1].source, mpuObj);
}

// A cpu reference that names no processor of this library is refused at first use.
TEST_F(Cp15Registers, CpuReferenceMustNameAProcessor) {
  setMode(ModeSvc);
  // With cpu cleared, every access is refused, reads give 0 and writes leave CPACR at its fresh
  // 0x10F00000. The error is logged once for repeated uses of the same value.
  ASSERT_TRUE(host::setObjectProperty(mpuObj, "cpu", 0, nullptr));
  EXPECT_EQ(accepts(mrcKey(0x0000)), 0);
  EXPECT_EQ(accepts(mrcKey(0x0400)), 0);
  EXPECT_EQ(mrc(mrcKey(0x0400)), 0u);
  mcr(mcrKey(0x0402), 0xFFFFFFFF);
  EXPECT_EQ(cpu->CPACR, 0x10F00000u);
  auto errors = logsAt(host::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);  // reported once for the same value
  EXPECT_EQ(errors[0].source, mpuObj);
  EXPECT_EQ(errors[0].text, "cpu not set");

  host::clearLogs();
  ASSERT_TRUE(host::setObjectProperty(mpuObj, "cpu", 0, ramObj));
  // A non-processor object is refused, and the second use with the same object adds no second
  // error.
  EXPECT_EQ(accepts(mrcKey(0x0000)), 0);
  EXPECT_EQ(accepts(mrcKey(0x0000)), 0);
  errors = logsAt(host::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("is not an ARMv7-R processor"), std::string::npos) << errors[0].text;

  // A processor that has been freed is no processor either.
  oxle_Object* gone = host::createObject("ARMv7-R", "gone");
  ASSERT_TRUE(host::setObjectProperty(mpuObj, "cpu", 0, gone));
  // After the referenced processor is destroyed, the same reference is refused and reported again.
  EXPECT_EQ(accepts(mrcKey(0x0000)), 1);
  host::destroyObject(gone);
  host::clearLogs();
  EXPECT_EQ(accepts(mrcKey(0x0000)), 0);
  EXPECT_EQ(logsAt(host::LogLevel::Error).size(), 1u);

  host::clearLogs();
  // Pointing back at the fixture's processor restores access with no further logs.
  ASSERT_TRUE(host::setObjectProperty(mpuObj, "cpu", 0, cpuObj));
  EXPECT_EQ(accepts(mrcKey(0x0000)), 1);
  mcr(mcrKey(0x0402), 0x5);
  EXPECT_EQ(cpu->CPACR, 0x5u);
  EXPECT_TRUE(host::logRecords().empty());
}

}  // namespace
}  // namespace pmsatest
