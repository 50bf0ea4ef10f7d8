#include "Target/Common/Cpu.h"

#include <cassert>

namespace oxle::cpu {

static oxle_Cpu* asCpu(void* obj) { return static_cast<oxle_Cpu*>(obj); }

void runExitEvent(oxle_Event* event) { asCpu(event->Object)->Flags |= 1; }

void nullEvent(oxle_Event* event) {
  oxle_Cpu* cpu = asCpu(event->Object);
  postRelative(cpu, cpu->NullEventID, NullEventPeriod);
}

void postCallback(void* obj, oxle_Callback cb, void* arg) {
  oxle_Cpu* cpu = asCpu(obj);
  if (cpu->Machine.Obj)
    cpu->Machine.Iface->postCallback(cpu->Machine.Obj, cb, arg);
  else
    oxle_postCallbackInQueue(cpu->Queue, cb, arg);
}

void removeCallback(void* obj, oxle_Callback cb, void* arg) {
  oxle_Cpu* cpu = asCpu(obj);
  if (cpu->Machine.Obj)
    cpu->Machine.Iface->removeCallback(cpu->Machine.Obj, cb, arg);
  else
    oxle_removeCallbackInQueue(cpu->Queue, cb, arg);
}

void postAbsolute(void* obj, int64_t id, int64_t cycle) {
  oxle_Cpu* cpu = asCpu(obj);
  if (oxle_eventIsScheduled(id)) {
    oxle_logWarning(oxle_eventPtrNS(id)->Object, "absolute reposting of scheduled event");
    oxle_eventDeschedule(id);
  }
  oxle_eventPostAbsoluteInQueueInternal(cpu->Queue, id, cycle);
  cpu->NextEvent = oxle_eventGetFirstTime(cpu->Queue);
}

void postRelative(void* obj, int64_t id, int64_t delta) {
  oxle_Cpu* cpu = asCpu(obj);
  if (oxle_eventIsScheduled(id)) {
    oxle_logWarning(oxle_eventPtrNS(id)->Object, "relative reposting of scheduled event %ld",
                    static_cast<long>(id));
    oxle_eventDeschedule(id);
  }
  assert(!oxle_eventIsScheduled(id));
  oxle_eventPostAbsoluteInQueueInternal(cpu->Queue, id, cpu->Cycles + delta);
  cpu->NextEvent = oxle_eventGetFirstTime(cpu->Queue);
}

void stack(void* obj, int64_t id) {
  oxle_Cpu* cpu = asCpu(obj);
  oxle_eventStackPostInternal(cpu->Queue, id);
  cpu->NextEvent = oxle_eventGetFirstTime(cpu->Queue);
}

const oxle_EventIface EventIface = {postCallback, removeCallback, postAbsolute, postRelative, stack};

}  // namespace oxle::cpu

extern "C" int cpu_irq(void) { return 0; }
