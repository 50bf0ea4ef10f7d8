// The PMSA-cp15 object reached from the processor's side: coprocessor routing through slot 15
// and memory accesses through the address-translation cache.
#include "PmsaFixture.h"
#include "Target/ARM/IntrinsicsContract.h"

namespace pmsatest {
namespace {

using oxle::arm::pmsa::SctlrBR;
using oxle::arm::pmsa::SctlrM;

class ProcessorPath : public PmsaFixture {};

TEST_F(ProcessorPath, TransfersRoutedThroughSlot15) {
  const uint32_t mcrSctlr = coprocWord(false, 0, 1, 0, 0, 2);  // mcr p15, 0, r2, c1, c0, 0
  const uint32_t mrcSctlr = coprocWord(true, 0, 1, 0, 0, 3);   // mrc p15, 0, r3, c1, c0, 0
  setMode(ModeUsr);
  EXPECT_FALSE(emu__arm_coprocAccepted(cpu, 15, mcrSctlr));  // the object refuses User mode
  cpu->CPACR = 0xFFFFFFFF;                                   // CPACR has no say for CP15
  EXPECT_FALSE(emu__arm_coprocAccepted(cpu, 15, mcrSctlr));
  setMode(ModeSys);
  ASSERT_TRUE(emu__arm_coprocAccepted(cpu, 15, mcrSctlr));
  emu__arm_coprocSendOneWord(cpu, 0x00020001, 15, mcrSctlr);
  EXPECT_EQ(cpu->Sctlr, 0x00020001u);
  ASSERT_TRUE(emu__arm_coprocAccepted(cpu, 15, mrcSctlr));
  EXPECT_EQ(emu__arm_coprocGetOneWord(cpu, 15, mrcSctlr), 0x00020001u);
  EXPECT_FALSE(emu__arm_coprocAccepted(cpu, 15, coprocWord(true, 0, 0, 7, 7)));  // key 0x003F
  EXPECT_TRUE(emu__arm_coprocAccepted(cpu, 15, coprocWord(true, 0, 0, 7, 6)));   // key 0x003E
}

// A denied access is logged when it misses the processor's cache; once RAM has handed out its
// page, later accesses of that kind hit the cache and are not seen again.
TEST_F(ProcessorPath, OnlyCacheMissesAreChecked) {
  host::ram::addRange(ramObj, 0x20000000, 0x1000);
  host::ram::write32(ramObj, 0x20000010, 0xCAFEF00D);
  cpu->Sctlr |= SctlrM;
  cpu->Sctlr &= ~SctlrBR;
  setMode(ModeSvc);
  oxle_Atc* atc = &cpu->Atc[armv7_AtcPriv];

  EXPECT_EQ(emu__memory_read_i32(cpu, atc, 0x20000010), 0xCAFEF00Du);  // denied, carried out
  EXPECT_EQ(emu__memory_read_i32(cpu, atc, 0x20000014), 0u);
  auto denied = logsAt(host::LogLevel::TargetError);
  ASSERT_EQ(denied.size(), 1u);
  EXPECT_EQ(denied[0].text.rfind("reads not enabled for 20000010 @ ", 0), 0u) << denied[0].text;

  host::clearLogs();
  emu__memory_write_i32(cpu, atc, 0x20000020, 0x01020304);
  emu__memory_write_i32(cpu, atc, 0x20000024, 0x05060708);
  EXPECT_EQ(host::ram::read32(ramObj, 0x20000020), 0x01020304u);
  EXPECT_EQ(host::ram::read32(ramObj, 0x20000024), 0x05060708u);
  denied = logsAt(host::LogLevel::TargetError);
  ASSERT_EQ(denied.size(), 1u);
  EXPECT_EQ(denied[0].text.rfind("writes not enabled for 20000020 @ ", 0), 0u) << denied[0].text;
}

}  // namespace
}  // namespace pmsatest
