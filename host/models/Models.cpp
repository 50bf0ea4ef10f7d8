// Registration of the host model classes.
#include "Classes.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

namespace oxle::host {

void registerModels() {
  if (findClass("RAM")) return;
  registerRamClass();
  registerDevicesClass();
  registerIrqDoubleClass();
}

}  // namespace oxle::host
