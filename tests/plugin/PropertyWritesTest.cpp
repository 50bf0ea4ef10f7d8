// What the framework may write into a processor through its properties and registers: run
// and power states only among their values, CPSR and SPSR only with a mode of this
// processor, the machine only as an event interface, and a new memory reference never
// served from pages of the old one.
#include <cstdio>
#include <string>

#include "Fixture.h"
#include "Target/ARM/IntrinsicsContract.h"
#include "Target/Common/Cpu.h"

namespace {

using oxle::host::LogLevel;

// Run and power states take their values only, SPSR a value with a mode of this processor
// only (or the value it holds): any other would stop the run much later, at the exception
// return that restores it.
TEST_F(ProcessorTest, PropertyWritesTakeOnlyTheirValues) {
  struct Case {
    const char* property;
    uint64_t value;
    bool taken;
  };
  const Case cases[] = {
      {"state", oxCS_Halted, true},       {"state", oxCS_Idling, true},  {"state", oxCS_Nominal, true},
      {"state", 3, false},                {"state", ~uint64_t{0}, false}, {"powerState", oxPS_On, true},
      {"powerState", oxPS_Off, true},     {"powerState", 2, false},       {"powerState", 0xFFFFFFFF, false},
      // A fresh SPSR holds 0: writing back the value it holds is no change, and taken.
      {"spsr", 0, true},                  {"spsr", 0x600001D1, true},     {"spsr", 0x1F, true},
      {"spsr", 0x1C, false},
      {"spsr", 0x600001D6, false},        {"spsr", 0x1DA, false},         {"spsr", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
    oxle::host::clearLogs();
    uint64_t before = 0, after = 0;
    ASSERT_TRUE(oxle::host::getProperty(obj, c.property, 0, &before));
    std::string err;
    EXPECT_EQ(oxle::host::setProperty(obj, c.property, 0, c.value, &err), c.taken);
    ASSERT_TRUE(oxle::host::getProperty(obj, c.property, 0, &after));
    EXPECT_EQ(after, c.taken ? c.value & 0xFFFFFFFF : before);
    EXPECT_EQ(oxle::host::countLogs(LogLevel::Error), c.taken ? 0u : 1u);
  }
}

// A "cycles" value outside [0, TimeCeiling] is taken as the bound nearest to it, with a
// warning: the write succeeds and the count is the value the answer stands for.
TEST_F(ProcessorTest, CyclesWritesAreHeldInRangeAndTaken) {
  using oxle::cpu::TimeCeiling;
  struct Case {
    int64_t value, count;
    size_t warnings;
  };
  const Case cases[] = {{100, 100, 0},        {TimeCeiling, TimeCeiling, 0},     {-5, 0, 1},
                        {INT64_MIN, 0, 1},   {INT64_MAX, TimeCeiling, 1},       {TimeCeiling + 1, TimeCeiling, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    oxle::host::clearLogs();
    std::string err;
    EXPECT_TRUE(oxle::host::setProperty(obj, "cycles", 0, static_cast<uint64_t>(c.value), &err)) << err;
    uint64_t count = 0;
    ASSERT_TRUE(oxle::host::getProperty(obj, "cycles", 0, &count));
    EXPECT_EQ(static_cast<int64_t>(count), c.count);
    EXPECT_EQ(oxle::host::countLogs(LogLevel::Warning), c.warnings);
    EXPECT_EQ(oxle::host::countLogs(LogLevel::Error), 0u);
  }
}

// CPSR written from outside, as a register, its mode field or special register 1, takes a
// mode of this processor only; any other CPSR.M, Monitor's and Hyp's too, is refused with
// an error naming it, and CPSR stays as it was. A mode taken is a plain word: the register
// map stays on the Supervisor row.
TEST_F(ProcessorTest, CpsrWritesFromOutsideTakeOnlyModesOfThisProcessor) {
  const auto* ci = iface<oxle_CpuIface>("CpuIface");
  struct Case {
    const char* name;  // a register name, or null for setSpr 1
    uint64_t value;
    uint32_t cpsr;  // after the write, when taken
  };
  const Case cases[] = {
      {"cpsr", 0x600001D1, 0x600001D1}, {"cpsr", 0x600001D6, 0},  {"cpsr", 0x1DA, 0}, {"cpsr", 0x1C0, 0},
      {"cpsr.m", 0x1F, 0x1DF},          {"cpsr.m", 0x16, 0},      {"cpsr.m", 0x15, 0}, {nullptr, 0x1D7, 0x1D7},
      {nullptr, 0x1DA, 0},              {nullptr, 0x10000001Bu, 0x1B},
  };
  uint32_t** const svcRow = cpu->RegisterMap[oxARM_Svc];
  ASSERT_EQ(cpu->CurrentRegisterMap, svcRow);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name ? c.name : "spr 1") + " " + std::to_string(c.value));
    cpu->Cpsr = 0x1D3;
    oxle::host::clearLogs();
    std::string err;
    if (c.name)
      EXPECT_EQ(oxle::host::setRegister(obj, c.name, c.value, &err), c.cpsr != 0);
    else
      ci->setSpr(cpu, 1, c.value);
    EXPECT_EQ(cpu->Cpsr, c.cpsr ? c.cpsr : 0x1D3u);
    EXPECT_EQ(cpu->CurrentRegisterMap, svcRow);
    const auto& logs = oxle::host::logRecords();
    if (c.cpsr) {
      EXPECT_TRUE(logs.empty());
    } else {
      ASSERT_EQ(logs.size(), 1u);
      char mode[8];
      std::snprintf(mode, sizeof mode, "0x%x", static_cast<unsigned>(c.value & 0x1F));
      EXPECT_NE(logs[0].text.find(mode), std::string::npos) << logs[0].text;
    }
  }
}

