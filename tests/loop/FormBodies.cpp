// Which handler identities have a body in the handler families.
#include <array>
#include <utility>

#include "FormBodies.h"
#include "Target/ARM/ARMv7-R/handlers/Families.h"

namespace looptest {
namespace {

template <size_t... I>
constexpr std::array<bool, emu_H_count> bodies(std::index_sequence<I...>) {
  return {oxle::arm::loop::hasBody<static_cast<emu_HandlerId>(I)>...};
}

constexpr auto Bodies = bodies(std::make_index_sequence<emu_H_count>{});

}  // namespace

bool formHasBody(emu_HandlerId id) { return Bodies[id]; }

}  // namespace looptest
