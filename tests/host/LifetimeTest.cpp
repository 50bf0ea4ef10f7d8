// Object lifetimes and connections in the stand-in framework, tried as a careless caller
// would on a board of processor, PMSA-cp15, RAM and devices: destroying objects others
// still reference, destroying during a run, destroying twice, references that lead back.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Target/ARM/ARMv7-R/PMSA.h"
#include "common/TestProcessor.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

using namespace oxle::host;

namespace {

// A device whose write destroys the object it was told to, from inside the run.
struct Saboteur {
  // The header comes first because the test casts the object pointer createObject returns straight
  // to Saboteur*.
  oxle_Object Header;
  // This is the object a write or an event destroys. saboteurEventAt can set it to the saboteur
  // itself.
  oxle_Object* Victim;
};

// Reads of any kind answer zero. The device exists only for what its write does.
void saboteurRead(void*, oxle_MemTransaction* t) { t->Value = 0; }
// This runs inside the processor's store. A destroy from here is expected to be refused while the
// processor runs.
void saboteurWrite(void* obj, oxle_MemTransaction*) { destroyObject(static_cast<Saboteur*>(obj)->Victim); }
// Both read slots share the zero read and both write slots share the sabotage. The last slot is
// left null.
const oxle_MemAccessIface SaboteurAccess = {saboteurRead, saboteurRead, saboteurWrite, saboteurWrite, nullptr};

// A saboteur's event, as a machine's scheduler dispatches it outside any run: destroys the
// victim, reads the record it was handed, then does what the test set, if anything.
std::string nameSeen;
// A case sets this to run the successor. TearDown clears it so it does not reach the next case.
std::function<void()> afterSabotage;
// ev->Name is read after the destroy, and the victim may be the event's own object. The test
// checks the record is still readable then.
void saboteurEvent(oxle_Event* ev) {
  destroyObject(static_cast<Saboteur*>(ev->Object)->Victim);
  nameSeen = ev->Name;
  if (afterSabotage) afterSabotage();
}

// arg must point at a std::function that outlives the dispatch, as the callback case's local does.
void callFunction(void* arg) { (*static_cast<std::function<void()>*>(arg))(); }

// build calls this for every case; the static runs the registration only on the first call.
void registerSaboteur() {
  static bool done = [] {
    // The factory ignores the name and arguments. Its value-initialized Saboteur starts with a
    // null Victim.
    oxle_Class* c = oxle_registerClass(
        "Saboteur", [](const char*, int, const oxle_CreateArg*) -> void* { return new Saboteur{}; },
        [](void* obj) { delete static_cast<Saboteur*>(obj); });
    // This lets a RAM's devices reference point at a saboteur.
    oxle_addInterface(c, "MemAccessIface", "MemAccessIface", &SaboteurAccess, 0, "");
    return true;
  }();
  (void)done;
}

// Stands in for the handlers of a destroyed processor's events: a call would have run on the
// freed record.
int handlersRunAfterDestroy = 0;
// The counter must stay 0: each count would be a handler run after its processor was destroyed.
void countHandler(oxle_Event*) { ++handlersRunAfterDestroy; }

// Runs of what a successor processor posted in the queue it took back: none may run in the
// dispatch of the queue's former owner.
int successorRuns = 0;
// The counter is reset after the posts, so it counts only runs, which expectSuccessorsPostsPending
// expects to be 2.
void countSuccessorEvent(oxle_Event*) { ++successorRuns; }
void countSuccessorCallback(void*) { ++successorRuns; }

// mov r0, #0xFF000000; orr r0, r0, #0x00F00000; str r0, [r0, #4] (the exit register); b .
constexpr uint32_t StoreToDevicePage[] = {0xE3A004FF, 0xE380060F, 0xE5800004, 0xEAFFFFFE};
// mrc p15, 0, r0, c0, c0, 0 (MIDR); b .
constexpr uint32_t ReadMidr[] = {0xEE100F10, 0xEAFFFFFE};

// The fixture rebuilds the whole board per case, and TearDown destroys whatever the set live still
// holds.
class Lifetime : public ::testing::Test {
 protected:
  // The runner's board; the processor's memory is the PMSA-cp15 filter or the RAM itself.
  void build(bool throughCp15) {
    // cpuRecord is the processor's own record; cpu is the generic object inside it, which the
    // framework calls take.
    cpuRecord = testcommon::createTestProcessor("cpu");
    cpu = &cpuRecord->Super.Super;
    // The models must be registered before RAM, Devices and PMSA-cp15 can be created.
    registerModels();
    registerSaboteur();
    ram = createObject("RAM", "ram");
    dev = createObject("Devices", "devices");
    cp15 = createObject("PMSA-cp15", "cp15");
    ASSERT_TRUE(cpu && ram && dev && cp15);
    // live lists what TearDown must destroy; make adds to it and destroy removes from it.
    live = {cpu, ram, dev, cp15};
    // The RAM covers 0 to 0x10000, which takes in the program written at 0x8000.
    ram::addRange(ram, 0, 0x10000);
    std::string err;
    // throughCp15 chooses whether the processor's accesses reach the RAM through the cp15 filter
    // or directly.
    oxle_Object* memory = throughCp15 ? cp15 : ram;
    // The && chain stops at the first failed connect, leaving that failure's message in err.
    ASSERT_TRUE(connect(ram, "devices", 0, dev, "MemAccessIface", &err) &&
                connect(cp15, "memAccess", 0, ram, "MemAccessIface", &err) &&
                connect(cp15, "memory", 0, ram, "MemoryIface", &err) &&
                setObjectProperty(cp15, "cpu", 0, cpu, &err) &&
                connect(cpu, "coproc", 15, cp15, "CoprocIface", &err) &&
                connect(cpu, "memAccess", 0, memory, "MemAccessIface", &err) &&
                connect(cpu, "memory", 0, memory, "MemoryIface", &err))
        << err;
    core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
    // The program counter is set to 0x8000, where program() puts the first word.
    core->setPc(cpu, 0x8000);
    // The building's own log lines are dropped, so errors() counts only what the misuse logs.
    clearLogs();
  }

