/* Reset and power interfaces. */
#ifndef OXLE_MODELS_POWER_H
#define OXLE_MODELS_POWER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Off is 0 and On is 1. Additions.h limits the processor's "powerState" property to exactly these
   two values. */
typedef enum oxle_PowerState { oxPS_Off = 0, oxPS_On = 1 } oxle_PowerState;

typedef struct oxle_ResetIface {
  void (*reset)(void* obj, int32_t kind);
} oxle_ResetIface;

typedef struct oxle_PowerIface {
  void (*powerOn)(void* obj);
  void (*powerOff)(void* obj);
  oxle_PowerState (*getPowerState)(void* obj);
} oxle_PowerIface;

#ifdef __cplusplus
}
#endif

#endif
