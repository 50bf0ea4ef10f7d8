// The stand-in class registry: properties, registers, connections, logging, notifications.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"

using namespace oxle::host;

namespace {

// Header comes first, so Thing* and oxle_Object* are cast to each other freely. Guard0 and Guard1
// surround U32 and catch writes at index -1 or 4. calloc keeps them zero.
struct Thing {
  oxle_Object Header;
  uint32_t Guard0;
  uint32_t U32[4];
  uint32_t Guard1;
  uint64_t U64;
  int32_t I32;
  int64_t I64;
  void* Obj;
  oxle_IfaceRef Refs[2];
  oxle_IfaceRef Port;
  oxle_IfaceRef Back;
  uint32_t Ctl;
};

// Foo, Bar and Peer hold the same function but have distinct addresses, so a test can tell by
// pointer which table was handed out.
struct FooIface { int (*answer)(void*); };
int answer(void*) { return 42; }
const FooIface Foo = {answer};
const FooIface Bar = {answer};
const FooIface Peer = {answer};

// Counts disposeThing calls across the whole program; tests compare it before and after a destroy.
int disposed;
void* createThing(const char*, int, const oxle_CreateArg*) { return std::calloc(1, sizeof(Thing)); }
void disposeThing(void* obj) {
  ++disposed;
  std::free(obj);
}

// Registers once per process. The property order fixes the indices checked later: u32 0, u64 1,
// i32 2, i64 3, obj 4, refs 5, port 6, back 7. The ctl fields are top (mask 0xF0000000), t (0x20)
// and mode (0x1F, value 0x13).
const ClassInfo* thingClass() {
  static const ClassInfo* cls = [] {
    oxle_Class* c = oxle_registerClass("TestThing", createThing, disposeThing);
    oxle_addInterface(c, "FooIface", "Foo", &Foo, 0, "");
    oxle_addInterface(c, "BarIface", "Bar", &Bar, 0, "");
    oxle_addInterface(c, "PeerIface", "Peer", &Peer, 0, "");
    oxle_addProperty(c, "u32", offsetof(Thing, U32), oxPT_UInt32, 4, 0, 0, "");
    oxle_addProperty(c, "u64", offsetof(Thing, U64), oxPT_UInt64, 1, 0, 0, "");
    oxle_addProperty(c, "i32", offsetof(Thing, I32), oxPT_Int32, 1, 0, 0, "");
    oxle_addProperty(c, "i64", offsetof(Thing, I64), oxPT_Int64, 1, 0, 0, "");
    oxle_addProperty(c, "obj", offsetof(Thing, Obj), oxPT_Object, 1, 0, 0, "");
    oxle_addProperty(c, "refs", offsetof(Thing, Refs), oxPT_IfaceRef, 2, 0, 0, "");
    oxle_requireInterface(c, "refs", "Foo");
    oxle_addProperty(c, "port", offsetof(Thing, Port), oxPT_IfaceRef, 1, 0, 0, "");
    oxle_addPort(c, "port", "PeerIface", "the peer's way back");
    oxle_addProperty(c, "back", offsetof(Thing, Back), oxPT_IfaceRef, 1, 0, 0, "");
    oxle_requireInterface(c, "back", "Peer");
    oxle_RegisterBank* bank = oxle_addRegisterBank(c, "regs", 0);
    oxle_Register* ctl = oxle_addRegister(bank, "ctl", offsetof(Thing, Ctl), oxPT_UInt32, 1, 0, 0, "control", 0, 0);
    oxle_addField(ctl, "top", 0xF0000000, 0, 0, 3, "top nibble");
    oxle_addField(ctl, "t", 0x20, 1, 1, 3, "t bit");
    oxle_addField(ctl, "mode", 0x1F, 0x13, 0x13, 3, "mode");
    return findClass("TestThing");
  }();
  return cls;
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    thingClass();
    a = reinterpret_cast<Thing*>(createObject("TestThing", "a"));
    b = reinterpret_cast<Thing*>(createObject("TestThing", "b"));
    ASSERT_TRUE(a && b);
    clearLogs();
  }
  // Both objects are destroyed through their headers, which calls disposeThing once each.
  void TearDown() override {
    destroyObject(&a->Header);
    destroyObject(&b->Header);
  }
  Thing* a;
  Thing* b;
  std::string err;
};

