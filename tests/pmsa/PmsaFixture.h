// Shared set-up of the PMSA-cp15 tests: a processor, a PMSA-cp15 object and RAM, wired as a
// machine wires them, and the MCR/MRC words of the architecture's encoding.
#ifndef OXLE_TESTS_PMSA_PMSAFIXTURE_H
#define OXLE_TESTS_PMSA_PMSAFIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Target/ARM/ARMv7-R/ARM.h"
#include "Target/ARM/ARMv7-R/PMSA.h"
#include "Target/ARM/arm.h"
#include "oxle-c/Memory/Memory.h"
#include "oxle-c/Target/ARM.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

namespace pmsatest {

namespace host = oxle::host;

// Values of CPSR bits 4:0, written by setMode.
inline constexpr uint32_t ModeUsr = 0x10;
inline constexpr uint32_t ModeSvc = 0x13;
inline constexpr uint32_t ModeSys = 0x1F;

// cond | 1110 | opc1 | L | CRn | Rt | coproc | opc2 | 1 | CRm; L = 1 for MRC.
constexpr uint32_t coprocWord(bool mrc, uint32_t opc1, uint32_t crn, uint32_t crm, uint32_t opc2, uint32_t rt = 0,
                              uint32_t cond = 0xE, uint32_t coproc = 15) {
  // Example: coprocWord(true, 0, 1, 0, 0, 3) gives 0xEE000000 | 1<<20 | 1<<16 | 3<<12 | 0xF00 |
  // 0x10 = 0xEE113F10. Fields are not masked, so each argument must fit its field.
  return cond << 28 | 0xEu << 24 | opc1 << 21 | uint32_t{mrc} << 20 | crn << 16 | rt << 12 | coproc << 8 |
         opc2 << 5 | 1u << 4 | crm;
}

// Key = CRn << 10 | opc1 << 7 | CRm << 3 | opc2.
constexpr uint32_t wordOfKey(bool mrc, uint32_t key, uint32_t rt = 0, uint32_t cond = 0xE, uint32_t coproc = 15) {
  // Example: key 0x1810 gives CRn 6, opc1 0, CRm 2 and opc2 0; key 0x0400 gives CRn 1 and zeros
  // elsewhere.
  return coprocWord(mrc, (key >> 7) & 7, key >> 10, (key >> 3) & 15, key & 7, rt, cond, coproc);
}
constexpr uint32_t mrcKey(uint32_t key) { return wordOfKey(true, key); }
constexpr uint32_t mcrKey(uint32_t key) { return wordOfKey(false, key); }

// Thrown by the fatal handler set in SetUp, so a fatal report leaves the test through an exception
// that gtest records as a failure.
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The plug-in's entry, linked into the test.
inline void loadPluginOnce() {
  // Static flag, so the plug-in is initialised and the models registered once per test process. If
  // the assertion fails, the function returns before the flag is set, so the next test tries
  // again.
  static bool loaded = false;
  if (loaded) return;
  ASSERT_NE(oxle_pluginInit(), nullptr);
  host::registerModels();
  host::setLogQuiet(true);
  loaded = true;
}

class PmsaFixture : public ::testing::Test {
 protected:
  // Wires the object between processor and RAM: first the processor reference, then the object's
  // own memory side to RAM, then the processor's memory and slot 15 to the object. The interfaces
  // are looked up after that, and logs are cleared last so each test sees only records from its
  // own calls.
  void SetUp() override {
    loadPluginOnce();
    host::setFatalHandler([](const std::string& msg) { throw FatalError(msg); });
    cpuObj = host::createObject("ARMv7-R", "cpu");
    mpuObj = host::createObject("PMSA-cp15", "mpu");
    ramObj = host::createObject("RAM", "ram");
    ASSERT_TRUE(cpuObj && mpuObj && ramObj);
    // The tests read and write the models' fields directly through these casts.
    cpu = reinterpret_cast<armv7_t*>(cpuObj);
    mpu = reinterpret_cast<arm_pmsa_cp15_t*>(mpuObj);
    std::string err;
    ASSERT_TRUE(host::setObjectProperty(mpuObj, "cpu", 0, cpuObj, &err)) << err;
    ASSERT_TRUE(host::connect(mpuObj, "memAccess", 0, ramObj, "MemAccessIface", &err)) << err;
    ASSERT_TRUE(host::connect(mpuObj, "memory", 0, ramObj, "MemoryIface", &err)) << err;
    ASSERT_TRUE(host::connect(cpuObj, "memAccess", 0, mpuObj, "MemAccessIface", &err)) << err;
    ASSERT_TRUE(host::connect(cpuObj, "memory", 0, mpuObj, "MemoryIface", &err)) << err;
    ASSERT_TRUE(host::connect(cpuObj, "coproc", 15, mpuObj, "CoprocIface", &err)) << err;
    cp = host::getInterfaceAs<oxle_ARMCoProcessorIface>(mpuObj, "CoprocIface");
    mem = host::getInterfaceAs<oxle_MemAccessIface>(mpuObj, "MemAccessIface");
    bytes = host::getInterfaceAs<oxle_MemoryIface>(mpuObj, "MemoryIface");
    ASSERT_TRUE(cp && mem && bytes);
    host::clearLogs();
  }

  void TearDown() override {
    // Resets the fatal handler so nothing throws FatalError once the fixture is gone.
    host::setFatalHandler({});
    // The object is destroyed first, before the RAM and processor it refers to.
    for (oxle_Object* o : {mpuObj, ramObj, cpuObj})
      if (o) host::destroyObject(o);
  }

  // Only the five mode bits change; the rest of CPSR is kept.
  void setMode(uint32_t mode) { cpu->Cpsr = (cpu->Cpsr & ~0x1Fu) | mode; }

  uint8_t accepts(uint32_t word, uint32_t cpArg = 15) { return cp->accepts(mpuObj, cpArg, word); }
  uint32_t mrc(uint32_t word, uint32_t cpArg = 15) { return cp->getOneWord(mpuObj, cpArg, word); }
  void mcr(uint32_t word, uint32_t value, uint32_t cpArg = 15) { cp->sendOneWord(mpuObj, value, cpArg, word); }

  // Uses EXPECT rather than ASSERT because it returns a value; on failure it answers 0.
  uint64_t prop(const std::string& name, int index = 0) {
    uint64_t v = 0;
    std::string err;
    EXPECT_TRUE(host::getProperty(mpuObj, name, index, &v, &err)) << err;
    return v;
  }
  void setProp(const std::string& name, int index, uint64_t value) {
    std::string err;
    ASSERT_TRUE(host::setProperty(mpuObj, name, index, value, &err)) << err;
  }

  std::vector<host::LogRecord> logsAt(host::LogLevel level) {
    std::vector<host::LogRecord> out;
    for (const host::LogRecord& r : host::logRecords())
      if (r.level == level) out.push_back(r);
    return out;
  }

  oxle_Object* cpuObj = nullptr;
  oxle_Object* mpuObj = nullptr;
  oxle_Object* ramObj = nullptr;
  armv7_t* cpu = nullptr;
  arm_pmsa_cp15_t* mpu = nullptr;
  const oxle_ARMCoProcessorIface* cp = nullptr;
  const oxle_MemAccessIface* mem = nullptr;
  const oxle_MemoryIface* bytes = nullptr;
};

}  // namespace pmsatest

#endif
