// The headers that declare the plug-in's contract, for contract.py (the symbol test's list of
// names). A header that declares an exported name belongs here.
#include "ARMv7-R/isa/Fields.h"
#include "ARMv7-R/isa/Handlers.h"
#include "Target/ARM/ARMv7-R/ARM.h"
#include "Target/ARM/ARMv7-R/CpuIfaceOps.h"
#include "Target/ARM/ARMv7-R/DecodeThumb.h"
#include "Target/ARM/Intrinsics.h"
#include "Target/ARM/IntrinsicsExceptions.h"
#include "Target/ARM/IntrinsicsFp.h"
#include "Target/ARM/IntrinsicsMemory.h"
#include "Target/Common/Cpu.h"
#include "Target/Common/IntrinsicFieldGetters.h"
#include "oxle-c/Support/Bitmanip.h"
