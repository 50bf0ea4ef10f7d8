// The class as the framework sees it: registration, construction, reset, power, names.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Fixture.h"
#include "Target/ARM/ARMv7-R/ARM.h"

using oxle::host::ClassInfo;

namespace {

// Returns the registered ARMv7-R class after running plugin initialization at most once. A missing
// class aborts the binary rather than returning a reference through a null pointer, because every
// test here uses the result at once.
const ClassInfo& armClass() {
  static bool loaded = (oxle_pluginInit(), true);
  (void)loaded;
  const ClassInfo* cls = oxle::host::findClass("ARMv7-R");
  if (!cls) std::abort();
  return *cls;
}

// The class must be a processor whose vtable points at the same tables that the CpuIface,
// IrqIface, EventIface and InvalidMemAccessIface entries publish, with End left null.
TEST(Registration, ClassIsACpuWithItsVTable) {
  const ClassInfo& cls = armClass();
  EXPECT_TRUE(cls.isCpu);
  ASSERT_NE(cls.vtable, nullptr);
  auto* vt = static_cast<const oxle_CpuVTable*>(cls.vtable);
  EXPECT_EQ(vt->Cpu, cls.findInterface("CpuIface")->table);
  EXPECT_EQ(vt->Irq, cls.findInterface("IrqIface")->table);
  EXPECT_EQ(vt->Event, cls.findInterface("EventIface")->table);
  EXPECT_EQ(vt->InvalidMemAccess, cls.findInterface("InvalidMemAccessIface")->table);
  EXPECT_EQ(vt->End, nullptr);
}

// Interfaces must come in exactly this order. Several register under a type name other than their
// own, such as ArmIface as ARMCpu and InvalidMemAccessIface as MemAccessIface.
TEST(Registration, InterfacesInOrder) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"CpuIface", "CpuIface"},           {"ArmIface", "ARMCpu"},
      {"IrqIface", "IrqCtrlIface"},       {"MemoryIface", "MemoryIface"},
      {"InvalidMemAccessIface", "MemAccessIface"}, {"EventIface", "EventIface"},
      {"ClockIface", "ClockIface"},       {"ResetIface", "ResetIface"},
      {"PowerIface", "PowerIface"}};
  const ClassInfo& cls = armClass();
  // Checking the count first keeps the indexed loop below inside both vectors.
  ASSERT_EQ(cls.interfaces.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(cls.interfaces[i].name, expected[i].first);
    EXPECT_EQ(cls.interfaces[i].typeName, expected[i].second);
    EXPECT_NE(cls.interfaces[i].table, nullptr);
    EXPECT_EQ(cls.interfaces[i].flags, 0);
    EXPECT_EQ(cls.interfaces[i].doc, "");
  }
}

