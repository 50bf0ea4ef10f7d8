// Registration of each host model class (called by registerModels).
#ifndef OXLE_HOST_MODELS_CLASSES_H
#define OXLE_HOST_MODELS_CLASSES_H

namespace oxle::host {
void registerRamClass();
void registerDevicesClass();
void registerIrqDoubleClass();
}  // namespace oxle::host

#endif
