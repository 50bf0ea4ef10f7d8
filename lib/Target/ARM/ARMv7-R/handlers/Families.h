// The handler families: each header defines the bodies of its forms with
// OXLE_HANDLER inside namespace oxle::arm::loop, or the handler templates that the
// description binds forms to (=> on a form's line), whose calls bindgen.py writes
// into Bindings.inc. List one include per family.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_FAMILIES_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_FAMILIES_H

#include "ARMv7-R/isa/FieldsInline.h"
#include "Target/ARM/ARMv7-R/DataPath.h"
#include "Target/ARM/ARMv7-R/HandlerSupport.h"
#include "Target/ARM/ARMv7-R/handlers/LoadStore.h"
#include "Target/ARM/ARMv7-R/handlers/LoadStoreMultiple.h"
#include "Target/ARM/ARMv7-R/handlers/MultiplyMedia.h"
#include "Target/ARM/ARMv7-R/handlers/DataProcessing.h"
#include "Target/ARM/ARMv7-R/handlers/BranchSystem.h"
#include "Target/ARM/ARMv7-R/handlers/VfpTransfer.h"
#include "Target/ARM/ARMv7-R/handlers/VfpArith.h"

#include "ARMv7-R/isa/Bindings.inc"

#endif
