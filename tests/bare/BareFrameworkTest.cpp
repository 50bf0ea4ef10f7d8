// The processor in a framework without the stand-in's optional additions: these tests run
// on the support library built without them (bin/bare first on the library path). Nothing
// refuses a destroy during a run there, and no write hook holds a "cycles" value.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>

#include "Target/ARM/IntrinsicsExceptions.h"
#include "common/TestProcessor.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

using namespace oxle::host;

namespace {

// A device on the RAM's device page whose write and read do what the test says.
struct Device {
  oxle_Object Header;
  std::function<void()> OnWrite;
  std::function<void(oxle_MemTransaction*)> OnRead;
};

void deviceRead(void* obj, oxle_MemTransaction* t) {
  t->Value = 0;
  if (auto& onRead = static_cast<Device*>(obj)->OnRead) onRead(t);
}
void deviceWrite(void* obj, oxle_MemTransaction*) { static_cast<Device*>(obj)->OnWrite(); }
const oxle_MemAccessIface DeviceAccess = {deviceRead, deviceRead, deviceWrite, deviceWrite, nullptr};

// An interrupt controller whose updateInterrupts does what the test says, counting the calls.
struct Controller {
  oxle_Object Header;
  std::function<void()> OnUpdate;
  int updates = 0;
  int acks = 0;
};

void controllerAck(void* obj, uint8_t) { ++static_cast<Controller*>(obj)->acks; }
void controllerUpdate(void* obj) {
  auto* c = static_cast<Controller*>(obj);
  ++c->updates;
  if (c->OnUpdate) c->OnUpdate();
}
const oxle_IrqClientIface ControllerClient = {controllerAck, controllerUpdate};

void registerDevice() {
  static bool done = [] {
    oxle_Class* c = oxle_registerClass(
        "BareTestDevice", [](const char*, int, const oxle_CreateArg*) -> void* { return new Device{}; },
        [](void* obj) { delete static_cast<Device*>(obj); });
    oxle_addInterface(c, "MemAccessIface", "MemAccessIface", &DeviceAccess, 0, "");
    oxle_Class* ctrl = oxle_registerClass(
        "BareTestController", [](const char*, int, const oxle_CreateArg*) -> void* { return new Controller{}; },
        [](void* obj) { delete static_cast<Controller*>(obj); });
    oxle_addInterface(ctrl, "IrqClientIface", "IrqClientIface", &ControllerClient, 0, "");
    return true;
  }();
  (void)done;
}

// The calls into the processor that reach its interrupt controller's updateInterrupts (with
// CPSR.I and F clear beforehand). raiseTrap leaves a run by its jump, over its caller's frames.
struct Operation {
  const char* name;
  void (*call)(const oxle_CpuIface* ops, void* cpu);
  bool jumps;
};
const Operation Operations[] = {
    {"disableTraps", [](const oxle_CpuIface* ops, void* cpu) { ops->disableTraps(cpu); }, false},
    {"enableTraps", [](const oxle_CpuIface* ops, void* cpu) { ops->enableTraps(cpu); }, false},
    {"reset", [](const oxle_CpuIface* ops, void* cpu) { ops->reset(cpu, 0); }, false},
    {"raiseTrapNoJmp",
     [](const oxle_CpuIface* ops, void* cpu) {
       EXPECT_EQ(ops->raiseTrapNoJmp(cpu, static_cast<int32_t>(emu_trap_undefined_instruction)), 0);
     },
     false},
    {"raiseTrap",
     [](const oxle_CpuIface* ops, void* cpu) { ops->raiseTrap(cpu, static_cast<int32_t>(emu_trap_undefined_instruction)); },
     true},
};

// An event in the processor's queue whose handler does what the test says.
std::function<void()> onEvent;
void eventHandler(oxle_Event*) { onEvent(); }
int laterRuns = 0;
void countLater(oxle_Event*) { ++laterRuns; }

// mov r0, #0xFF000000; orr r0, r0, #0x00F00000; loop: str r0, [r0, #8]; b loop
constexpr uint32_t StoreToDeviceForEver[] = {0xE3A004FF, 0xE380060F, 0xE5800008, 0xEAFFFFFD};
// mov r0, #0xFF000000; orr r0, r0, #0x00F00000; loop: ldr r1, [r0, #12]; b loop
constexpr uint32_t LoadFromDeviceForEver[] = {0xE3A004FF, 0xE380060F, 0xE590100C, 0xEAFFFFFD};
// b .
constexpr uint32_t Spin[] = {0xEAFFFFFE};

class BareFramework : public ::testing::Test {
 protected:
  void SetUp() override {
    registerModels();
    registerDevice();
    ram = createObject("RAM", "ram");
    dev = reinterpret_cast<Device*>(createObject("BareTestDevice", "device"));
    ASSERT_TRUE(ram && dev);
    ram::addRange(ram, 0, 0x10000);
    std::string err;
    ASSERT_TRUE(connect(ram, "devices", 0, dev, "MemAccessIface", &err)) << err;
    makeProcessor();
  }