TEST_F(Registry, KeepsTheRegistrationTranscript) {
  const ClassInfo* c = findClass("TestThing");
  ASSERT_EQ(c, thingClass());
  ASSERT_EQ(c->interfaces.size(), 3u);
  EXPECT_EQ(c->interfaces[1].name, "BarIface");
  EXPECT_EQ(c->interfaces[1].typeName, "Bar");
  EXPECT_EQ(c->interfaces[1].table, &Bar);
  // Eight properties, registered in order; requiredType and the port data are stored on the
  // property they follow.
  ASSERT_EQ(c->properties.size(), 8u);
  EXPECT_EQ(c->properties[0].name, "u32");
  EXPECT_EQ(c->properties[0].count, 4);
  EXPECT_EQ(c->properties[5].requiredType, "Foo");
  EXPECT_TRUE(c->properties[6].isPort);
  EXPECT_EQ(c->properties[6].portIface, "PeerIface");
  EXPECT_EQ(c->properties[6].portDoc, "the peer's way back");
  ASSERT_EQ(c->banks.size(), 1u);
  const RegisterInfo& ctl = c->banks[0].registers.at(0);
  EXPECT_EQ(ctl.doc, "control");
  ASSERT_EQ(ctl.fields.size(), 3u);
  EXPECT_EQ(ctl.fields[2].name, "mode");
  EXPECT_EQ(ctl.fields[2].mask, 0x1Fu);
  EXPECT_EQ(ctl.fields[2].value, 0x13u);
  EXPECT_EQ(ctl.fields[2].flags, 3);
  EXPECT_EQ(classOf(a), c);
  EXPECT_STREQ(objectName(a), "a");
  EXPECT_EQ(findObject("b"), &b->Header);
  // An object's Class field points at the registry's ClassInfo for its class.
  EXPECT_EQ(a->Header.Class, reinterpret_cast<oxle_Class*>(const_cast<ClassInfo*>(c)));
}

TEST_F(Registry, PropertiesByNameAndIndexNeverWriteStray) {
  struct Case {
    const char* name;
    int index;
    uint64_t value;
    bool ok;
  };
  const Case cases[] = {
      {"u32", 0, 0xDEADBEEF, true},
      {"u32", 3, 7, true},
      {"u32", 4, 1, false},            // past the count
      {"u32", -1, 1, false},
      {"u32", 1, 0x100000000, false},  // does not fit
      {"u32", 2, uint64_t(-1), true},  // all ones
      {"i32", 0, uint64_t(-5), true},  // sign-extended on reading
      {"i32", 0, 0x80000000, true},
      {"u64", 0, UINT64_MAX, true},
      {"i64", 0, uint64_t(INT64_MIN), true},
      {"nope", 0, 1, false},
      {"obj", 0, 1, false},  // not an integer
      {"refs", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "[" + std::to_string(c.index) + "]");
    // A full copy, so a refused set can be checked byte for byte against it.
    Thing before = *a;
    err.clear();
    EXPECT_EQ(setProperty(a, c.name, c.index, c.value, &err), c.ok);
    uint64_t got = 0;
    if (c.ok) {
      ASSERT_TRUE(getProperty(a, c.name, c.index, &got, &err)) << err;
      uint64_t expect = c.value;
      // i32 reads back sign-extended to 64 bits: 0x80000000 becomes 0xFFFFFFFF80000000, and -5
      // round-trips unchanged.
      if (std::string(c.name) == "i32") expect = uint64_t(int64_t(int32_t(c.value)));
      // The all-ones value is accepted for u32 and reads back as 0xFFFFFFFF. 0x100000000 is
      // refused.
      if (std::string(c.name) == "u32") expect = uint32_t(c.value);
      EXPECT_EQ(got, expect);
    } else {
      EXPECT_FALSE(err.empty());
      EXPECT_EQ(std::memcmp(&before, a, sizeof before), 0);
    }
    EXPECT_EQ(a->Guard0, 0u);
    EXPECT_EQ(a->Guard1, 0u);
  }
  EXPECT_EQ(a->U32[2], 0xFFFFFFFFu);
  // The last i32 case leaves the most negative 32-bit value.
  EXPECT_EQ(a->I32, INT32_MIN);
}

TEST_F(Registry, RegistersAndFieldsByName) {
  EXPECT_TRUE(setRegister(a, "ctl", 0xA0000000, &err));
  EXPECT_TRUE(setRegister(a, "ctl.mode", 0x13, &err));
  EXPECT_TRUE(setRegister(a, "ctl.t", 1, &err));
  // Fields shift into their masks: mode 0x13 fills bits 0 to 4, t sets 0x20, and top stays 0xA,
  // giving 0xA0000033.
  EXPECT_EQ(a->Ctl, 0xA0000033u);
  uint64_t v;
  ASSERT_TRUE(getRegister(a, "ctl.top", &v, &err));
  // A field reads back shifted down to bit 0: top gives 0xA, not 0xA0000000.
  EXPECT_EQ(v, 0xAu);
  ASSERT_TRUE(getRegister(a, "ctl", &v, &err));
  EXPECT_EQ(v, 0xA0000033u);
  // 0x20 needs six bits but mode's mask has five, so it is refused and Ctl is untouched.
  EXPECT_FALSE(setRegister(a, "ctl.mode", 0x20, &err));  // wider than the field
  EXPECT_FALSE(setRegister(a, "ctl.none", 0, &err));
  EXPECT_FALSE(getRegister(a, "nope", &v, &err));
  EXPECT_EQ(a->Ctl, 0xA0000033u);
}