  void program(const uint32_t* words, size_t n) {
    // Word i goes to 0x8000 + 4*i. For example, the third word of StoreToDevicePage lands at
    // 0x8008.
    for (size_t i = 0; i < n; ++i) ram::write32(ram, 0x8000 + 4 * i, words[i]);
  }

  oxle_Object* make(const char* cls, const char* name) {
    oxle_Object* obj = createObject(cls, name);
    live.insert(obj);
    return obj;
  }

  // A saboteur whose event, posted in the processor's queue at cycle at, destroys victim
  // (null: the saboteur itself).
  oxle_Object* saboteurEventAt(int64_t at, oxle_Object* victim) {
    oxle_Object* sab = make("Saboteur", "saboteur");
    // A null victim means self-destruction.
    reinterpret_cast<Saboteur*>(sab)->Victim = victim ? victim : sab;
    // The event's object is the saboteur, so the handler finds its Victim through ev->Object.
    oxle_eventPostAbsoluteInQueueInternal(cpuRecord->Super.Queue,
                                          oxle_eventPublish("saboteur.event", sab, saboteurEvent), at);
    // nameSeen is cleared here, so a later check for it proves the handler ran.
    nameSeen.clear();
    return sab;
  }

  // Once the processor is destroyed (from its queue's dispatch): a successor, which takes the
  // disposed queue back, with an event due at cycle 50 and a callback posted in it.
  void succeed(oxle_EventQueue* queue) {
    // The old processor is already destroyed, so TearDown must not destroy it again.
    live.erase(cpu);
    cpuRecord = reinterpret_cast<cpu_t*>(make("ARMv7-R", "successor"));
    cpu = &cpuRecord->Super.Super;
    core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
    // The successor is created after the disposal, so it is expected to get the freed queue record
    // back.
    EXPECT_EQ(cpuRecord->Super.Queue, queue) << "the successor reuses the queue";
    oxle_eventPostAbsoluteInQueueInternal(cpuRecord->Super.Queue,
                                          oxle_eventPublish("successor.event", cpu, countSuccessorEvent), 50);
    getInterfaceAs<oxle_EventIface>(cpu, "EventIface")->postCallback(cpu, countSuccessorCallback, nullptr);
    // The counter is reset after posting, so only runs are counted.
    successorRuns = 0;
  }

