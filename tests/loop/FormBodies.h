/*
 * Declares a lookup of whether the handler families give an identity a body.
 */
#ifndef OXLE_TESTS_LOOP_FORMBODIES_H
#define OXLE_TESTS_LOOP_FORMBODIES_H

#include "ARMv7-R/isa/Handlers.h"

namespace looptest {
bool formHasBody(emu_HandlerId id);
}

#endif