TEST_F(Registry, ConnectChecksTheRequiredInterfaceType) {
  EXPECT_EQ(getInterface(b, "FooIface"), &Foo);
  EXPECT_STREQ(getInterfaceType(b, "BarIface"), "Bar");
  EXPECT_EQ(getInterface(b, "Missing"), nullptr);

  ASSERT_TRUE(connect(a, "refs", 1, b, "FooIface", &err)) << err;
  EXPECT_EQ(a->Refs[1].Obj, b);
  EXPECT_EQ(a->Refs[1].Iface, &Foo);
  // The interface's type is checked against the property's required type, not its name.
  EXPECT_FALSE(connect(a, "refs", 0, b, "BarIface", &err));  // type Bar, Foo required
  EXPECT_NE(err.find("requires Foo"), std::string::npos) << err;
  // Index 2 is past refs' count of 2.
  EXPECT_FALSE(connect(a, "refs", 2, b, "FooIface", &err));
  EXPECT_FALSE(connect(a, "refs", 0, b, "Missing", &err));
  EXPECT_FALSE(connect(a, "u32", 0, b, "FooIface", &err));
  EXPECT_EQ(a->Refs[0].Obj, nullptr);

  // Connecting a null object clears both Obj and Iface.
  ASSERT_TRUE(connect(a, "refs", 1, nullptr, "", &err));  // disconnect
  EXPECT_EQ(a->Refs[1].Iface, nullptr);

  EXPECT_TRUE(setObjectProperty(a, "obj", 0, b, &err));
  EXPECT_EQ(a->Obj, b);
  EXPECT_FALSE(setObjectProperty(a, "u64", 0, b, &err));
}

TEST_F(Registry, ConnectPortHandsThePeerThePairedInterface) {
  // Only a property declared with oxle_addPort can be connected as a port.
  EXPECT_FALSE(connectPort(a, "refs", b, "FooIface", "back", &err));  // not a port
  EXPECT_FALSE(connectPort(a, "port", b, "PeerIface", "u64", &err));  // peer property not a reference
  // The peer's property must require the type of the interface the port pairs with: refs requires
  // Foo, and PeerIface has type Peer.
  EXPECT_FALSE(connectPort(a, "port", b, "PeerIface", "refs", &err));  // refs requires Foo, port pairs Peer
  EXPECT_EQ(a->Port.Obj, nullptr);
  // Failed attempts leave both sides unconnected.
  EXPECT_EQ(b->Refs[0].Obj, nullptr);

  ASSERT_TRUE(connectPort(a, "port", b, "PeerIface", "back", &err)) << err;
  EXPECT_EQ(a->Port.Obj, b);
  EXPECT_EQ(a->Port.Iface, &Peer);
  // The peer's property receives the initiator paired with the same PeerIface table.
  EXPECT_EQ(b->Back.Obj, a);
  EXPECT_EQ(b->Back.Iface, &Peer);
  oxle_IfaceRef ref;
  ASSERT_TRUE(getReference(b, "back", 0, &ref, &err));
  EXPECT_EQ(ref.Obj, a);
}

TEST_F(Registry, ReRegisteringReplacesTheClassButOldObjectsKeepTheirs) {
  oxle_Class* first = oxle_registerClass("Replaced", createThing, disposeThing);
  oxle_addInterface(first, "FooIface", "Foo", &Foo, 0, "");
  oxle_Object* old = createObject("Replaced", "old");
  // Registering the name again replaces the class, which has no interfaces yet.
  oxle_registerClass("Replaced", createThing, disposeThing);
  size_t named = 0;
  for (const ClassInfo* c : classes()) named += c->name == "Replaced";
  EXPECT_EQ(named, 1u);
  EXPECT_TRUE(findClass("Replaced")->interfaces.empty());
  // The existing object still resolves interfaces through the class it was created with.
  EXPECT_EQ(getInterface(old, "FooIface"), &Foo);
  int before = disposed;
  destroyObject(old);
  EXPECT_EQ(disposed, before + 1);
  // After destroy the name lookup yields null instead of a stale name.
  EXPECT_EQ(objectName(old), nullptr);
}

// ---- Processor queries through the vtable record ----

uint64_t getPc(void*) { return 0x1234; }
// Returns heap memory, because callers free the result.
char* disassemble(void*, uint32_t word) { return strdup(word == 0xE1A00000 ? "nop" : "?"); }

