// Plug-in entry.
#include "Target/ARM/ARMv7-R/ARM.h"
#include "Target/ARM/ARMv7-R/PMSA.h"

extern "C" oxle_Class* oxle_pluginInit(void) {
  // The processor class's handle is dropped here, so the caller only ever receives the PMSA-cp15
  // class.
  oxle::arm::registerClass("ARMv7-R");
  return oxle::arm::pmsa::registerClass("PMSA-cp15");
}
