// The exported Thumb fetch: one halfword, or two by the length rule, through the cache of the
// current privilege level; the second halfword may lie on the next page.
#include "Target/ARM/ARMv7-R/DecodeThumb.h"
#include "Target/ARM/IntrinsicsMemory.h"
#include "oxle-host/Models.h"
#include "plugin/Fixture.h"

namespace {

class ThumbFetch : public ProcessorTest {
 protected:
  void SetUp() override {
    ProcessorTest::SetUp();
    oxle::host::registerModels();
    ram = oxle::host::createObject("RAM", "ram");
    oxle::host::ram::addRange(ram, 0x2000, 0x3000);
    std::string err;
    ASSERT_TRUE(oxle::host::connect(obj, "memAccess", 0, ram, "MemAccessIface", &err)) << err;
  }
  void TearDown() override {
    oxle::host::destroyObject(ram);
    ProcessorTest::TearDown();
  }
  // Halfwords in target order from addr on.
  void put(uint32_t addr, std::initializer_list<uint16_t> halves) {
    for (uint16_t h : halves) {
      const uint8_t bytes[2] = {static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h)};
      ASSERT_TRUE(oxle::host::ram::writeBytes(ram, addr, bytes, 2));
      addr += 2;
    }
  }
  uint32_t fetchAt(uint32_t pc) {
    cpu->GPRs[15] = pc;
    return emu__fetchInst_thumbIsa(cpu);
  }
  bool cached(int atc, uint32_t page) {
    return cpu->Atc[atc][oxATC_Fetch][oxle::arm::hashAddress(page)].Tag == page;
  }

  oxle_Object* ram = nullptr;
};

}  // namespace

TEST_F(ThumbFetch, OneOrTwoHalfwordsByTheLengthRule) {
  put(0x2000, {0xBF00, 0xF3AF, 0x8000, 0x4770, 0xE800, 0x1234, 0xE7FE, 0xFFFF});
  EXPECT_EQ(fetchAt(0x2000), 0x0000BF00u);
  EXPECT_EQ(fetchAt(0x2002), 0x8000F3AFu);
  EXPECT_EQ(fetchAt(0x2006), 0x00004770u);
  EXPECT_EQ(fetchAt(0x2008), 0x1234E800u);
  EXPECT_EQ(fetchAt(0x200C), 0x0000E7FEu);
  // the program counter is not moved
  EXPECT_EQ(cpu->GPRs[15], 0x200Cu);
}

// The first halfword hits the page already cached, the second misses on the next page.
TEST_F(ThumbFetch, SecondHalfwordOnTheNextPage) {
  put(0x2000, {0xBF00});
  put(0x2FFE, {0xF7F0, 0xA000});
  EXPECT_EQ(fetchAt(0x2000), 0x0000BF00u);
  ASSERT_TRUE(cached(armv7_AtcPriv, 0x2000));
  ASSERT_FALSE(cached(armv7_AtcPriv, 0x3000));
  EXPECT_EQ(fetchAt(0x2FFE), 0xA000F7F0u);
  EXPECT_TRUE(cached(armv7_AtcPriv, 0x3000));
  EXPECT_EQ(emu__decodeInstr_thumbIsa(0xA000F7F0u), emu_H_udf32_thumb);
}

// A 16-bit instruction at the end of a page fetches nothing from the next one.
TEST_F(ThumbFetch, SixteenBitInstructionAtTheEndOfAPage) {
  put(0x3FFE, {0x4770});
  EXPECT_EQ(fetchAt(0x3FFE), 0x00004770u);
  EXPECT_FALSE(cached(armv7_AtcPriv, 0x4000));
}

TEST_F(ThumbFetch, UsesTheCacheOfTheCurrentPrivilegeLevel) {
  put(0x2000, {0xF000, 0xB800});
  cpu->Cpsr = (cpu->Cpsr & ~0x1Fu) | 0x10;  // User mode
  EXPECT_EQ(fetchAt(0x2000), 0xB800F000u);
  EXPECT_TRUE(cached(armv7_AtcUser, 0x2000));
  EXPECT_FALSE(cached(armv7_AtcPriv, 0x2000));
}
