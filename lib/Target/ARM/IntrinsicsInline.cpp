// The exported copy of every inline runtime operation and bit utility.
#define OXLE_RT_EMIT
#define OXLE_BITMANIP_EMIT
#define OXLE_FIELDGETTERS_EMIT
#include "Target/ARM/IntrinsicsContract.h"
#include "Target/Common/IntrinsicFieldGetters.h"
#include "oxle-c/Support/Bitmanip.h"
