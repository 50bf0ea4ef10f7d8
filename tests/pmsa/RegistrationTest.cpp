// The registration transcript of the PMSA-cp15 class and its construction defaults.
#include <algorithm>
#include <cstddef>
#include <map>

#include "PmsaFixture.h"

namespace pmsatest {
namespace {

struct ExpectedProperty {
  const char* Name;
  size_t Offset;
  int Type;
  int Count;
  const char* Required;
};

// Each row takes its name from the field's spelling and its offset from the field's place in
// arm_pmsa_cp15_t. The P32 rows share one type code and the P64 rows another. P32x16 rows have a
// count of 16, one per element of the array.
#define P32(f) {#f, offsetof(arm_pmsa_cp15_t, f), 7, 1, ""}
#define P32x16(f) {#f, offsetof(arm_pmsa_cp15_t, f), 7, 16, ""}
#define P64(f) {#f, offsetof(arm_pmsa_cp15_t, f), 8, 1, ""}

// Row i is compared with the i-th property the class registers, so the order here has to match the
// registration order. Adding or removing a field means editing this table at the same position and
// updating the count 71 that is asserted twice below.
const ExpectedProperty Properties[] = {
    {"cpu", offsetof(arm_pmsa_cp15_t, cpu), 13, 1, ""},
    {"memAccess", offsetof(arm_pmsa_cp15_t, memAccess), 15, 1, "MemAccessIface"},
    {"memory", offsetof(arm_pmsa_cp15_t, memory), 15, 1, "MemoryIface"},
    P32(midr), P32(ctr), P32(tcmtr), P32(mpuir), P32(mpidr), P32(revidr), P32(id_pfr0), P32(id_pfr1),
    P32(id_dfr0), P32(id_afr0), P32(id_mmfr0), P32(id_mmfr1), P32(id_mmfr2), P32(id_mmfr3), P32(id_isar0),
    P32(id_isar1), P32(id_isar2), P32(id_isar3), P32(id_isar4), P32(id_isar5), P32(ccsidr), P32(clidr),
    P32(aidr), P32(csselr), P32(actlr), P32(dfsr), P32(ifsr), P32(adfsr), P32(aifsr), P32(dfar), P32(ifar),
    P32x16(drbar), P32x16(irbar), P32x16(drsr), P32x16(irsr), P32x16(dracr), P32x16(iracr), P32(rgnr),
    P32(icialluis), P32(bpiallis), P32(iciallu), P32(icimvau), P32(cp15isb), P32(bpiall), P32(bpimva),
    P32(dcimvac), P32(dcisw), P32(dccmvac), P32(dccsw), P32(cp15dsb), P32(cp15dmb), P32(dccmvau),
    P32(dccimvac), P32(dccisw), P32(contextidr), P32(tpidrurw), P32(tpidruro), P32(tpidrprw), P32(cntfrq),
    P32(cntkctl), P32(cntp_tval), P32(cntp_ctl), P32(cntv_tval), P32(cntv_ctl), P64(cntpct), P64(cntvct),
    P64(cntp_cval), P64(cntv_cval),
};

#undef P32
#undef P32x16
#undef P64

// The registration record is compared field by field: a class with create and dispose, not a CPU,
// no vtable, no banks, three interfaces in a fixed order, then every property.
TEST(PmsaRegistration, Transcript) {
  loadPluginOnce();
  const host::ClassInfo* cls = host::findClass("PMSA-cp15");
  ASSERT_NE(cls, nullptr);
  EXPECT_NE(cls->create, nullptr);
  EXPECT_NE(cls->dispose, nullptr);
  EXPECT_FALSE(cls->isCpu);
  EXPECT_EQ(cls->vtable, nullptr);
  EXPECT_TRUE(cls->banks.empty());

  const std::pair<const char*, const char*> interfaces[] = {
      {"CoprocIface", "ARMCoProcessor"}, {"MemAccessIface", "MemAccessIface"}, {"MemoryIface", "MemoryIface"}};
  // This is an ASSERT, not an EXPECT, so that the fixed indexes 0 to 2 used below cannot run past
  // the registered interfaces.
  ASSERT_EQ(cls->interfaces.size(), std::size(interfaces));
  for (size_t i = 0; i < std::size(interfaces); ++i) {
    const host::InterfaceInfo& got = cls->interfaces[i];
    EXPECT_EQ(got.name, interfaces[i].first);
    EXPECT_EQ(got.typeName, interfaces[i].second);
    EXPECT_NE(got.table, nullptr);
    EXPECT_EQ(got.flags, 0);
    EXPECT_EQ(got.doc, "");
  }
  // The coprocessor table has all five slots; the memory filter offers no mapped operation.
  auto* coproc = static_cast<const oxle_ARMCoProcessorIface*>(cls->interfaces[0].table);
  EXPECT_TRUE(coproc->accepts && coproc->getOneWord && coproc->getTwoWords && coproc->sendOneWord &&
              coproc->sendTwoWords);
  auto* access = static_cast<const oxle_MemAccessIface*>(cls->interfaces[1].table);
  EXPECT_TRUE(access->fetch && access->read && access->write && access->exchange);
  EXPECT_EQ(access->mapped, nullptr);
  auto* memory = static_cast<const oxle_MemoryIface*>(cls->interfaces[2].table);
  EXPECT_TRUE(memory->readBytes && memory->writeBytes);

  // Both sizes are asserted before the loop so that it only indexes cls->properties within bounds.
  // A row added to or dropped from one side fails here, instead of showing up as a run of shifted
  // mismatches.
  ASSERT_EQ(cls->properties.size(), 71u);
  ASSERT_EQ(std::size(Properties), 71u);
  for (size_t i = 0; i < std::size(Properties); ++i) {
    const host::PropertyInfo& got = cls->properties[i];
    const ExpectedProperty& want = Properties[i];
    // Every failure inside this iteration is reported with the property's name attached.
    SCOPED_TRACE(want.Name);
    EXPECT_EQ(got.name, want.Name);
    EXPECT_EQ(got.offset, want.Offset);
    EXPECT_EQ(got.type, want.Type);
    EXPECT_EQ(got.count, want.Count);
    EXPECT_EQ(got.flags, 0);
    EXPECT_EQ(got.reserved, 0);
    EXPECT_EQ(got.doc, "");
    EXPECT_EQ(got.requiredType, want.Required);
    EXPECT_FALSE(got.isPort);
  }
}

// The coprocessor class must appear in the host's class list after the processor class "ARMv7-R".
// Both names must be present before their positions are compared.
TEST(PmsaRegistration, PluginEntryRegistersItAfterTheProcessor) {
  loadPluginOnce();
  std::vector<std::string> names;
  for (const host::ClassInfo* c : host::classes()) names.push_back(c->name);
  auto cpuAt = std::find(names.begin(), names.end(), "ARMv7-R");
  auto mpuAt = std::find(names.begin(), names.end(), "PMSA-cp15");
  ASSERT_NE(cpuAt, names.end());
  ASSERT_NE(mpuAt, names.end());
  EXPECT_LT(cpuAt, mpuAt);

  // The entry answers the handle of the coprocessor class.
  oxle_Class* handle = oxle_pluginInit();
  // Calling the entry point directly must return the same record that findClass finds by name.
  EXPECT_EQ(reinterpret_cast<const host::ClassInfo*>(handle), host::findClass("PMSA-cp15"));
}

class PmsaConstruction : public PmsaFixture {};

// Reads each element of every numeric property on a freshly created object through the host's
// getProperty. Each element must be 0 unless nonZero lists a value for that name.
TEST_F(PmsaConstruction, DefaultsOfEveryProperty) {
  const std::map<std::string, uint64_t> nonZero = {
      {"midr", 0x415FC150},     {"ctr", 0x8003C003},      {"tcmtr", 0x00010001},    {"id_pfr0", 0x00000131},
      {"id_pfr1", 0x00000001},  {"id_mmfr0", 0x00210030}, {"id_mmfr1", 0x00210030}, {"id_mmfr2", 0x00210030},
      {"id_mmfr3", 0x00210030},
  };
  oxle_Object* fresh = host::createObject("PMSA-cp15", "fresh");
  ASSERT_NE(fresh, nullptr);
  for (const ExpectedProperty& p : Properties) {
    // The rows with these type codes are cpu, memAccess and memory. They are skipped here and
    // checked on the raw record at the end.
    if (p.Type == 13 || p.Type == 15) continue;
    for (int i = 0; i < p.Count; ++i) {
      // v starts at 1, so a getProperty that reports success without writing v fails against an
      // expected 0.
      uint64_t v = 1;
      std::string err;
      ASSERT_TRUE(host::getProperty(fresh, p.Name, i, &v, &err)) << err;
      auto it = nonZero.find(p.Name);
      // For example, midr must read 0x415FC150 and drbar[7] must read 0.
      EXPECT_EQ(v, it == nonZero.end() ? 0 : it->second) << p.Name << "[" << i << "]";
    }
  }
  // The object handle is read as the arm_pmsa_cp15_t record itself, which is how the cpu pointer
  // and both interface pairs are reached.
  const arm_pmsa_cp15_t* rec = reinterpret_cast<const arm_pmsa_cp15_t*>(fresh);
  EXPECT_EQ(rec->cpu, nullptr);
  EXPECT_EQ(rec->memAccess.Obj, nullptr);
  EXPECT_EQ(rec->memAccess.Iface, nullptr);
  EXPECT_EQ(rec->memory.Obj, nullptr);
  EXPECT_EQ(rec->memory.Iface, nullptr);
  host::destroyObject(fresh);
}

// Property writes reach the fields the coprocessor keys read, with no hook in between.
TEST_F(PmsaConstruction, PropertiesAreTheFieldsTheKeysRead) {
  setMode(ModeSvc);
  setProp("midr", 0, 0x410FC180);
  EXPECT_EQ(mrc(mrcKey(0x0000)), 0x410FC180u);
  EXPECT_EQ(mrc(mrcKey(0x0003)), 0x410FC180u);
  // The region registers are indexed by rgnr. With rgnr set to 9, the key 0x180C reads dracr[9],
  // the element written just before.
  setProp("rgnr", 0, 9);
  setProp("dracr", 9, 0x0000130B);
  EXPECT_EQ(mrc(mrcKey(0x180C)), 0x0000130Bu);
  // The 64-bit counter property keeps all of its bits through a set and a get.
  setProp("cntpct", 0, 0x123456789ABCDEF0ull);
  EXPECT_EQ(prop("cntpct"), 0x123456789ABCDEF0ull);
  EXPECT_EQ(mrc(mrcKey(0x3870)), 0u);  // (c14, 0, c14, 0) reads 0 whatever cntpct holds
}

}  // namespace
}  // namespace pmsatest