  // What the successor posted waits for a trigger of its own.
  void expectSuccessorsPostsPending(oxle_EventQueue* queue) {
    EXPECT_EQ(successorRuns, 0) << "nothing of the successor's runs in its predecessor's dispatch";
    // The pending callback makes the queue due at once, which is why the first time is 0.
    EXPECT_EQ(oxle_eventGetFirstTime(queue), 0) << "the successor's callback is due";
    // One trigger at 100 runs the event due at 50 and the callback, giving the two runs checked
    // next.
    EXPECT_EQ(oxle_eventTrigger(queue, 100), INT64_MAX);
    EXPECT_EQ(successorRuns, 2);
  }

  // Destroys and forgets obj (a refused destroy keeps it live).
  void destroy(oxle_Object* obj) {
    destroyObject(obj);
    // A null name means the object is gone; a refused destroy keeps the object in live.
    if (!objectName(obj)) live.erase(obj);
  }

  void TearDown() override {
    // A copy is iterated because live is cleared only afterwards. TearDown also runs between
    // cases, so it must leave the fixture ready for the next build.
    for (oxle_Object* obj : std::vector<oxle_Object*>(live.begin(), live.end())) destroyObject(obj);
    live.clear();
    afterSabotage = nullptr;
    // An empty fatal handler is passed here, with no case's handler carried into the next.
    setFatalHandler({});
    clearLogs();
  }

  // This is true only when the property is known and holds neither an object nor an interface. A
  // destroyed object's property answers false.
  bool referenceIsEmpty(void* obj, const char* property, int index = 0) {
    oxle_IfaceRef ref{};
    return getReference(obj, property, index, &ref) && !ref.Obj && !ref.Iface;
  }

  // Every ATC table entry is scanned; any non-null Page means a page is still cached.
  bool atcsEmpty() const {
    for (const oxle_Atc& atc : cpuRecord->Atc)
      for (auto& table : atc)
        for (const oxle_AtcEntry& e : table)
          if (e.Page) return false;
    return true;
  }

  size_t errors(const std::string& text) const {
    size_t n = 0;
    // This counts error lines that contain text anywhere, so a longer message still matches.
    for (auto& r : logRecords()) n += r.level == LogLevel::Error && r.text.find(text) != std::string::npos;
    return n;
  }

