/*
 * Defines an ARMv7-R processor class for the oxle framework. create callocs an armv7_t, points
 * each mode's row of RegisterMap at its banked or shared registers, sets up the event queue and
 * published events, and loads the construction values of CPSR and the system and VFP registers.
 * registerClass exposes the record through interface tables, property offsets into armv7_t, a CPSR
 * register with named fields, and write hooks that refuse or adjust values. Power changes also
 * move State between Idling and Nominal and set NextEvent to Cycles, while wakeUp moves a powered
 * idle processor to Nominal. A set of live records lets isProcessor recognise records from create.
 */
#include "Target/ARM/ARMv7-R/ARM.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>

#include "Target/ARM/ARMv7-R/CpuIfaceOps.h"
#include "Target/ARM/Intrinsics.h"
#include "Target/Common/Cpu.h"
#include "Target/Common/Slots.h"
#include "oxle-c/Support/Additions.h"

namespace oxle::arm {
namespace {

// Valid only for pointers create returned; the cast checks nothing, isProcessor does.
armv7_t* asArm(void* obj) { return static_cast<armv7_t*>(obj); }

// The processors created and not yet disposed; never destroyed, so dispose works at exit.
std::unordered_set<const void*>& liveProcessors() {
  static auto* live = new std::unordered_set<const void*>;
  return *live;
}

// sp, lr and pc alias r13, r14 and r15; lookups are case-sensitive.
const std::map<std::string, int32_t> RegIdMap = {
    {"r0", 0},   {"r1", 1},   {"r2", 2},   {"r3", 3},   {"r4", 4},   {"r5", 5},   {"r6", 6},
    {"r7", 7},   {"r8", 8},   {"r9", 9},   {"r10", 10}, {"r11", 11}, {"r12", 12}, {"r13", 13},
    {"sp", 13},  {"r14", 14}, {"lr", 14},  {"r15", 15}, {"pc", 15}};

// 13 to 15 give the aliases, so getRegId("r13") followed by getRegName gives "sp".
const char* const GpRegs[16] = {"r0", "r1", "r2",  "r3",  "r4",  "r5", "r6", "r7",
                                "r8", "r9", "r10", "r11", "r12", "sp", "lr", "pc"};

// Where r0..r15 of each mode live: its banked registers (armv7_Modes), else User mode's.
void fillRegisterMap(armv7_t* s) {
  // m.Bank is a byte offset into armv7_t; with BankFirst 13 and BankCount 2, r13 and r14 of row
  // m.Row point at bank[0] and bank[1] and the rest at GPRs.
  for (const armv7_Mode& m : armv7_Modes) {
    auto* bank = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(s) + m.Bank);
    for (int r = 0; r < 16; ++r) {
      const bool banked = r >= m.BankFirst && r < m.BankFirst + m.BankCount;
      s->RegisterMap[m.Row][r] = banked ? &bank[r - m.BankFirst] : &s->GPRs[r];
    }
  }
}

// Every entry of every ATC becomes EmptyAtcEntry; create and the memory write hooks call this.
void emptyAtcs(armv7_t* s) {
  for (auto& atc : s->Atc)
    for (auto& kind : atc)
      for (oxle_AtcEntry& e : kind) e = EmptyAtcEntry;
}

void* create(const char*, int, const oxle_CreateArg*) {
  // calloc zeroes the record, so each field not set below starts at 0.
  armv7_t* s = static_cast<armv7_t*>(std::calloc(1, sizeof(armv7_t)));
  if (!s) oxle_logFatal(nullptr, "out of memory");
  // Recorded at once, so isProcessor knows the record before setup ends.
  liveProcessors().insert(s);
  // The rows hold pointers into s, so they are filled before a row is picked as
  // CurrentRegisterMap.
  fillRegisterMap(s);
  s->CurrentRegisterMap = s->RegisterMap[oxARM_Svc];
  s->Super.Cycles = 0;
  s->Super.Steps = 0;
  // NextEvent and EndRunEventCycles start at the largest values of their types.
  s->Super.NextEvent = INT64_MAX;
  s->Super.EndRunEventCycles = ~uint64_t{0};
  s->Super.Freq = DefaultFreq;
  s->Super.Queue = oxle_allocateEventQueue();
  // Both events get s as their context.
  s->Super.ExitEventID = oxle_eventPublish("cpu.runExitEvent", s, oxle::cpu::runExitEvent);
  s->Super.NullEventID = oxle_eventPublish("cpu.nullEvent", s, oxle::cpu::nullEvent);
  emptyAtcs(s);
  // Set once the register map exists, as resetRecord also does.
  emu__arm_setCpsr(s, CpsrAtConstruction);
  // SctlrRst keeps the value that resetRecord copies back into Sctlr.
  s->SctlrRst = s->Sctlr = SctlrAtConstruction;
  s->Fpscr = 0;
  s->Fpsid = FpsidValue;
  s->Fpexc = 0;
  s->Mvfr0 = Mvfr0Value;
  s->Mvfr1 = Mvfr1Value;
  s->CPACR = CpacrAtConstruction;
  return s;
}

void dispose(void* obj) {
  // Erased first so isProcessor turns false; erasing an unknown pointer does nothing.
  liveProcessors().erase(obj);
  oxle::cpu::dispose(&asArm(obj)->Super);
}

// Zeroes the general, banked and FP registers and restores SCTLR from SctlrRst; SPSR, FPSCR,
// FPEXC, CPACR and the cycle and step counts keep their values.
void resetRecord(armv7_t* s) {
  s->CurrentRegisterMap = s->RegisterMap[oxARM_Svc];
  s->Sctlr = s->SctlrRst;
  for (uint32_t& r : s->GPRs) r = 0;
  for (uint32_t& r : s->SVCRegs) r = 0;
  for (uint32_t& r : s->ABTRegs) r = 0;
  for (uint32_t& r : s->UNDRegs) r = 0;
  for (uint32_t& r : s->IRQRegs) r = 0;
  for (uint32_t& r : s->FIQRegs) r = 0;
  for (uint32_t& r : s->MONRegs) r = 0;
  for (uint32_t& r : s->FPRegs) r = 0;
  // Keep CPSR.M and the register-map row in step.
  emu__arm_setCpsr(s, CpsrAtConstruction);
}

// The int32_t argument is ignored; the reset runs inside oxle::cpu::entered.
void resetfunc(void* obj, int32_t) {
  oxle::cpu::entered(&asArm(obj)->Super, [&] { resetRecord(asArm(obj)); });
}

// Only an Off processor changes; an Idling one becomes Nominal with NextEvent at the current
// cycle, while a Halted one stays halted.
void powerOn(void* obj) {
  oxle_Cpu* c = &asArm(obj)->Super;
  if (c->PowerState != oxPS_Off) return;
  if (c->State == oxCS_Idling) {
    c->State = oxCS_Nominal;
    c->NextEvent = c->Cycles;
  }
  c->PowerState = oxPS_On;
}

// Mirror of powerOn: acts only from On, and only a Nominal processor becomes Idling.
void powerOff(void* obj) {
  oxle_Cpu* c = &asArm(obj)->Super;
  if (c->PowerState != oxPS_On) return;
  if (c->State == oxCS_Nominal) {
    c->State = oxCS_Idling;
    c->NextEvent = c->Cycles;
  }
  c->PowerState = oxPS_Off;
}

bool powerStateAccepted(void* obj, int32_t state) {
  // Only oxPS_Off and oxPS_On pass; setPowerState and the powerState write hook both rely on this.
  if (state == oxPS_Off || state == oxPS_On) return true;
  oxle_logError(obj, "powerState %d is not a power state: refused", state);
  return false;
}

oxle_PowerState getPowerState(void* obj) { return asArm(obj)->Super.PowerState; }

// Makes the same State changes as powerOn and powerOff; a state equal to the current one is just
// stored again.
void setPowerState(void* obj, oxle_PowerState state) {
  if (!powerStateAccepted(obj, state)) return;
  oxle_Cpu* c = &asArm(obj)->Super;
  if (c->PowerState == oxPS_Off && state == oxPS_On && c->State == oxCS_Idling) {
    c->State = oxCS_Nominal;
    c->NextEvent = c->Cycles;
  } else if (c->PowerState == oxPS_On && state == oxPS_Off && c->State == oxCS_Nominal) {
    c->State = oxCS_Idling;
    c->NextEvent = c->Cycles;
  }
  c->PowerState = state;
}

int wakeUp(void* obj) {
  oxle_Cpu* c = &asArm(obj)->Super;
  // Returns 1 only for an Idling processor that is powered on; unlike the power changes, it leaves
  // NextEvent alone.
  if (c->State != oxCS_Idling || c->PowerState != oxPS_On) return 0;
  c->State = oxCS_Nominal;
  return 1;
}

int32_t getRegId(void* obj, const char* name) {
  // A null name is logged and, like an unknown name, gives -1.
  if (!name) {
    oxle_logError(obj, "getRegId of a null name");
    return -1;
  }
  auto it = RegIdMap.find(name);
  return it == RegIdMap.end() ? -1 : it->second;
}

// Only 0 to 15 have names; other numbers give nullptr.
const char* getRegName(void*, int32_t n) { return n >= 0 && n < 16 ? GpRegs[n] : nullptr; }

// Aggregate initialisation is positional, so the slots must stay in oxle_CpuIface's field order;
// the trailing numbers give each index.
const oxle_CpuIface CpuIface = {
    OXLE_SLOT(resetfunc),  // 0
    OXLE_SLOT(oxle::cpu::run),  // 1
    OXLE_SLOT(oxle::cpu::runUntil),  // 2
    OXLE_SLOT(oxle::cpu::step),  // 3
    OXLE_SLOT(oxle::cpu::stepUntil),  // 4
    OXLE_SLOT(iface::raiseTrap),  // 5
    OXLE_SLOT(iface::enterIdleMode),  // 6
    OXLE_SLOT(iface::leaveEmuCore),  // 7
    OXLE_SLOT(oxle::cpu::getFreq),  // 8
    OXLE_SLOT(oxle::cpu::getCycles),  // 9
    OXLE_SLOT(oxle::cpu::getSteps),  // 10
    OXLE_SLOT(oxle::cpu::getState),  // 11
    OXLE_SLOT(iface::setPc),  // 12
    OXLE_SLOT(iface::getPc),  // 13
    OXLE_SLOT(iface::setGpr),  // 14
    OXLE_SLOT(iface::getGpr),  // 15
    OXLE_SLOT(iface::setFpr32),  // 16
    OXLE_SLOT(iface::getFpr32),  // 17
    OXLE_SLOT(iface::setFpr64),  // 18
    OXLE_SLOT(iface::getFpr64),  // 19
    OXLE_SLOT(iface::setSpr),  // 20
    OXLE_SLOT(iface::getSpr),  // 21
    OXLE_SLOT(getRegId),  // 22
    OXLE_SLOT(getRegName),  // 23
    OXLE_SLOT(iface::assemble),  // 24
    OXLE_SLOT(iface::disassemble),  // 25
    OXLE_SLOT(iface::enableTraps),  // 26
    OXLE_SLOT(iface::disableTraps),  // 27
    OXLE_SLOT(iface::invalidateAtc),  // 28
    OXLE_SLOT(iface::translateAddress),  // 29
    OXLE_SLOT(getPowerState),  // 30
    OXLE_SLOT(setPowerState),  // 31
    OXLE_SLOT(iface::enableTrapEvents),  // 32
    OXLE_SLOT(iface::disableTrapEvents),  // 33
    OXLE_SLOT(iface::enableErrorModeEvents),  // 34
    OXLE_SLOT(iface::disableErrorModeEvents),  // 35
    OXLE_SLOT(oxle::cpu::getMachine),  // 36
    OXLE_SLOT(iface::raiseTrapNoJmp),  // 37
    OXLE_SLOT(iface::getTrapName),  // 38
    OXLE_SLOT(iface::getCpuInfo),  // 39
    OXLE_SLOT(wakeUp),  // 40
    OXLE_SLOT(oxle::cpu::forceEarlyExit),  // 41
};

using iface::ArmIface;
using iface::InvalidMemAccessIface;
using iface::IrqControllerIface;
using iface::MemoryIface;
using oxle::cpu::ClockIface;
const oxle_ResetIface ResetIface = {OXLE_SLOT(resetfunc)};
const oxle_PowerIface PowerIface = {OXLE_SLOT(powerOn), OXLE_SLOT(powerOff), OXLE_SLOT(getPowerState)};

// The last table is left null.
const oxle_CpuVTable VTable = {&CpuIface, &IrqControllerIface, &oxle::cpu::EventIface,
                               &InvalidMemAccessIface, nullptr};

struct CpsrField {
  const char* Name;
  uint32_t Mask;
  const char* Doc;
};

// Each mask picks one CPSR field, whose construction value registerClass reads from
// CpsrAtConstruction; it_1_0 and it_7_2 are the two pieces of the If-Then state.
const CpsrField CpsrFields[] = {
    {"n", rt::CpsrN, "Negative condition flag"},
    {"z", rt::CpsrZ, "Zero condition flag"},
    {"c", rt::CpsrC, "Carry condition flag"},
    {"v", rt::CpsrV, "Overflow condition flag"},
    {"q", rt::CpsrQ, "Cumulative saturation bit"},
    {"it_1_0", rt::CpsrItLow, "If-Then execution state"},
    {"j", rt::CpsrJ, "Jazelle bit"},
    {"ge", rt::CpsrGe, "Greater than or equal flags"},
    {"it_7_2", rt::CpsrItHigh, "If-Then execution state"},
    {"e", rt::CpsrE, "Endianess"},
    {"a", rt::CpsrA, "Asynchronous abort mask"},
    {"i", rt::CpsrI, "IRQ mask"},
    {"f", rt::CpsrF, "FIQ mask"},
    {"t", rt::CpsrT, "Thumb bit"},
    {"m", rt::CpsrMode, "Mode"},
};

// Passes zeros for the remaining arguments and an empty doc string.
void addProperty(oxle_Class* cls, const char* name, size_t offset, int type, int count) {
  oxle_addProperty(cls, name, offset, type, count, 0, 0, "");
}

// Property writes of the framework.

int32_t elementValue(const void* value) {
  int32_t v;
  // memcpy reads the int32_t from the untyped buffer whatever its alignment.
  std::memcpy(&v, value, sizeof v);
  return v;
}

int checkState(void* obj, int, void* value) {
  const int32_t v = elementValue(value);
  // Only the three run states pass; returning 0 refuses the write.
  if (v == oxCS_Nominal || v == oxCS_Halted || v == oxCS_Idling) return 1;
  oxle_logError(obj, "state %d is not a run state: refused", v);
  return 0;
}

int checkPowerState(void* obj, int, void* value) { return powerStateAccepted(obj, elementValue(value)); }

int checkCpsr(void* obj, int, void* value) {
  return iface::psrModeAccepted(asArm(obj), "CPSR", static_cast<uint32_t>(elementValue(value)));
}

// An SPSR holds 0 until an exception writes it: the value it holds may be written back.
int checkSpsr(void* obj, int index, void* value) {
  const uint32_t v = static_cast<uint32_t>(elementValue(value));
  // index is the SPSR element; writing back the value it already holds, such as the initial 0,
  // passes even when its mode would be refused.
  return v == asArm(obj)->SPSR[index] || iface::psrModeAccepted(asArm(obj), "SPSR", v);
}

// A count outside [0, TimeCeiling] is taken as the bound nearest to it, with a warning.
int holdCycles(void* obj, int, void* value) {
  int64_t count;
  std::memcpy(&count, value, sizeof count);
  // heldCount gives the clamped count, and writing it back into value makes the framework store
  // that; the write is always accepted.
  count = oxle::cpu::heldCount(obj, count);
  std::memcpy(value, &count, sizeof count);
  return 1;
}

// The cached host pages came from the memory connected so far.
int memoryChanges(void* obj, int, void*) {
  // Every write to memAccess or memory empties the caches and is accepted.
  emptyAtcs(asArm(obj));
  return 1;
}

// The framework's optional hooks, where it has them.
void setWriteHook(oxle_Class* cls, const char* propertyName, oxle_PropertyWriteHook hook) {
  // When the framework lacks the setter, no hook is installed.
  if (oxle_setPropertyWriteHook) oxle_setPropertyWriteHook(cls, propertyName, hook);
}

}  // namespace