TEST(CpuQueries, GoThroughTheClassVTable) {
  static oxle_CpuIface iface{};
  iface.getPc = getPc;
  iface.disassemble = disassemble;
  // The vtable's first entry is the CpuIface that oxle_cpuGetPc and oxle_disassemble go through.
  static const oxle_CpuVTable vtable = {&iface, nullptr, nullptr, nullptr, nullptr};
  oxle_Class* c = oxle_registerClass("TestCpu", createThing, disposeThing);
  oxle_qualifyAsCpu(c);
  oxle_setVTable(c, &vtable);
  oxle_Class* plain = oxle_registerClass("TestPlain", createThing, disposeThing);
  (void)plain;

  oxle_Object* cpu = createObject("TestCpu", "cpu");
  oxle_Object* other = createObject("TestPlain", "plain");
  EXPECT_TRUE(classOf(cpu)->isCpu);
  EXPECT_EQ(oxle_cpuGetPc(cpu), 0x1234u);
  char* text = oxle_disassemble(cpu, 0xE1A00000);
  EXPECT_STREQ(text, "nop");
  std::free(text);
  // A class without a vtable answers pc 0 and an empty string, which must still be freed.
  EXPECT_EQ(oxle_cpuGetPc(other), 0u);
  text = oxle_disassemble(other, 0);
  EXPECT_STREQ(text, "");
  std::free(text);
  destroyObject(cpu);
  destroyObject(other);
}

// ---- Logging, fatal messages, the error stream, notifications ----

struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST_F(Registry, LogsAreKeptAndPrintedWithLevelAndSource) {
  setLogQuiet(false);  // another fixture in this program may have left it quiet
  testing::internal::CaptureStderr();
  oxle_logWarning(a, "value %x", 0x2a);
  oxle_logTargetError(nullptr, "denied");
  std::string printed = testing::internal::GetCapturedStderr();
  // Printed as "level: source-name: text"; the source is left out when it is null.
  EXPECT_EQ(printed, "warning: a: value 2a\ntarget-error: denied\n");
  ASSERT_EQ(logRecords().size(), 2u);
  EXPECT_EQ(logRecords()[0].level, LogLevel::Warning);
  EXPECT_EQ(logRecords()[0].source, a);
  EXPECT_EQ(logRecords()[0].text, "value 2a");

  // Quiet suppresses printing only: the record is still kept and counted.
  setLogQuiet(true);
  testing::internal::CaptureStderr();
  oxle_logInfo(a, "quiet");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  setLogQuiet(false);
  EXPECT_EQ(countLogs(LogLevel::Info), 1u);

  // errsText accumulates across the program, so only what follows this length is compared.
  size_t before = errsText().size();
  testing::internal::CaptureStderr();
  oxle::errs() << "unknown asm mnemonic '" << "foo" << "'" << '\n';
  oxle::errs() << 12 << ' ' << -3LL;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown asm mnemonic 'foo'\n12 -3");
  EXPECT_EQ(errsText().substr(before), "unknown asm mnemonic 'foo'\n12 -3");
}

TEST_F(Registry, FatalCanBeInterceptedAndOtherwiseEndsTheProcess) {
  // A throwing handler lets the test continue past oxle_logFatal, which would otherwise not
  // return.
  setFatalHandler([](const std::string& text) { throw FatalError(text); });
  try {
    oxle_logFatal(a, "unsupported %s", "thing");
    FAIL() << "oxle_logFatal returned";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "unsupported thing");
  }
  EXPECT_EQ(countLogs(LogLevel::Fatal), 1u);
  setFatalHandler(nullptr);
  // With no handler, the process exits with code 70 after printing "fatal: " and the text.
  // EXPECT_EXIT runs this in a child process.
  EXPECT_EXIT(oxle_logFatal(nullptr, "boom %d", 7), ::testing::ExitedWithCode(70), "fatal: boom 7");
}

TEST(Notifications, PublishAnswersFreshIdsAndNotifyRecords) {
  int64_t first = oxle_publishNotification("oxle.cpuTrapEntry", nullptr);
  int64_t second = oxle_publishNotification("oxle.cpuTrapExit", nullptr);
  // Ids are positive and differ per name; oxle_notify records the id and the info pointer without
  // reading it.
  EXPECT_GT(first, 0);
  EXPECT_NE(first, second);
  int info = 3;
  oxle_notify(second, &info);
  ASSERT_FALSE(notifyRecords().empty());
  EXPECT_EQ(notifyRecords().back().id, second);
  EXPECT_EQ(notifyRecords().back().info, &info);
  EXPECT_EQ(notifications().back().name, "oxle.cpuTrapExit");
}

}  // namespace