TEST(Registration, PropertiesInOrder) {
  struct Row {
    const char* name;
    size_t offset;
    int type;
    int count;
    const char* required;
    bool port;
  };
  // Each row pins the name, byte offset, numeric type code, element count and required interface.
  // Counts follow the banks: fiqregs spans 7 for r8..r14, and each other mode's bank spans 2 for
  // r13 and r14, as RegisterMapRows shows.
  const Row expected[] = {
      {"gprs", offsetof(armv7_t, GPRs), 7, 16, "", false},
      {"svcregs", offsetof(armv7_t, SVCRegs), 7, 2, "", false},
      {"abtregs", offsetof(armv7_t, ABTRegs), 7, 2, "", false},
      {"undregs", offsetof(armv7_t, UNDRegs), 7, 2, "", false},
      {"irqregs", offsetof(armv7_t, IRQRegs), 7, 2, "", false},
      {"fiqregs", offsetof(armv7_t, FIQRegs), 7, 7, "", false},
      {"monregs", offsetof(armv7_t, MONRegs), 7, 2, "", false},
      {"spsr", offsetof(armv7_t, SPSR), 7, 7, "", false},
      {"sctlr", offsetof(armv7_t, Sctlr), 7, 1, "", false},
      {"sctlr_rst", offsetof(armv7_t, SctlrRst), 7, 1, "", false},
      {"cycles", offsetof(armv7_t, Super.Cycles), 12, 1, "", false},
      {"steps", offsetof(armv7_t, Super.Steps), 12, 1, "", false},
      {"freq", offsetof(armv7_t, Super.Freq), 8, 1, "", false},
      {"nextEvent", offsetof(armv7_t, Super.NextEvent), 12, 1, "", false},
      {"state", offsetof(armv7_t, Super.State), 11, 1, "", false},
      {"machine", offsetof(armv7_t, Super.Machine), 15, 1, "EventIface", false},
      {"CPUId", offsetof(armv7_t, Super.CPUId), 7, 1, "", false},
      {"powerState", offsetof(armv7_t, Super.PowerState), 7, 1, "", false},
      {"memAccess", offsetof(armv7_t, memaccess), 15, 1, "MemAccessIface", false},
      {"memory", offsetof(armv7_t, memory), 15, 1, "MemoryIface", false},
      {"irqClient", offsetof(armv7_t, IrqClient), 15, 1, "", true},
      {"coproc", offsetof(armv7_t, CP), 15, 16, "ARMCoProcessor", false},
  };
  const ClassInfo& cls = armClass();
  ASSERT_EQ(cls.properties.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& p = cls.properties[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(p.name, expected[i].name);
    // Comparing against offsetof catches any reordering or resizing of armv7_t fields that the
    // property table was not updated for.
    EXPECT_EQ(p.offset, expected[i].offset);
    EXPECT_EQ(p.type, expected[i].type);
    EXPECT_EQ(p.count, expected[i].count);
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(p.reserved, 0);
    EXPECT_EQ(p.doc, "");
    EXPECT_EQ(p.requiredType, expected[i].required);
    EXPECT_EQ(p.isPort, expected[i].port);
  }
  // irqClient is the only row marked as a port; its interface and doc are held in separate port
  // fields rather than in requiredType.
  const auto* port = cls.findProperty("irqClient");
  EXPECT_EQ(port->portIface, "IrqIface");
  EXPECT_EQ(port->portDoc, "interrupt controller interface");
}

TEST(Registration, CpsrRegisterAndFields) {
  struct Row {
    const char* name;
    uint64_t mask;
    uint64_t value;
    const char* doc;
  };
  // Each field's value must equal its reset value. The nonzero ones add up to the fresh CPSR: e
  // 0x200 + a 0x100 + i 0x80 + f 0x40 + m 0x13 = 0x3D3.
  const Row expected[] = {
      {"n", 0x80000000, 0, "Negative condition flag"},
      {"z", 0x40000000, 0, "Zero condition flag"},
      {"c", 0x20000000, 0, "Carry condition flag"},
      {"v", 0x10000000, 0, "Overflow condition flag"},
      {"q", 0x08000000, 0, "Cumulative saturation bit"},
      {"it_1_0", 0x06000000, 0, "If-Then execution state"},
      {"j", 0x01000000, 0, "Jazelle bit"},
      {"ge", 0x000F0000, 0, "Greater than or equal flags"},
      {"it_7_2", 0x0000FC00, 0, "If-Then execution state"},
      {"e", 0x00000200, 1, "Endianess"},
      {"a", 0x00000100, 1, "Asynchronous abort mask"},
      {"i", 0x00000080, 1, "IRQ mask"},
      {"f", 0x00000040, 1, "FIQ mask"},
      {"t", 0x00000020, 0, "Thumb bit"},
      {"m", 0x0000001F, 0x13, "Mode"},
  };
  const ClassInfo& cls = armClass();
  ASSERT_EQ(cls.banks.size(), 1u);
  EXPECT_EQ(cls.banks[0].name, "registers");
  EXPECT_EQ(cls.banks[0].flags, 0);
  ASSERT_EQ(cls.banks[0].registers.size(), 1u);
  const auto& reg = cls.banks[0].registers[0];
  EXPECT_EQ(reg.name, "cpsr");
  EXPECT_EQ(reg.offset, offsetof(armv7_t, Cpsr));
  EXPECT_EQ(reg.type, 7);
  EXPECT_EQ(reg.count, 1);
  EXPECT_EQ(reg.doc, "CPSR register");
  ASSERT_EQ(reg.fields.size(), std::size(expected));
  // covered collects the masks seen so far, so a bit already set means two fields overlap. Only
  // disjointness is checked, and bits 0x00F00000 belong to no field.
  uint64_t covered = 0;
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& f = reg.fields[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(f.name, expected[i].name);
    EXPECT_EQ(f.mask, expected[i].mask);
    EXPECT_EQ(f.value, expected[i].value);
    EXPECT_EQ(f.resetValue, expected[i].value);
    EXPECT_EQ(f.flags, 3);
    EXPECT_EQ(f.doc, expected[i].doc);
    EXPECT_EQ(covered & f.mask, 0u) << "fields overlap";
    covered |= f.mask;
  }
}

// A freshly created processor has its counters at zero and is powered off but Nominal; both
// internal events are named, owned by this object and not yet scheduled.
TEST_F(ProcessorTest, ConstructionDefaults) {
  const oxle_Cpu& c = cpu->Super;
  EXPECT_EQ(c.Cycles, 0);
  EXPECT_EQ(c.Steps, 0);
  EXPECT_EQ(c.NextEvent, INT64_MAX);
  EXPECT_EQ(c.EndRunEventCycles, ~uint64_t{0});
  EXPECT_EQ(c.Freq, 50000000u);
  EXPECT_EQ(c.State, oxCS_Nominal);
  EXPECT_EQ(c.PowerState, oxPS_Off);
  EXPECT_NE(c.Queue, nullptr);
  EXPECT_STREQ(oxle_eventPtrNS(c.ExitEventID)->Name, "cpu.runExitEvent");
  EXPECT_STREQ(oxle_eventPtrNS(c.NullEventID)->Name, "cpu.nullEvent");
  EXPECT_EQ(oxle_eventPtrNS(c.ExitEventID)->Object, cpu);
  EXPECT_FALSE(oxle_eventIsScheduled(c.ExitEventID));
  EXPECT_FALSE(oxle_eventIsScheduled(c.NullEventID));

  EXPECT_EQ(cpu->Cpsr, 0x3D3u);
  EXPECT_EQ(cpu->CurrentRegisterMap, cpu->RegisterMap[oxARM_Svc]);
  EXPECT_EQ(cpu->Sctlr, 0x82250878u);
  EXPECT_EQ(cpu->SctlrRst, 0x82250878u);
  EXPECT_EQ(cpu->Fpscr, 0u);
  EXPECT_EQ(cpu->Fpsid, 0x41040000u);
  EXPECT_EQ(cpu->Fpexc, 0u);
  EXPECT_EQ(cpu->Mvfr0, 0x10111220u);
  EXPECT_EQ(cpu->Mvfr1, 0x10000011u);
  EXPECT_EQ(cpu->CPACR, 0x10F00000u);
  EXPECT_EQ(cpu->Irq, 0);
  for (uint32_t r : cpu->GPRs) EXPECT_EQ(r, 0u);
  // Every cache entry of every table starts empty: tag all ones, no page, and zero physical
  // address and cycles. A memory reconnect must restore this same state.
  for (const auto& atc : cpu->Atc)
    for (const auto& kind : atc)
      for (const oxle_AtcEntry& e : kind) {
        EXPECT_EQ(e.Tag, 0xFFFFFFFFu);
        EXPECT_EQ(e.Page, nullptr);
        EXPECT_EQ(e.Pa, 0u);
        EXPECT_EQ(e.Cycles, 0u);
      }
  // No coprocessor slot and no memAccess interface is connected until the framework sets them.
  for (const auto& ref : cpu->CP) EXPECT_EQ(ref.Obj, nullptr);
  EXPECT_EQ(cpu->memaccess.Iface, nullptr);
}

TEST_F(ProcessorTest, RegisterMapRows) {
  // Where r8..r14 of each mode live; r0..r7 and r15 are always the User ones.
  struct Row {
    oxle_ARMMode mode;
    const uint32_t* r8_12;
    const uint32_t* r13;
    const uint32_t* r14;
  };
  // FIQ banks all of r8..r14 in FIQRegs[0..6]. The other exception modes bank only r13 and r14,
  // Hyp banks only r13 in SP_hyp and keeps User r14, and System maps exactly like User.
  const Row rows[] = {
      {oxARM_Usr, &cpu->GPRs[8], &cpu->GPRs[13], &cpu->GPRs[14]},
      {oxARM_Fiq, &cpu->FIQRegs[0], &cpu->FIQRegs[5], &cpu->FIQRegs[6]},
      {oxARM_Irq, &cpu->GPRs[8], &cpu->IRQRegs[0], &cpu->IRQRegs[1]},
      {oxARM_Svc, &cpu->GPRs[8], &cpu->SVCRegs[0], &cpu->SVCRegs[1]},
      {oxARM_Mon, &cpu->GPRs[8], &cpu->MONRegs[0], &cpu->MONRegs[1]},
      {oxARM_Abt, &cpu->GPRs[8], &cpu->ABTRegs[0], &cpu->ABTRegs[1]},
      {oxARM_Hyp, &cpu->GPRs[8], &cpu->SP_hyp, &cpu->GPRs[14]},
      {oxARM_Und, &cpu->GPRs[8], &cpu->UNDRegs[0], &cpu->UNDRegs[1]},
      {oxARM_Sys, &cpu->GPRs[8], &cpu->GPRs[13], &cpu->GPRs[14]},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    uint32_t* const* map = cpu->RegisterMap[row.mode];
    for (int r = 0; r < 8; ++r) EXPECT_EQ(map[r], &cpu->GPRs[r]);
    // The offset arithmetic requires each mode's r8..r12 to be five consecutive words starting at
    // row.r8_12.
    for (int r = 8; r <= 12; ++r) EXPECT_EQ(map[r], row.r8_12 + (r - 8));
    EXPECT_EQ(map[13], row.r13);
    EXPECT_EQ(map[14], row.r14);
    EXPECT_EQ(map[15], &cpu->GPRs[15]);
  }
}

TEST_F(ProcessorTest, ResetClearsRegistersAndKeepsTheRest) {
  // Every register gets a nonzero value first, so a zero after reset proves it was cleared rather
  // than left untouched.
  for (int i = 0; i < 16; ++i) cpu->GPRs[i] = 0x100 + i;
  for (auto* bank : {cpu->SVCRegs, cpu->ABTRegs, cpu->UNDRegs, cpu->IRQRegs, cpu->MONRegs})
    bank[0] = bank[1] = 7;
  for (uint32_t& r : cpu->FIQRegs) r = 9;
  for (uint32_t& r : cpu->FPRegs) r = 0xABCD;
  cpu->SP_hyp = 0x55;
  cpu->SPSR[armv7_SpsrIrq] = 0x1F;
  cpu->Sctlr = 0x1234;
  // SctlrRst differs from Sctlr, so the expectation shows that reset copies SctlrRst into Sctlr
  // rather than keeping Sctlr or loading a constant.
  cpu->SctlrRst = 0x00C50078;
  cpu->Fpscr = 0x03000000;
  cpu->Super.Cycles = 1000;
  cpu->Super.Steps = 900;
  // Mode and register map are moved together to IRQ, so reset must restore both and not just CPSR.
  cpu->Cpsr = 0x600001D2;  // IRQ mode
  cpu->CurrentRegisterMap = cpu->RegisterMap[oxARM_Irq];

  iface<oxle_ResetIface>("ResetIface")->reset(cpu, 0);

  for (uint32_t r : cpu->GPRs) EXPECT_EQ(r, 0u);
  for (auto* bank : {cpu->SVCRegs, cpu->ABTRegs, cpu->UNDRegs, cpu->IRQRegs, cpu->MONRegs}) {
    EXPECT_EQ(bank[0], 0u);
    EXPECT_EQ(bank[1], 0u);
  }
  for (uint32_t r : cpu->FIQRegs) EXPECT_EQ(r, 0u);
  for (uint32_t r : cpu->FPRegs) EXPECT_EQ(r, 0u);
  EXPECT_EQ(cpu->Sctlr, 0x00C50078u);
  // Reset clears the general, banked and floating-point registers but keeps SP_hyp, the SPSRs,
  // FPSCR and the cycle and step counters.
  EXPECT_EQ(cpu->SP_hyp, 0x55u);
  EXPECT_EQ(cpu->SPSR[armv7_SpsrIrq], 0x1Fu);
  EXPECT_EQ(cpu->Fpscr, 0x03000000u);
  EXPECT_EQ(cpu->Super.Cycles, 1000);
  EXPECT_EQ(cpu->Super.Steps, 900);
  // The row and CPSR.M agree again: Supervisor mode, masks set.
  EXPECT_EQ(cpu->Cpsr, 0x3D3u);
  EXPECT_EQ(cpu->CurrentRegisterMap, cpu->RegisterMap[oxARM_Svc]);
  // Reset through CpuIface slot 0 is the same operation.
  EXPECT_EQ(iface<oxle_CpuIface>("CpuIface")->reset,
            iface<oxle_ResetIface>("ResetIface")->reset);
}

TEST_F(ProcessorTest, PowerOperations) {
  const auto* power = iface<oxle_PowerIface>("PowerIface");
  const auto* ci = iface<oxle_CpuIface>("CpuIface");
  enum Op { On, Off, SetOn, SetOff, Wake };
  struct Row {
    oxle_PowerState power;
    oxle_CpuState state;
    Op op;
    oxle_PowerState wantPower;
    oxle_CpuState wantState;
    bool nextEventMoves;
    int wakeAnswer;
  };
  // From Off, powerOn and setPowerState(On) move an Idling processor to Nominal and pull NextEvent
  // to the current cycle. Going Off from On drops Nominal to Idling. Halted, and a power state
  // that already matches, stay as they are. In these rows wakeUp answers 1 only for On and Idling,
  // making the processor Nominal without moving NextEvent.
  const Row rows[] = {
      {oxPS_Off, oxCS_Idling, On, oxPS_On, oxCS_Nominal, true, -1},
      {oxPS_Off, oxCS_Nominal, On, oxPS_On, oxCS_Nominal, false, -1},
      {oxPS_On, oxCS_Idling, On, oxPS_On, oxCS_Idling, false, -1},  // already on: nothing
      {oxPS_On, oxCS_Nominal, Off, oxPS_Off, oxCS_Idling, true, -1},
      {oxPS_Off, oxCS_Nominal, Off, oxPS_Off, oxCS_Nominal, false, -1},  // already off
      {oxPS_On, oxCS_Halted, Off, oxPS_Off, oxCS_Halted, false, -1},
      {oxPS_Off, oxCS_Halted, On, oxPS_On, oxCS_Halted, false, -1},
      {oxPS_Off, oxCS_Idling, SetOn, oxPS_On, oxCS_Nominal, true, -1},
      {oxPS_On, oxCS_Idling, SetOn, oxPS_On, oxCS_Idling, false, -1},  // only stores
      {oxPS_On, oxCS_Nominal, SetOff, oxPS_Off, oxCS_Idling, true, -1},
      {oxPS_Off, oxCS_Nominal, SetOff, oxPS_Off, oxCS_Nominal, false, -1},
      {oxPS_On, oxCS_Idling, Wake, oxPS_On, oxCS_Nominal, false, 1},
      {oxPS_Off, oxCS_Idling, Wake, oxPS_Off, oxCS_Idling, false, 0},
      {oxPS_On, oxCS_Halted, Wake, oxPS_On, oxCS_Halted, false, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(i);
    cpu->Super.PowerState = r.power;
    cpu->Super.State = r.state;
    // Distinct Cycles and NextEvent values make a moved NextEvent visible: it becomes 500, the
    // current cycle count, instead of staying at 9999.
    cpu->Super.Cycles = 500;
    cpu->Super.NextEvent = 9999;
    int answer = -1;
    switch (r.op) {
      case On: power->powerOn(cpu); break;
      case Off: power->powerOff(cpu); break;
      case SetOn: ci->setPowerState(cpu, oxPS_On); break;
      case SetOff: ci->setPowerState(cpu, oxPS_Off); break;
      case Wake: answer = ci->wakeUp(cpu); break;
    }
    EXPECT_EQ(cpu->Super.PowerState, r.wantPower);
    // The field and both interfaces' getters must agree.
    EXPECT_EQ(power->getPowerState(cpu), r.wantPower);
    EXPECT_EQ(ci->getPowerState(cpu), r.wantPower);
    EXPECT_EQ(cpu->Super.State, r.wantState);
    EXPECT_EQ(cpu->Super.NextEvent, r.nextEventMoves ? 500 : 9999);
    // -1 marks rows whose answer is not checked.
    if (r.wakeAnswer >= 0) {
      EXPECT_EQ(answer, r.wakeAnswer);
    }
  }
}

TEST_F(ProcessorTest, RegisterNames) {
  const auto* ci = iface<oxle_CpuIface>("CpuIface");
  // Names are case sensitive, so "PC" and "R1" fail. sp, lr and pc alias 13 to 15, and anything
  // outside r0..r15 answers -1.
  const std::pair<const char*, int> ids[] = {
      {"r0", 0},  {"r9", 9},   {"r12", 12}, {"r13", 13}, {"sp", 13}, {"r14", 14}, {"lr", 14},
      {"r15", 15}, {"pc", 15}, {"PC", -1},  {"r16", -1}, {"", -1},   {"R1", -1}};
  for (auto [name, id] : ids) EXPECT_EQ(ci->getRegId(cpu, name), id) << name;
  // In the reverse direction, 13 to 15 are named by their aliases, and 16 or -1 give a null name.
  const std::pair<int, const char*> names[] = {{0, "r0"},  {12, "r12"}, {13, "sp"},
                                               {14, "lr"}, {15, "pc"},  {16, nullptr},
                                               {-1, nullptr}};
  for (auto [n, name] : names) {
    const char* got = ci->getRegName(cpu, n);
    if (name)
      EXPECT_STREQ(got, name);
    else
      EXPECT_EQ(got, nullptr) << n;
  }
}

TEST_F(ProcessorTest, PropertiesByName) {
  std::string err;
  // Property writes take an element index: gprs element 15 is the PC and fiqregs element 6 is FIQ
  // r14.
  ASSERT_TRUE(oxle::host::setProperty(obj, "gprs", 15, 0x8000, &err)) << err;
  EXPECT_EQ(cpu->GPRs[15], 0x8000u);
  ASSERT_TRUE(oxle::host::setProperty(obj, "fiqregs", 6, 0xCAFE, &err)) << err;
  EXPECT_EQ(cpu->FIQRegs[6], 0xCAFEu);
  uint64_t v = 0;
  ASSERT_TRUE(oxle::host::getProperty(obj, "freq", 0, &v, &err)) << err;
  EXPECT_EQ(v, 50000000u);
  // cpsr.m reads only the mode field of the fresh 0x3D3, giving 0x13.
  ASSERT_TRUE(oxle::host::getRegister(obj, "cpsr.m", &v, &err)) << err;
  EXPECT_EQ(v, 0x13u);
  // Indices at or beyond a property's count (16 for gprs, 2 for svcregs) and unknown names are
  // refused.
  EXPECT_FALSE(oxle::host::setProperty(obj, "gprs", 16, 1, &err));
  EXPECT_FALSE(oxle::host::setProperty(obj, "svcregs", 2, 1, &err));
  EXPECT_FALSE(oxle::host::setProperty(obj, "nosuch", 0, 1, &err));
  // The refused writes must not land in SVCRegs or in the ABTRegs bank that follows it.
  EXPECT_EQ(cpu->SVCRegs[1], 0u);
  EXPECT_EQ(cpu->ABTRegs[0], 0u);
}

TEST_F(ProcessorTest, DisposeLeavesNoScheduledEvent) {
  oxle_Object* other = oxle::host::createObject("ARMv7-R", "other");
  auto* c = reinterpret_cast<armv7_t*>(other);
  // The event interface is taken from the fixture's processor but called on the other object,
  // whose events are posted.
  const auto* ev = iface<oxle_EventIface>("EventIface");
  ev->postRelative(c, c->Super.NullEventID, 10);
  ev->postRelative(c, c->Super.ExitEventID, 20);
  // The ids are copied out before destroy, since c must not be read after its object is destroyed.
  int64_t nullId = c->Super.NullEventID, exitId = c->Super.ExitEventID;
  ASSERT_TRUE(oxle_eventIsScheduled(nullId));
  oxle::host::destroyObject(other);
  // Destroying the object must unschedule both of its events.
  EXPECT_FALSE(oxle_eventIsScheduled(nullId));
  EXPECT_FALSE(oxle_eventIsScheduled(exitId));
}

}  // namespace
