/* Interrupt controller and its processor-side interface. */
#ifndef OXLE_MODELS_IRQCONTROLLER_H
#define OXLE_MODELS_IRQCONTROLLER_H

#include <stdint.h>

#include "oxle-c/Support/Objsys.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Offered by an interrupt controller to the processor. */
typedef struct oxle_IrqClientIface {
  void (*ackInterrupt)(void* obj, uint8_t line);
  void (*updateInterrupts)(void* obj);
} oxle_IrqClientIface;

/* Offered by a processor to its interrupt controller. */
typedef struct oxle_IrqCtrlIface {
  void (*raiseInterrupt)(void* obj, uint8_t line);
  void (*reserved)(void* obj, uint8_t line);
} oxle_IrqCtrlIface;

OXLE_DECLARE_IFACE_REF(oxle_IrqClientIface);
OXLE_DECLARE_IFACE_REF(oxle_IrqCtrlIface);

#ifdef __cplusplus
}
#endif

#endif