TEST_F(ProcessorTest, SetPowerStateRefusesOtherValues) {
  const auto* ci = iface<oxle_CpuIface>("CpuIface");
  ci->setPowerState(cpu, oxPS_On);
  ci->setPowerState(cpu, static_cast<oxle_PowerState>(7));
  EXPECT_EQ(cpu->Super.PowerState, oxPS_On);
  EXPECT_EQ(oxle::host::countLogs(LogLevel::Error), 1u);
}

TEST_F(ProcessorTest, MachineMustBeAnEventInterface) {
  oxle_Object* other = oxle::host::createObject("ARMv7-R", "other");
  std::string err;
  EXPECT_FALSE(oxle::host::connect(obj, "machine", 0, other, "CpuIface", &err));
  EXPECT_EQ(cpu->Super.Machine.Obj, nullptr);
  EXPECT_TRUE(oxle::host::connect(obj, "machine", 0, other, "EventIface", &err)) << err;
  EXPECT_EQ(cpu->Super.Machine.Obj, other);
  oxle::host::destroyObject(other);
}

// Every cache, every kind and slot holds a page of the old memory until a new memAccess or
// memory reference, or none, is connected.
TEST_F(ProcessorTest, ConnectingMemoryEmptiesTheCaches) {
  oxle_Object* other = oxle::host::createObject("ARMv7-R", "other");
  uint8_t page[4096];
  struct Case {
    const char* property;
    const char* peerIface;
    bool peer;
  };
  const Case cases[] = {{"memAccess", "InvalidMemAccessIface", true},
                        {"memory", "MemoryIface", true},
                        {"memAccess", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    for (auto& atc : cpu->Atc)
      for (uint32_t kind = 0; kind < oxATC_Kinds; ++kind)
        for (uint32_t slot = 0; slot < oxATC_Slots; ++slot) emu__atcInsert(&atc, slot << 12, 0, page, 1, kind);
    std::string err;
    ASSERT_TRUE(oxle::host::connect(obj, c.property, 0, c.peer ? other : nullptr, c.peerIface, &err)) << err;
    for (auto& atc : cpu->Atc)
      for (auto& table : atc)
        for (const oxle_AtcEntry& e : table) {
          EXPECT_EQ(e.Tag, 0xFFFFFFFFu);
          EXPECT_EQ(e.Page, nullptr);
        }
  }
  oxle::host::destroyObject(other);
}

}  // namespace
