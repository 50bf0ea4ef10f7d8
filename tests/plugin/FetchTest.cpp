// The exported A32 fetch reads the word at the program counter through the cache.
#include "Fixture.h"
#include "Target/ARM/Intrinsics.h"
#include "oxle-host/Models.h"

extern "C" uint32_t emu__fetchInst_a32Isa(cpu_t* cpu);

namespace {

TEST_F(ProcessorTest, A32FetchReadsTheWordAtThePcUnreversed) {
  oxle::host::registerModels();
  oxle_Object* ram = oxle::host::createObject("RAM", "ram");
  oxle::host::ram::addRange(ram, 0, 0x10000);
  oxle::host::ram::write32(ram, 0x2004, 0xE3A00001);
  std::string err;
  ASSERT_TRUE(oxle::host::connect(obj, "memAccess", 0, ram, "MemAccessIface", &err)) << err;

  cpu->GPRs[15] = 0x2004;
  EXPECT_EQ(emu__fetchInst_a32Isa(cpu), 0xE3A00001u);
  // The miss filled the privileged fetch table; the second fetch hits it.
  const oxle_AtcEntry& e = cpu->Atc[armv7_AtcPriv][oxATC_Fetch][2];
  EXPECT_EQ(e.Tag, 0x2000u);
  EXPECT_EQ(emu__fetchInst_a32Isa(cpu), 0xE3A00001u);
  oxle::host::destroyObject(ram);
}

}  // namespace
