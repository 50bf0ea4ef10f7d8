// Interrupt-controller double: raises IRQ or FIQ through the processor's "IrqIface" and
// records what the processor calls on its "IrqClientIface". A raised line stays asserted
// until the processor takes it (ackInterrupt); the processor ignores a request that CPSR
// masks, so each updateInterrupts, which a change of the masks brings, raises the asserted
// lines again.
#include <algorithm>
#include <vector>

#include "Classes.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

namespace oxle::host {
namespace {

struct IrqState {
  std::vector<uint8_t> acks;
  uint64_t updates = 0;
  uint8_t asserted = 0;  // bit 0 IRQ, bit 1 FIQ
  struct Raise {
    int64_t id;  // its event
    int64_t cycle;
    uint8_t line;
  };
  std::vector<Raise> raises;
};

struct IrqDoubleObject {
  oxle_Object Header;
  oxle_IrqCtrlIfaceRef CpuIrq;
  IrqState* State;
};

IrqDoubleObject* self(void* obj) { return static_cast<IrqDoubleObject*>(obj); }

void ackInterrupt(void* obj, uint8_t line) {
  IrqState& s = *self(obj)->State;
  s.acks.push_back(line);
  if (line < 2) s.asserted &= static_cast<uint8_t>(~(1u << line));
}

void updateInterrupts(void* obj) {
  IrqState& s = *self(obj)->State;
  ++s.updates;
  for (uint8_t line : {1, 0})
    if (s.asserted & (1u << line)) irq::raiseNow(obj, line);
}

const oxle_IrqClientIface IrqClient = {ackInterrupt, updateInterrupts};

void raiseEvent(oxle_Event* ev) {
  auto& raises = self(ev->Object)->State->raises;
  auto it = std::find_if(raises.begin(), raises.end(), [&](auto& r) { return oxle_eventPtrNS(r.id) == ev; });
  if (it != raises.end()) irq::raiseNow(ev->Object, it->line);
}

void* create(const char*, int, const oxle_CreateArg*) {
  auto* dbl = new IrqDoubleObject{};
  dbl->State = new IrqState;
  return dbl;
}

// The raise events name the double: destroyObject unpublishes them before this.
void dispose(void* obj) {
  delete self(obj)->State;
  delete self(obj);
}

}  // namespace

void registerIrqDoubleClass() {
  oxle_Class* c = oxle_registerClass("IrqDouble", create, dispose);
  oxle_addInterface(c, "IrqClientIface", "IrqClientIface", &IrqClient, 0, "");
  oxle_addProperty(c, "cpuIrq", offsetof(IrqDoubleObject, CpuIrq), oxPT_IfaceRef, 1, 0, 0, "processor interrupts");
  oxle_requireInterface(c, "cpuIrq", "IrqCtrlIface");
}

namespace irq {

bool raiseNow(void* dbl, uint8_t line) {
  oxle_IrqCtrlIfaceRef& cpu = self(dbl)->CpuIrq;
  if (!cpu.Iface || !cpu.Iface->raiseInterrupt) {
    oxle_logError(dbl, "no processor connected to raise interrupt %u", line);
    return false;
  }
  if (line < 2) self(dbl)->State->asserted |= static_cast<uint8_t>(1u << line);
  cpu.Iface->raiseInterrupt(cpu.Obj, line);
  return true;
}

bool raiseAt(void* dbl, int64_t cycle, uint8_t line) {
  void* cpu = self(dbl)->CpuIrq.Obj;
  const ClassInfo* cls = classOf(cpu);
  auto* events = getInterfaceAs<oxle_EventIface>(cpu, "EventIface");
  if (!cls || (!(events && events->postAbsolute) && !cls->isCpu)) {
    oxle_logError(dbl, "no processor queue to raise interrupt %u at %lld", line, static_cast<long long>(cycle));
    return false;
  }
  int64_t id = oxle_eventPublish("irq.raise", dbl, raiseEvent);
  self(dbl)->State->raises.push_back({id, cycle, line});
  if (events && events->postAbsolute) {
    events->postAbsolute(cpu, id, cycle);
  } else {
    auto* core = static_cast<oxle_Cpu*>(cpu);
    oxle_eventPostAbsoluteInQueueInternal(core->Queue, id, cycle);
    core->NextEvent = std::min(core->NextEvent, oxle_eventGetFirstTime(core->Queue));
  }
  return true;
}

bool quiet(void* dbl) {
  const IrqState& s = *self(dbl)->State;
  return !s.asserted && std::none_of(s.raises.begin(), s.raises.end(), [](const auto& r) {
           return r.cycle < TimeCeiling && oxle_eventIsScheduled(r.id) != 0;
         });
}

const std::vector<uint8_t>& acks(void* dbl) { return self(dbl)->State->acks; }
uint64_t updates(void* dbl) { return self(dbl)->State->updates; }

}  // namespace irq
}  // namespace oxle::host