  // A new processor on the RAM, at 0x8000 (the one before it destroyed already, if any).
  void makeProcessor() {
    cpu = newProcessor("cpu");
    ASSERT_TRUE(cpu);
    core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
  }

  // A processor named name on the RAM, at 0x8000, or null.
  oxle_Object* newProcessor(const char* name) {
    oxle_Object* p = &testcommon::createTestProcessor(name)->Super.Super;
    std::string err;
    const bool wired = connect(p, "memAccess", 0, ram, "MemAccessIface", &err) &&
                       connect(p, "memory", 0, ram, "MemoryIface", &err);
    EXPECT_TRUE(wired) << err;
    if (!wired) return nullptr;
    getInterfaceAs<oxle_CpuIface>(p, "CpuIface")->setPc(p, 0x8000);
    return p;
  }

  void TearDown() override {
    if (cpu) destroyObject(cpu);
    destroyObject(&dev->Header);
    destroyObject(ram);
    setFatalHandler({});
    clearLogs();
  }

  void program(const uint32_t* words, size_t n, uint32_t at = 0x8000) {
    for (size_t i = 0; i < n; ++i) ram::write32(ram, at + 4 * i, words[i]);
  }

  int64_t cycles() const { return reinterpret_cast<const oxle_Cpu*>(cpu)->Cycles; }

  // A controller of the processor, whose first updateInterrupts from then on destroys it.
  Controller* controllerThatDestroys(int* updatesAtDestroy) {
    auto* ctrl = reinterpret_cast<Controller*>(createObject("BareTestController", "ctrl"));
    EXPECT_TRUE(ctrl);
    if (!ctrl) return nullptr;
    std::string err;
    EXPECT_TRUE(connect(cpu, "irqClient", 0, ctrl, "IrqClientIface", &err)) << err;
    EXPECT_TRUE(setRegister(cpu, "cpsr", 0x13, &err)) << err;  // Supervisor, IRQ and FIQ unmasked
    ctrl->OnUpdate = [this, ctrl, updatesAtDestroy] {
      if (*updatesAtDestroy >= 0) return;
      *updatesAtDestroy = ctrl->updates;
      destroyObject(cpu);
    };
    return ctrl;
  }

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
    makeProcessor();
    program(Spin, 1);
    EXPECT_EQ(core->run(cpu, 100), oxCER_Normal);
    EXPECT_EQ(cycles(), 100);
  }
}