// True only between create and dispose of that record.
bool isProcessor(const void* obj) { return liveProcessors().count(obj) != 0; }

oxle_Class* registerClass(const char* name) {
  oxle_Class* cls = oxle_registerClass(name, create, dispose);
  oxle_qualifyAsCpu(cls);
  oxle_setVTable(cls, &VTable);
  // The busy query is set only when the framework provides oxle_setBusyQuery.
  if (oxle_setBusyQuery) oxle_setBusyQuery(cls, oxle::cpu::inRun);

  oxle_addInterface(cls, "CpuIface", "CpuIface", &CpuIface, 0, "");
  oxle_addInterface(cls, "ArmIface", "ARMCpu", &ArmIface, 0, "");
  oxle_addInterface(cls, "IrqIface", "IrqCtrlIface", &IrqControllerIface, 0, "");
  oxle_addInterface(cls, "MemoryIface", "MemoryIface", &MemoryIface, 0, "");
  oxle_addInterface(cls, "InvalidMemAccessIface", "MemAccessIface", &InvalidMemAccessIface, 0, "");
  oxle_addInterface(cls, "EventIface", "EventIface", &oxle::cpu::EventIface, 0, "");
  oxle_addInterface(cls, "ClockIface", "ClockIface", &ClockIface, 0, "");
  oxle_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
  oxle_addInterface(cls, "PowerIface", "PowerIface", &PowerIface, 0, "");

  // The counts are the array lengths: 16 GPRs, 7 FIQ banked registers and 2 for each other mode.
  addProperty(cls, "gprs", offsetof(armv7_t, GPRs), oxPT_UInt32, 16);
  addProperty(cls, "svcregs", offsetof(armv7_t, SVCRegs), oxPT_UInt32, 2);
  addProperty(cls, "abtregs", offsetof(armv7_t, ABTRegs), oxPT_UInt32, 2);
  addProperty(cls, "undregs", offsetof(armv7_t, UNDRegs), oxPT_UInt32, 2);
  addProperty(cls, "irqregs", offsetof(armv7_t, IRQRegs), oxPT_UInt32, 2);
  addProperty(cls, "fiqregs", offsetof(armv7_t, FIQRegs), oxPT_UInt32, 7);
  addProperty(cls, "monregs", offsetof(armv7_t, MONRegs), oxPT_UInt32, 2);

  oxle_RegisterBank* bank = oxle_addRegisterBank(cls, "registers", 0);
  oxle_Register* cpsr =
      oxle_addRegister(bank, "cpsr", offsetof(armv7_t, Cpsr), oxPT_UInt32, 1, 0, 0, "CPSR register", 0, 0);
  for (const CpsrField& f : CpsrFields) {
    // The field's construction value, shifted down by the mask's lowest set bit: a mask of 0xC0
    // has ctz 6 and keeps bits 7 and 6. Every mask must be non-zero, since __builtin_ctz(0) is
    // undefined.
    uint32_t value = (CpsrAtConstruction & f.Mask) >> __builtin_ctz(f.Mask);
    oxle_addField(cpsr, f.Name, f.Mask, value, value, 3, f.Doc);
  }
  // As in setWriteHook, the CPSR check is added only when the framework has the setter.
  if (oxle_setRegisterWriteHook) oxle_setRegisterWriteHook(cls, "cpsr", checkCpsr);

  // Seven SPSR entries, checked by checkSpsr with the element index.
  addProperty(cls, "spsr", offsetof(armv7_t, SPSR), oxPT_UInt32, 7);
  addProperty(cls, "sctlr", offsetof(armv7_t, Sctlr), oxPT_UInt32, 1);
  addProperty(cls, "sctlr_rst", offsetof(armv7_t, SctlrRst), oxPT_UInt32, 1);
  addProperty(cls, "cycles", offsetof(armv7_t, Super.Cycles), oxPT_Int64, 1);
  addProperty(cls, "steps", offsetof(armv7_t, Super.Steps), oxPT_Int64, 1);
  addProperty(cls, "freq", offsetof(armv7_t, Super.Freq), oxPT_UInt64, 1);
  addProperty(cls, "nextEvent", offsetof(armv7_t, Super.NextEvent), oxPT_Int64, 1);
  addProperty(cls, "state", offsetof(armv7_t, Super.State), oxPT_Int32, 1);
  addProperty(cls, "machine", offsetof(armv7_t, Super.Machine), oxPT_IfaceRef, 1);
  // The machine reference must provide EventIface.
  oxle_requireInterface(cls, "machine", "EventIface");
  addProperty(cls, "CPUId", offsetof(armv7_t, Super.CPUId), oxPT_UInt32, 1);
  addProperty(cls, "powerState", offsetof(armv7_t, Super.PowerState), oxPT_UInt32, 1);
  setWriteHook(cls, "spsr", checkSpsr);
  setWriteHook(cls, "cycles", holdCycles);
  setWriteHook(cls, "state", checkState);
  setWriteHook(cls, "powerState", checkPowerState);

  addProperty(cls, "memAccess", offsetof(armv7_t, memaccess), oxPT_IfaceRef, 1);
  oxle_requireInterface(cls, "memAccess", "MemAccessIface");
  addProperty(cls, "memory", offsetof(armv7_t, memory), oxPT_IfaceRef, 1);
  oxle_requireInterface(cls, "memory", "MemoryIface");
  setWriteHook(cls, "memAccess", memoryChanges);
  setWriteHook(cls, "memory", memoryChanges);
  addProperty(cls, "irqClient", offsetof(armv7_t, IrqClient), oxPT_IfaceRef, 1);
  oxle_addPort(cls, "irqClient", "IrqIface", "interrupt controller interface");
  // Sixteen coprocessor references, each required to give ARMCoProcessor.
  addProperty(cls, "coproc", offsetof(armv7_t, CP), oxPT_IfaceRef, 16);
  oxle_requireInterface(cls, "coproc", "ARMCoProcessor");
  return cls;
}

}  // namespace oxle::arm

// The record that create allocated.
void oxle::cpu::freeRecord(oxle_Cpu* cpu) { std::free(cpu); }
