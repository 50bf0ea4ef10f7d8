// A processor object seen through its interface tables, with a helper that runs code as if
// the processor's interpreter loop were running and catches the jump back to it.
#ifndef OXLE_TESTS_IFACE_IFACEFIXTURE_H
#define OXLE_TESTS_IFACE_IFACEFIXTURE_H

#include <cstring>
#include <functional>
#include <vector>

#include "Target/ARM/ARMv7-R/CpuIfaceOps.h"
#include "runtime/RuntimeFixture.h"

namespace ifacetest {

using oxle::host::LogLevel;
using rttest::NoJump;

class IfaceTest : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ci = oxle::host::getInterfaceAs<oxle_CpuIface>(obj, "CpuIface");
    arm = oxle::host::getInterfaceAs<oxle_ARMCpuIface>(obj, "ArmIface");
    irqIface = oxle::host::getInterfaceAs<oxle_IrqCtrlIface>(obj, "IrqIface");
    mem = oxle::host::getInterfaceAs<oxle_MemoryIface>(obj, "MemoryIface");
    invalid = oxle::host::getInterfaceAs<oxle_MemAccessIface>(obj, "InvalidMemAccessIface");
    ASSERT_TRUE(ci && arm && irqIface && mem && invalid);
  }

  // Runs f inside a run of the processor: answers the re-entry code that f jumped with
  // (0 arrives as 1), or NoJump when f returned.
  int inRun(const std::function<void()>& f) {
    oxle::arm::RunMark mark(cpu);
    return rttest::jumpCode(cpu, f);
  }

  // The bytes of the state record, to show that an operation changed nothing.
  std::vector<unsigned char> snapshot() const {
    std::vector<unsigned char> bytes(sizeof(armv7_t));
    std::memcpy(bytes.data(), cpu, sizeof(armv7_t));
    return bytes;
  }

  const oxle_CpuIface* ci = nullptr;
  const oxle_ARMCpuIface* arm = nullptr;
  const oxle_IrqCtrlIface* irqIface = nullptr;
  const oxle_MemoryIface* mem = nullptr;
  const oxle_MemAccessIface* invalid = nullptr;
};

}  // namespace ifacetest

#endif