// Destroyed by a model it called, the processor calls no other model and takes nothing: the
// run ends as the call returns. An IRQ raised at the cycle of the destroy is not taken (no
// updateInterrupts, no ackInterrupt), though an event of another object due there later in
// the same dispatch still runs; a store multiple to the device that destroyed it stores no
// further word.
TEST_F(BareFramework, AProcessorDestroyedDuringItsRunCallsNoOtherModel) {
  // mov r0, #0xFF000000; orr r0, r0, #0x00F00000; stm r0, {r1-r4}; b .
  constexpr uint32_t StoreFourToDevice[] = {0xE3A004FF, 0xE380060F, 0xE880001E, 0xEAFFFFFE};
  struct Case {
    const char* name;
    bool byEvent;  // at the cycle of an IRQ, else by the device's first write
  };
  const Case cases[] = {{"by an event at the cycle an IRQ is raised", true}, {"by a store multiple's first word", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLogs();
    oxle_Object* irq = createObject("IrqDouble", "irq");
    ASSERT_TRUE(irq);
    std::string err;
    ASSERT_TRUE(connectPort(cpu, "irqClient", irq, "IrqClientIface", "cpuIrq", &err)) << err;
    ASSERT_TRUE(setRegister(cpu, "cpsr", 0x53, &err)) << err;  // Supervisor, IRQ unmasked
    uint64_t updatesAtDestroy = 0;
    const auto destroy = [&] {
      updatesAtDestroy = irq::updates(irq);
      destroyObject(cpu);
    };
    int writes = 0;
    laterRuns = 0;
    dev->OnWrite = [&] {
      if (++writes == 1 && !c.byEvent) destroy();
    };
    if (c.byEvent) {
      program(Spin, 1);
      ASSERT_TRUE(irq::raiseAt(irq, 5000, 0));
      onEvent = destroy;
      auto* events = getInterfaceAs<oxle_EventIface>(cpu, "EventIface");
      events->postAbsolute(cpu, oxle_eventPublish("bare.destroy", dev, eventHandler), 5000);
      events->postAbsolute(cpu, oxle_eventPublish("bare.later", &laterRuns, countLater), 5000);
    } else {
      program(StoreFourToDevice, 4);
    }
    oxle_Object* victim = cpu;
    EXPECT_EQ(core->run(victim, 10000), oxCER_Early);
    EXPECT_EQ(objectName(victim), nullptr);
    EXPECT_EQ(irq::updates(irq), updatesAtDestroy) << "no updateInterrupts after the destroy";
    EXPECT_TRUE(irq::acks(irq).empty()) << "no ackInterrupt after the destroy";
    EXPECT_EQ(writes, c.byEvent ? 0 : 1);
    EXPECT_EQ(laterRuns, c.byEvent ? 1 : 0) << "the rest of the dispatch is the queue's";
    EXPECT_EQ(countLogs(LogLevel::Error), 0u);
    dev->OnWrite = [] {};
    destroyObject(irq);
    makeProcessor();
  }
}

// Destroyed inside a call into it that a model made during its run (a device's store, or an
// event's handler, calls disableTraps, say, and the updateInterrupts that brings destroys it),
// the processor returns to that model: the model's frame unwinds as any other (its objects are
// destroyed) and a dispatch it is part of goes on. The processor calls no other model after the
// destroy, and the run ends with oxCER_Early once the model has returned to the loop.
TEST_F(BareFramework, ADestroyInsideACallIntoTheProcessorDuringItsRunReturnsToTheCaller) {
  struct Counted {
    int* n;
    ~Counted() { ++*n; }
  };
  for (const Operation& op : Operations) {
    if (op.jumps) continue;
    for (bool byEvent : {false, true}) {
      SCOPED_TRACE(std::string(op.name) + (byEvent ? ", called by an event's handler" : ", called by a device's store"));
      clearLogs();
      int updatesAtDestroy = -1;
      Controller* ctrl = controllerThatDestroys(&updatesAtDestroy);
      ASSERT_TRUE(ctrl);
      oxle_Object* victim = cpu;
      int unwound = 0;
      bool returned = false;
      const auto callIn = [&] {
        const Counted counted{&unwound};
        const std::string held(64, 'x');  // on the heap: leaks where the frame is jumped over
        op.call(core, victim);
        returned = held.size() == 64;
      };
      int writes = 0;
      laterRuns = 0;
      dev->OnWrite = [&] {
        if (++writes == 1 && !byEvent) callIn();
      };
      if (byEvent) {
        program(Spin, 1);
        onEvent = callIn;
        auto* events = getInterfaceAs<oxle_EventIface>(cpu, "EventIface");
        events->postAbsolute(cpu, oxle_eventPublish("bare.callIn", dev, eventHandler), 20);
        events->postAbsolute(cpu, oxle_eventPublish("bare.later", &laterRuns, countLater), 20);
      } else {
        program(StoreToDeviceForEver, 4);
      }
      EXPECT_EQ(core->run(victim, 1000), oxCER_Early);
      EXPECT_EQ(objectName(victim), nullptr);
      EXPECT_TRUE(returned) << "the call into the processor returned to its caller";
      EXPECT_EQ(unwound, 1);
      EXPECT_EQ(ctrl->updates, updatesAtDestroy) << "no updateInterrupts after the destroy";
      EXPECT_EQ(ctrl->acks, 0);
      EXPECT_EQ(writes, byEvent ? 0 : 1);
      EXPECT_EQ(laterRuns, byEvent ? 1 : 0) << "the rest of the dispatch runs";
      EXPECT_EQ(countLogs(LogLevel::Error), 0u);
      dev->OnWrite = [] {};
      destroyObject(&ctrl->Header);
      makeProcessor();
    }
  }
}

// Destroyed inside a call into it between runs (the updateInterrupts that enableTraps, say,
// brings destroys it), the processor is freed as that call returns: it touches nothing of its
// record after the destroy (the sanitizer build and valgrind see no access to freed memory) and
// calls no other model. A processor made afterwards runs as any other.
TEST_F(BareFramework, ADestroyInsideACallIntoTheProcessorBetweenRunsFreesItAsTheCallReturns) {
  for (const Operation& op : Operations) {
    SCOPED_TRACE(op.name);
    clearLogs();
    int updatesAtDestroy = -1;
    Controller* ctrl = controllerThatDestroys(&updatesAtDestroy);
    ASSERT_TRUE(ctrl);
    oxle_Object* victim = cpu;
    op.call(core, victim);
    EXPECT_EQ(objectName(victim), nullptr);
    EXPECT_EQ(updatesAtDestroy, 1);
    EXPECT_EQ(ctrl->updates, 1) << "no updateInterrupts after the destroy";
    EXPECT_EQ(countLogs(LogLevel::Error), 0u);
    destroyObject(&ctrl->Header);
    makeProcessor();
    program(Spin, 1);
    EXPECT_EQ(core->run(cpu, 100), oxCER_Normal);
    EXPECT_EQ(cycles(), 100);
  }
}

// A jump out of a call into the processor that a model made (leaveEmuCore from the
// updateInterrupts that a device's enableTraps brings) leaves nothing of that call under way:
// a destroy after the run frees the processor at once (the next one takes its queue back).
TEST_F(BareFramework, AJumpOutOfACallIntoTheProcessorLeavesNoCallUnderWay) {
  auto* ctrl = reinterpret_cast<Controller*>(createObject("BareTestController", "ctrl"));
  ASSERT_TRUE(ctrl);
  std::string err;
  ASSERT_TRUE(connect(cpu, "irqClient", 0, ctrl, "IrqClientIface", &err)) << err;
  program(StoreToDeviceForEver, 4);
  ctrl->OnUpdate = [&] { core->leaveEmuCore(cpu, oxCER_Break); };
  dev->OnWrite = [&] { core->enableTraps(cpu); };
  EXPECT_EQ(core->run(cpu, 1000), oxCER_Break);
  oxle_EventQueue* queue = reinterpret_cast<oxle_Cpu*>(cpu)->Queue;
  destroyObject(cpu);
  makeProcessor();
  EXPECT_EQ(reinterpret_cast<oxle_Cpu*>(cpu)->Queue, queue) << "the processor was not freed";
  dev->OnWrite = [] {};
  destroyObject(&ctrl->Header);
}

// Two processors on one RAM, as a board with two cores has. The outer one's store calls into
// the inner one (enableTraps, whose updateInterrupts the inner one's controller answers, or a
// whole run of it, whose store the device answers), and from there a jump leaves for the outer
// one's loop (leaveEmuCore, raiseTrap), over the call into the inner one: that call ends as the
// jump passes over it. The inner one then runs as any processor (no event of the run passed
// over is left behind), and is freed at its destroy, between runs or in its own run, or as the
// jump passes when it was destroyed inside the call (a new processor takes its queue back).
TEST_F(BareFramework, AJumpOverACallIntoAnotherProcessorEndsThatCall) {
  enum class Destroy { BetweenRuns, InItsOwnRun, InsideTheCallPassedOver };
  for (bool overRun : {false, true})
    for (bool raiseTrap : {false, true})
      for (Destroy when : {Destroy::BetweenRuns, Destroy::InItsOwnRun, Destroy::InsideTheCallPassedOver}) {
        SCOPED_TRACE(std::string(raiseTrap ? "raiseTrap" : "leaveEmuCore") + " over " +
                     (overRun ? "a run" : "enableTraps") + ", destroyed " +
                     (when == Destroy::BetweenRuns   ? "between runs"
                      : when == Destroy::InItsOwnRun ? "in its own run"
                                                     : "inside the call passed over"));
        program(StoreToDeviceForEver, 4);
        core->setPc(cpu, 0x8000);
        oxle_Object* inner = newProcessor("inner");
        ASSERT_TRUE(inner);
        auto* ctrl = reinterpret_cast<Controller*>(createObject("BareTestController", "ctrl"));
        ASSERT_TRUE(ctrl);
        std::string err;
        ASSERT_TRUE(connect(inner, "irqClient", 0, ctrl, "IrqClientIface", &err)) << err;
        oxle_EventQueue* queue = reinterpret_cast<oxle_Cpu*>(inner)->Queue;
        const auto jump = [&] {
          if (when == Destroy::InsideTheCallPassedOver) destroyObject(inner);
          if (raiseTrap)
            core->raiseTrap(cpu, static_cast<int32_t>(emu_trap_undefined_instruction));
          else
            core->leaveEmuCore(cpu, oxCER_Break);
        };
        int writes = 0;
        dev->OnWrite = [&] {
          ++writes;
          if (writes == 1 && overRun) core->run(inner, 1000);
          if (writes == 1 && !overRun) core->enableTraps(inner);
          if (writes == 2 && overRun) jump();  // the inner processor's store
        };
        ctrl->OnUpdate = [&] {
          if (!overRun && writes == 1) jump();
        };
        EXPECT_EQ(core->run(cpu, 1000), raiseTrap ? oxCER_Normal : oxCER_Break);
        EXPECT_EQ(writes, overRun ? 2 : 1);
        EXPECT_EQ(countLogs(LogLevel::Error), 0u);
        ctrl->OnUpdate = [] {};
        if (when != Destroy::InsideTheCallPassedOver) {
          clearLogs();
          dev->OnWrite = [] {};
          EXPECT_EQ(core->run(inner, 100), oxCER_Normal);
          EXPECT_EQ(countLogs(LogLevel::Warning), 0u);
          if (when == Destroy::BetweenRuns) {
            destroyObject(inner);
          } else {
            dev->OnWrite = [&] { destroyObject(inner); };
            core->setPc(inner, 0x8000);
            EXPECT_EQ(core->run(inner, 1000), oxCER_Early);
          }
        }
        dev->OnWrite = [] {};
        oxle_Object* next = newProcessor("next");
        ASSERT_TRUE(next);
        EXPECT_EQ(reinterpret_cast<oxle_Cpu*>(next)->Queue, queue) << "the inner processor was not freed";
        destroyObject(next);
        destroyObject(&ctrl->Header);
      }
}

// An abort that the outer processor enters from inside a call into the inner one (the inner
// one's load, whose device hands it to the outer one's InvalidMemAccessIface) first ends the
// calls it leaves, then enters the exception, whose mode change calls the outer one's
// controller: a fatal error there throws through frames already ended, and none of them ends
// again. Each processor is freed once (a new one takes the inner one's queue back) and never
// read after (the sanitizer build and valgrind see it). A fatal error before the abort, where
// every call still stands, ends each of them once.
TEST_F(BareFramework, AThrowOverCallsAlreadyEndedEndsNoneAgain) {
  struct Case {
    const char* name;
    bool overRun;          // the call passed over: run(inner), else enableTraps(inner)
    bool destroyedInLoad;  // the inner processor destroyed by its device before the abort
    bool fatalFirst;       // the fatal error comes before the abort, not in its entry
  };
  const Case cases[] = {{"a run", true, false, false},
                        {"enableTraps", false, false, false},
                        {"a run, destroyed", true, true, false},
                        {"a run, fatal first", true, false, true},
                        {"enableTraps, fatal first", false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLogs();
    program(StoreToDeviceForEver, 4);
    program(LoadFromDeviceForEver, 4, 0x9000);
    core->setPc(cpu, 0x8000);
    oxle_Object* inner = newProcessor("inner");
    ASSERT_TRUE(inner);
    core->setPc(inner, 0x9000);
    auto* outerCtrl = reinterpret_cast<Controller*>(createObject("BareTestController", "outerCtrl"));
    auto* innerCtrl = reinterpret_cast<Controller*>(createObject("BareTestController", "innerCtrl"));
    ASSERT_TRUE(outerCtrl && innerCtrl);
    std::string err;
    ASSERT_TRUE(connect(cpu, "irqClient", 0, outerCtrl, "IrqClientIface", &err)) << err;
    ASSERT_TRUE(connect(inner, "irqClient", 0, innerCtrl, "IrqClientIface", &err)) << err;
    for (oxle_Object* p : {cpu, inner}) ASSERT_TRUE(setRegister(p, "cpsr", 0x13, &err)) << err;
    oxle_EventQueue* queue = reinterpret_cast<oxle_Cpu*>(inner)->Queue;
    const auto* invalid = getInterfaceAs<oxle_MemAccessIface>(cpu, "InvalidMemAccessIface");
    ASSERT_TRUE(invalid);
    bool aborted = false;
    const auto abortOuter = [&](oxle_MemTransaction* t) {
      if (aborted) return;
      aborted = true;
      if (c.destroyedInLoad) destroyObject(inner);
      if (c.fatalFirst) oxle_logFatal(cpu, "fatal before the abort");
      outerCtrl->OnUpdate = [&] { oxle_logFatal(cpu, "fatal in the abort's entry"); };
      invalid->read(cpu, t);
    };
    oxle_MemTransaction load{};  // as the inner one's load would hand it on
    load.Pa = load.Va = 0xFFF0000C;
    load.Initiator = inner;
    if (c.overRun)
      dev->OnRead = abortOuter;
    else
      innerCtrl->OnUpdate = [&] { abortOuter(&load); };
    dev->OnWrite = [&] {
      if (c.overRun)
        core->run(inner, 1000);
      else
        core->enableTraps(inner);
    };
    EXPECT_THROW(core->run(cpu, 1000), testcommon::Fatal);
    EXPECT_TRUE(aborted);
    outerCtrl->OnUpdate = innerCtrl->OnUpdate = [] {};
    dev->OnWrite = [] {};
    dev->OnRead = {};
    if (!c.destroyedInLoad) {
      clearLogs();
      EXPECT_EQ(core->run(inner, 100), oxCER_Normal);
      EXPECT_EQ(countLogs(LogLevel::Warning), 0u);
      destroyObject(inner);
    }
    oxle_Object* next = newProcessor("next");
    ASSERT_TRUE(next);
    EXPECT_EQ(reinterpret_cast<oxle_Cpu*>(next)->Queue, queue) << "the inner processor was not freed";
    destroyObject(next);
    EXPECT_EQ(core->step(cpu, 1), oxCER_Normal) << "the outer processor runs again";
    destroyObject(&outerCtrl->Header);
    destroyObject(&innerCtrl->Header);
  }
}

// A fatal error after the destroy, in a handler due later in the same dispatch: the test's
// fatal handler throws through the run, and the destroyed processor's queue and record are
// released all the same (the next processor takes the queue back; the sanitizer build sees
// no leak).
TEST_F(BareFramework, AFatalErrorAfterADestroyInTheRunReleasesTheProcessor) {
  program(Spin, 1);
  auto* events = getInterfaceAs<oxle_EventIface>(cpu, "EventIface");
  onEvent = [&] { destroyObject(cpu); };
  events->postAbsolute(cpu, oxle_eventPublish("bare.destroy", dev, eventHandler), 20);
  events->postAbsolute(cpu, oxle_eventPublish("bare.fatal", dev, [](oxle_Event* e) {
    oxle_logFatal(e->Object, "fatal after the destroy");
  }), 20);
  oxle_EventQueue* queue = reinterpret_cast<oxle_Cpu*>(cpu)->Queue;
  oxle_Object* victim = cpu;
  EXPECT_THROW(core->run(victim, 1000), testcommon::Fatal);
  EXPECT_EQ(objectName(victim), nullptr);
  makeProcessor();
  EXPECT_EQ(reinterpret_cast<oxle_Cpu*>(cpu)->Queue, queue) << "the queue was disposed";
}

// "cycles" written by a device inside a store, stored as it stands where no hook holds it: the
// count is held within [0, the time ceiling] before the loop adds to it, and the run returns.
// The processor's own cycles never take it past the ceiling, where every later run ends early
// with no step and finds no count to hold.
TEST_F(BareFramework, ACountWrittenInsideAStoreIsHeldInRange) {
  struct Case {
    const char* name;
    int64_t value;
    bool step;  // step(100), else run(1000)
    oxle_CpuExitReason reason;
    int64_t cyclesAfter;
  };
  // The store's own cycle stops at the ceiling, where the run ends: as its span's end, which
  // the jump passed, for run.
  const Case cases[] = {{"INT64_MAX, run", INT64_MAX, false, oxCER_Normal, TimeCeiling},
                        {"INT64_MAX, step", INT64_MAX, true, oxCER_Early, TimeCeiling},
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
    if (c.cyclesAfter != TimeCeiling) continue;
    clearLogs();
    const int64_t steps = reinterpret_cast<oxle_Cpu*>(cpu)->Steps;
    EXPECT_EQ(c.step ? core->step(cpu, 100) : core->run(cpu, 1000), oxCER_Early);
    EXPECT_EQ(reinterpret_cast<oxle_Cpu*>(cpu)->Steps, steps);
    EXPECT_EQ(cycles(), TimeCeiling);
    EXPECT_EQ(countLogs(LogLevel::Warning), 1u) << "the run's end alone, no count held";
  }
}

}  // namespace