  cpu_t* cpuRecord = nullptr;
  oxle_Object* cpu = nullptr;
  oxle_Object* ram = nullptr;
  oxle_Object* dev = nullptr;
  oxle_Object* cp15 = nullptr;
  const oxle_CpuIface* core = nullptr;
  // This is the set of objects that TearDown destroys.
  std::set<oxle_Object*> live;
};

// Each misuse ends in a refusal with one error line, or in a clean state: references to a
// destroyed object are gone and no cache holds its pages. Never a crash (the sanitizer
// build runs this too).
TEST_F(Lifetime, MisuseOfObjectsIsRefusedOrLeavesNoDanglingReference) {
  struct Case {
    const char* name;
    bool throughCp15;
    std::function<void()> misuse;
  };
  // Each case gets a fresh board built with its own throughCp15.
  const Case cases[] = {
      {"cp15 destroyed, then an MRC p15", false,
       [&] {
         program(ReadMidr, 2);
         destroy(cp15);
         EXPECT_TRUE(referenceIsEmpty(cpu, "coproc", 15));
         EXPECT_EQ(core->step(cpu, 1), oxCER_Normal);
         // The low five CPSR bits are the mode, and 0x1B is undefined mode. The MRC traps rather
         // than reaching a freed cp15.
         EXPECT_EQ(cpuRecord->Cpsr & 0x1F, 0x1Bu) << "MRC to an empty slot is undefined";
       }},
      {"cp15 filter destroyed, then a step", true,
       [&] {
         program(ReadMidr, 2);
         EXPECT_EQ(core->step(cpu, 1), oxCER_Normal);
         destroy(cp15);
         EXPECT_TRUE(referenceIsEmpty(cpu, "memAccess"));
         EXPECT_TRUE(referenceIsEmpty(cpu, "memory"));
         // Caching through the filter populated the ATCs; destroying the filter must empty them.
         EXPECT_TRUE(atcsEmpty());
         // With memAccess empty, the processor's step ends in the fatal path the test helper
         // throws as testcommon::Fatal.
         EXPECT_THROW(core->step(cpu, 1), testcommon::Fatal);
       }},
      {"RAM destroyed, then a step", false,
       [&] {
         program(StoreToDevicePage, 2);
         // Only mov and orr are written; the two steps fill the ATC with the page they were
         // fetched from.
         EXPECT_EQ(core->step(cpu, 2), oxCER_Normal);
         ASSERT_FALSE(atcsEmpty());
         destroy(ram);
         EXPECT_TRUE(referenceIsEmpty(cpu, "memAccess"));
         EXPECT_TRUE(referenceIsEmpty(cp15, "memAccess"));
         EXPECT_TRUE(atcsEmpty());
         EXPECT_THROW(core->step(cpu, 1), testcommon::Fatal);
       }},
      {"RAM behind the cp15 filter destroyed, then a step", true,
       [&] {
         program(StoreToDevicePage, 2);
         EXPECT_EQ(core->step(cpu, 2), oxCER_Normal);
         destroy(ram);
         EXPECT_TRUE(referenceIsEmpty(cp15, "memAccess"));
         EXPECT_TRUE(atcsEmpty()) << "pages reached through cp15 are dropped too";
         // Here the processor still reaches cp15, so the step completes and cp15 logs one
         // "memAccess not connected" error.
         EXPECT_EQ(core->step(cpu, 1), oxCER_Normal);
         EXPECT_EQ(errors("memAccess not connected"), 1u);
       }},
      {"processor destroyed from a device callback during a run", true,
       [&] {
         program(StoreToDevicePage, 4);
         oxle_Object* sab = make("Saboteur", "saboteur");
         reinterpret_cast<Saboteur*>(sab)->Victim = cpu;
         // The saboteur replaces the devices page, so the third instruction's store runs
         // saboteurWrite on the processor.
         ASSERT_TRUE(connect(ram, "devices", 0, sab, "MemAccessIface"));
         EXPECT_EQ(core->step(cpu, 10), oxCER_Normal);
         EXPECT_EQ(errors("destroy refused while cpu runs"), 1u);
         EXPECT_NE(objectName(cpu), nullptr);
         // All ten steps run after the refused destroy: the store, then the branch loop.
         EXPECT_EQ(cpuRecord->Super.Steps, 10);
       }},
      {"RAM destroyed from a device callback during a run", false,
       [&] {
         program(StoreToDevicePage, 4);
         oxle_Object* sab = make("Saboteur", "saboteur");
         reinterpret_cast<Saboteur*>(sab)->Victim = ram;
         ASSERT_TRUE(connect(ram, "devices", 0, sab, "MemAccessIface"));
         EXPECT_EQ(core->step(cpu, 10), oxCER_Normal);
         EXPECT_EQ(errors("destroy refused while cpu runs"), 1u);
         EXPECT_NE(objectName(ram), nullptr);
         // Outside a run, destroying the device is allowed and also clears ram's devices reference
         // to it.
         destroy(sab);  // between runs: allowed
         EXPECT_EQ(objectName(sab), nullptr);
         EXPECT_TRUE(referenceIsEmpty(ram, "devices"));
       }},
      {"processor destroyed by an event its own queue dispatches, outside a run; a successor takes the queue", false,
       [&] {
         oxle_EventQueue* queue = cpuRecord->Super.Queue;
         afterSabotage = [&] { succeed(queue); };
         // The event at 10 destroys the processor and creates the successor. The event at 20 must
         // go with the disposed queue, not run on the freed processor.
         saboteurEventAt(10, cpu);
         saboteurEventAt(20, cpu);
         // The trigger returns INT64_MAX though the successor's event is due at 50, because the
         // old dispatch stops once its queue is disposed.
         EXPECT_EQ(oxle_eventTrigger(queue, 100), INT64_MAX) << "the dispatch ends with the queue";
         EXPECT_EQ(findObject("cpu"), nullptr) << "the successor may take its memory, not its name";
         EXPECT_EQ(nameSeen, "saboteur.event");
         EXPECT_EQ(errors("not a live object"), 0u) << "the later event went with the queue";
         expectSuccessorsPostsPending(queue);
       }},
      {"processor destroyed by a callback its own queue dispatches; a successor takes the queue", false,
       [&] {
         oxle_Object* victim = cpu;
         oxle_EventQueue* queue = cpuRecord->Super.Queue;
         // The lambda captures by reference; victim, queue and sabotage live until the case lambda
         // returns, after the dispatch.
         std::function<void()> sabotage = [&] {
           destroyObject(victim);
           succeed(queue);
         };
         bool laterCalled = false;
         auto* events = getInterfaceAs<oxle_EventIface>(cpu, "EventIface");
         events->postCallback(cpu, callFunction, &sabotage);
         // laterCalled stays false if the second callback was dropped with the queue.
         events->postCallback(cpu, [](void* arg) { *static_cast<bool*>(arg) = true; }, &laterCalled);
         EXPECT_EQ(oxle_eventTrigger(queue, 100), INT64_MAX) << "the dispatch ends with the queue";
         EXPECT_EQ(findObject("cpu"), nullptr) << "the successor may take its memory, not its name";
         EXPECT_FALSE(laterCalled) << "the later callback went with the queue";
         expectSuccessorsPostsPending(queue);
       }},
      {"an object destroyed by its own event, whose handler then reads the record", false,
       [&] {
         oxle_Object* sab = saboteurEventAt(10, nullptr);
         oxle_eventTrigger(cpuRecord->Super.Queue, 100);
         EXPECT_EQ(objectName(sab), nullptr);
         // The saboteur destroyed itself, so live must forget it before TearDown.
         live.erase(sab);
         EXPECT_EQ(nameSeen, "saboteur.event");
         // Destroying a queued event's object leaves the processor's queue usable for later runs.
         EXPECT_EQ(core->run(cpu, 8), oxCER_Normal) << "the processor's queue goes on";
       }},
      {"the same object destroyed twice", false,
       [&] {
         destroy(dev);
         EXPECT_TRUE(referenceIsEmpty(ram, "devices"));
         // The second destroy of dev and the destroy of null each log one "not a live object"
         // error.
         destroyObject(dev);
         destroyObject(nullptr);
         EXPECT_EQ(errors("not a live object"), 2u);
       }},
      {"the processor destroyed: cp15 forgets it", false,
       [&] {
         destroy(cpu);
         // cp15's cpu field is cleared, so it holds no pointer to the freed processor.
         EXPECT_EQ(reinterpret_cast<arm_pmsa_cp15_t*>(cp15)->cpu, nullptr);
         oxle_IfaceRef ref{};
         EXPECT_FALSE(getReference(cpu, "memAccess", 0, &ref)) << "a destroyed object is unknown";
         EXPECT_EQ(oxle_cpuGetPc(cpu), 0u);
       }},
      {"the processor destroyed: its events and notifications are unpublished", false,
       [&] {
         const int64_t ids[] = {cpuRecord->Super.ExitEventID, cpuRecord->Super.NullEventID};
         // The handlers are swapped for a counter, so any dispatch of these events after the
         // destroy shows up.
         for (int64_t id : ids) oxle_eventPtrNS(id)->Handler = countHandler;
         handlersRunAfterDestroy = 0;
         core->enableTrapEvents(cpu);
         oxle_Object* other = make("ARMv7-R", "other");
         ASSERT_TRUE(connect(other, "memAccess", 0, ram, "MemAccessIface"));
         auto* events = getInterfaceAs<oxle_EventIface>(other, "EventIface");
         destroy(cpu);
         for (int64_t id : ids) {
           EXPECT_EQ(oxle_eventPtrNS(id), nullptr);
           // Two ids with two kinds of post each make the four "post of unknown event" errors
           // checked below.
           events->postRelative(other, id, 0);
           events->postOnStack(other, id);
         }
         EXPECT_EQ(errors("post of unknown event"), 4u);
         program(ReadMidr, 2);
         core->setPc(other, 0x8000);
         // Stepping another processor on the same RAM must not reach the destroyed processor's
         // handlers.
         EXPECT_EQ(core->step(other, 2), oxCER_Normal);
         EXPECT_EQ(handlersRunAfterDestroy, 0) << "no handler runs on the freed record";
         // The destroyed processor must leave no notification behind.
         for (const NotificationInfo& n : notifications()) EXPECT_NE(n.object, cpu);
       }},
      {"machine set to the processor's own EventIface", false,
       [&] {
         std::string err;
         // A self-reference is refused and the reference stays empty. Events then go to the
         // processor's own queue.
         EXPECT_FALSE(connect(cpu, "machine", 0, cpu, "EventIface", &err));
         EXPECT_NE(err.find("refer to its own object"), std::string::npos) << err;
         EXPECT_TRUE(referenceIsEmpty(cpu, "machine"));
         bool called = false;
         auto* events = getInterfaceAs<oxle_EventIface>(cpu, "EventIface");
         events->postCallback(cpu, [](void* arg) { *static_cast<bool*>(arg) = true; }, &called);
         program(ReadMidr, 2);
         EXPECT_EQ(core->step(cpu, 1), oxCER_Normal);
         // A step dispatches the processor's own queue, which runs the posted callback.
         EXPECT_TRUE(called) << "the callback reaches the processor's own queue";
       }},
      {"cp15's memAccess set to cp15", true,
       [&] {
         std::string err;
         EXPECT_FALSE(connect(cp15, "memAccess", 0, cp15, "MemAccessIface", &err));
         EXPECT_NE(err.find("refer to its own object"), std::string::npos) << err;
         program(ReadMidr, 2);
         // The refused self-reference leaves cp15's path to RAM intact, so the steps still run.
         EXPECT_EQ(core->step(cpu, 2), oxCER_Normal);
       }},
      {"RAM's devices set to the RAM", false,
       [&] {
         std::string err;
         EXPECT_FALSE(connect(ram, "devices", 0, ram, "MemAccessIface", &err));
         EXPECT_NE(err.find("refer to its own object"), std::string::npos) << err;
         program(StoreToDevicePage, 4);
         // With the refused connect, the devices page keeps its device, whose exit register makes
         // the run return oxCER_Break.
         EXPECT_EQ(core->step(cpu, 10), oxCER_Break) << "the exit register still ends the run";
       }},
      {"RAM's devices set to the cp15 filter in front of it", true,
       [&] {
         std::string err;
         // The refusal names the loop: cp15's memAccess already leads back to ram.
         EXPECT_FALSE(connect(ram, "devices", 0, cp15, "MemAccessIface", &err));
         EXPECT_NE(err.find("cp15 leads back to ram through MemAccessIface references"), std::string::npos) << err;
         EXPECT_FALSE(setObjectProperty(cp15, "cpu", 0, cp15, &err));
         EXPECT_NE(err.find("refer to its own object"), std::string::npos) << err;
       }},
  };
  // Each case builds a fresh board and calls TearDown itself. The framework's final TearDown then
  // finds live empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.throughCp15);
    c.misuse();
    TearDown();
  }
}

}  // namespace
