// Processor glue common to processor models: run control, events and time.
#ifndef OXLE_LIB_TARGET_COMMON_CPU_H
#define OXLE_LIB_TARGET_COMMON_CPU_H

#include <cstdint>

#include "oxle-c/Target/Cpu.h"

namespace oxle::cpu {

inline constexpr int64_t NullEventPeriod = 100000000;

void runExitEvent(oxle_Event* event);
void nullEvent(oxle_Event* event);

void postCallback(void* obj, oxle_Callback cb, void* arg);
void removeCallback(void* obj, oxle_Callback cb, void* arg);
void postAbsolute(void* obj, int64_t id, int64_t cycle);
void postRelative(void* obj, int64_t id, int64_t delta);
void stack(void* obj, int64_t id);

extern const oxle_EventIface EventIface;

}  // namespace oxle::cpu

extern "C" int cpu_irq(void);

#endif
