// Helpers shared by the decoder tests: the generated form table and word sampling.
#ifndef OXLE_TESTS_DECODE_SUPPORT_H
#define OXLE_TESTS_DECODE_SUPPORT_H

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ARMv7-R/isa/Catalogue.h"
#include "ARMv7-R/isa/Handlers.h"

namespace decodetest {

namespace cat = oxle::arm::isa::catalogue;

inline constexpr size_t kFormCount = sizeof(cat::kForms) / sizeof(cat::kForms[0]);

inline bool isA32(const cat::Form& f) { return std::string_view(f.isa) == "a32"; }

// Number of forms of an instruction set ("a32", "t16", "t32").
inline uint32_t formCount(std::string_view isa) {
  uint32_t n = 0;
  for (const auto& f : cat::kForms) n += isa == f.isa;
  return n;
}

inline const cat::Form* findForm(std::string_view name) {
  for (const auto& f : cat::kForms)
    if (name == f.name) return &f;
  return nullptr;
}

// Name of a decoder result: the form name, or "undefined" for an undefined-instruction handler.
inline std::string resultName(emu_HandlerId id) {
  if (id == emu_H_undefined_a32 || id == emu_H_undefined_thumb) return "undefined";
  if (id >= emu_H_count) return "<bad id " + std::to_string(id) + ">";
  return oxle::arm::isa::handlerNames[id];
}

inline bool excluded(const cat::Form& f, uint32_t w) {
  for (int i = 0; i < f.nexcl; ++i)
    if ((w & f.excl[i].mask) == f.excl[i].value) return true;
  return false;
}

inline bool inForm(const cat::Form& f, uint32_t w) { return (w & f.mask) == f.value && !excluded(f, w); }

// Condition values under which a form decodes.
inline uint32_t firstCond(const cat::Form& f) { return std::string_view(f.cond) == "cond" ? 0 : f.value >> 28; }
inline uint32_t lastCond(const cat::Form& f) { return std::string_view(f.cond) == "cond" ? 14 : f.value >> 28; }

// A word of the form with the given condition: fixed bits as tested, every other bit random,
// redrawn until no exclusion applies. Now and then a field is pushed to its extreme values,
// so that the words next to an exclusion get tried too.
inline uint32_t sampleWord(const cat::Form& f, uint32_t cond, std::mt19937& rng) {
  for (int tries = 0; tries < 10000; ++tries) {
    uint32_t w = (f.value & f.mask) | (static_cast<uint32_t>(rng()) & ~f.mask);
    if (f.nfields && rng() % 4 == 0) {
      const cat::Field& fld = f.fields[rng() % f.nfields];
      if (!fld.extra) {
        uint32_t bits = 0;
        for (int r = 0; r < fld.nranges; ++r)
          if (fld.ranges[r].hi >= 0)
            for (int b = fld.ranges[r].lo; b <= fld.ranges[r].hi; ++b) bits |= 1u << b;
        bits &= ~f.mask;
        w = rng() % 2 ? (w | bits) : (w & ~bits);
      }
    }
    if (std::string_view(f.cond) == "cond") w = (w & 0x0FFFFFFFu) | (cond << 28);
    if (!excluded(f, w)) return w;
  }
  return f.value;
}

// Runs scan(cond) for the sixteen condition values on up to maxWorkers threads.
template <class Scan>
void scanConditions(unsigned maxWorkers, Scan scan) {
  unsigned workers = std::max(1u, std::min(maxWorkers, std::thread::hardware_concurrency()));
  std::atomic<uint32_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned k = 0; k < workers; ++k)
    pool.emplace_back([&] {
      for (uint32_t c; (c = next++) < 16;) scan(c);
    });
  for (auto& th : pool) th.join();
}

}  // namespace decodetest

#endif
