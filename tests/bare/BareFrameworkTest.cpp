// The processor in a framework without the stand-in's optional additions: these tests run
// on the support library built without them (bin/bare first on the library path). Nothing
// refuses a destroy during a run there, and no write hook holds a "cycles" value.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>

#include "common/TestProcessor.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

using namespace oxle::host;

namespace {

// A device on the RAM's device page whose write does what the test says.
struct Device {
  oxle_Object Header;
  std::function<void()> OnWrite;
};

void deviceRead(void*, oxle_MemTransaction* t) { t->Value = 0; }
void deviceWrite(void* obj, oxle_MemTransaction*) { static_cast<Device*>(obj)->OnWrite(); }
const oxle_MemAccessIface DeviceAccess = {deviceRead, deviceRead, deviceWrite, deviceWrite, nullptr};

void registerDevice() {
  static bool done = [] {
    oxle_Class* c = oxle_registerClass(
        "BareTestDevice", [](const char*, int, const oxle_CreateArg*) -> void* { return new Device{}; },
        [](void* obj) { delete static_cast<Device*>(obj); });
    oxle_addInterface(c, "MemAccessIface", "MemAccessIface", &DeviceAccess, 0, "");
    return true;
  }();
  (void)done;
}

// An event in the processor's queue whose handler does what the test says.
std::function<void()> onEvent;
void eventHandler(oxle_Event*) { onEvent(); }

// mov r0, #0xFF000000; orr r0, r0, #0x00F00000; loop: str r0, [r0, #8]; b loop
constexpr uint32_t StoreToDeviceForEver[] = {0xE3A004FF, 0xE380060F, 0xE5800008, 0xEAFFFFFD};
// b .
constexpr uint32_t Spin[] = {0xEAFFFFFE};

class BareFramework : public ::testing::Test {
 protected:
  void SetUp() override {
    cpu = &testcommon::createTestProcessor("cpu")->Super.Super;
    registerModels();
    registerDevice();
    ram = createObject("RAM", "ram");
    dev = reinterpret_cast<Device*>(createObject("BareTestDevice", "device"));
    ASSERT_TRUE(cpu && ram && dev);
    ram::addRange(ram, 0, 0x10000);
    std::string err;
    ASSERT_TRUE(connect(ram, "devices", 0, dev, "MemAccessIface", &err) &&
                connect(cpu, "memAccess", 0, ram, "MemAccessIface", &err) &&
                connect(cpu, "memory", 0, ram, "MemoryIface", &err))
        << err;
    core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
    core->setPc(cpu, 0x8000);
  }

  void TearDown() override {
    if (cpu) destroyObject(cpu);
    destroyObject(&dev->Header);
    destroyObject(ram);
    setFatalHandler({});
    clearLogs();
  }

  void program(const uint32_t* words, size_t n) {
    for (size_t i = 0; i < n; ++i) ram::write32(ram, 0x8000 + 4 * i, words[i]);
  }

  int64_t cycles() const { return reinterpret_cast<const oxle_Cpu*>(cpu)->Cycles; }

  oxle_Object* cpu = nullptr;
  oxle_Object* ram = nullptr;
  Device* dev = nullptr;
  const oxle_CpuIface* core = nullptr;
};

TEST_F(BareFramework, RunsOnTheSupportLibraryWithoutTheAdditions) {
  for (const char* name : {"oxle_setBusyQuery", "oxle_setPropertyWriteHook", "oxle_setRegisterWriteHook"})
    EXPECT_EQ(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

// Destroyed during its own run, the processor ends the run there and its record is freed
// once the run has unwound: the run returns, and the sanitizer build sees no access to the
// freed record. A processor made afterwards runs as any other.
TEST_F(BareFramework, AProcessorDestroyedDuringItsRunEndsTheRun) {
  struct Case {
    const char* name;
    bool byDevice;  // else by an event in the processor's own queue
    bool until;
  };
  const Case cases[] = {{"by a device's write, run", true, false},
                        {"by a device's write, runUntil", true, true},
                        {"by an event at cycle 20, run", false, false},
                        {"by an event at cycle 20, runUntil", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program(StoreToDeviceForEver, 4);
    int writes = 0;
    dev->OnWrite = [&] {
      if (++writes == 3) destroyObject(cpu);
    };
    if (!c.byDevice) {
      program(Spin, 1);
      onEvent = [&] { destroyObject(cpu); };
      auto* queue = reinterpret_cast<oxle_Cpu*>(cpu)->Queue;
      oxle_eventPostAbsoluteInQueueInternal(queue, oxle_eventPublish("bare.destroy", dev, eventHandler), 20);
    }
    const oxle_CpuIface* ops = core;
    oxle_Object* victim = cpu;
    EXPECT_EQ(c.until ? ops->runUntil(victim, 1000) : ops->run(victim, 1000), oxCER_Early);
    EXPECT_EQ(objectName(victim), nullptr);
    if (c.byDevice) {
      EXPECT_EQ(writes, 3) << "no store after the one that destroyed it";
    }

    dev->OnWrite = [] {};
    cpu = &testcommon::createTestProcessor("cpu")->Super.Super;
    std::string err;
    ASSERT_TRUE(connect(cpu, "memAccess", 0, ram, "MemAccessIface", &err) &&
                connect(cpu, "memory", 0, ram, "MemoryIface", &err))
        << err;
    core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
    core->setPc(cpu, 0x8000);
    program(Spin, 1);
    EXPECT_EQ(core->run(cpu, 100), oxCER_Normal);
    EXPECT_EQ(cycles(), 100);
  }
}

// "cycles" written by a device inside a store, stored as it stands where no hook holds it: the
// count is held within [0, the time ceiling] before the loop adds to it, and the run returns.
TEST_F(BareFramework, ACountWrittenInsideAStoreIsHeldInRange) {
  struct Case {
    const char* name;
    int64_t value;
    bool step;  // step(100), else run(1000)
    oxle_CpuExitReason reason;
    int64_t cyclesAfter;
  };
  // The store's own cycle lands one past the ceiling, where the run ends.
  const Case cases[] = {{"INT64_MAX, run", INT64_MAX, false, oxCER_Normal, TimeCeiling + 1},
                        {"INT64_MAX, step", INT64_MAX, true, oxCER_Normal, TimeCeiling + 1},
                        {"-5, step", -5, true, oxCER_Normal, 98},  // 0 at the third step
                        {"INT64_MIN, run", INT64_MIN, false, oxCER_Normal, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLogs();
    program(StoreToDeviceForEver, 4);
    core->setPc(cpu, 0x8000);
    reinterpret_cast<oxle_Cpu*>(cpu)->Cycles = 0;
    bool written = false;
    dev->OnWrite = [&] {
      if (written) return;
      written = true;
      std::string err;
      EXPECT_TRUE(setProperty(cpu, "cycles", 0, static_cast<uint64_t>(c.value), &err)) << err;
    };
    EXPECT_EQ(c.step ? core->step(cpu, 100) : core->run(cpu, 1000), c.reason);
    EXPECT_TRUE(written);
    EXPECT_EQ(cycles(), c.cyclesAfter);
    EXPECT_EQ(countLogs(LogLevel::Warning), c.value == INT64_MAX ? 2u : 1u);
  }
}

}  // namespace
