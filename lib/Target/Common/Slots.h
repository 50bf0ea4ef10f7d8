// Interface slots as the framework's tables hold them: every slot takes its object first,
// and a call with a null object is logged and answers zero instead of touching it.
#ifndef OXLE_LIB_TARGET_COMMON_SLOTS_H
#define OXLE_LIB_TARGET_COMMON_SLOTS_H

#include <cstddef>

#include "oxle-c/Support/Objsys.h"

namespace oxle::cpu {

// The unqualified name of a slot function, for the log.
template <size_t N>
struct SlotName {
  char Text[N]{};
  constexpr SlotName(const char (&name)[N]) {
    size_t from = 0;
    for (size_t i = 0; i + 1 < N; ++i)
      if (name[i] == ':') from = i + 1;
    for (size_t i = from; i < N; ++i) Text[i - from] = name[i];
  }
};

template <SlotName Name, auto Fn>
struct Slot;

template <SlotName Name, typename R, typename... A, R (*Fn)(void*, A...)>
struct Slot<Name, Fn> {
  static R call(void* obj, A... args) {
    if (!obj) {
      oxle_logError(nullptr, "%s called with a null object", Name.Text);
      return R();
    }
    return Fn(obj, args...);
  }
};

// A slot given a null buffer or record where it needs one logs it and does nothing.
inline bool missing(const void* obj, const void* p, const char* slot) {
  if (p) return false;
  oxle_logError(obj, "%s called with a null pointer", slot);
  return true;
}

}  // namespace oxle::cpu

// The table entry of a slot function.
#define OXLE_SLOT(fn) (&::oxle::cpu::Slot<#fn, fn>::call)

#endif
