// The encoding forms of the generated catalogue.
#include "ARMv7-R/isa/Catalogue.h"
#include "Harness.h"

namespace diff {

namespace cat = oxle::arm::isa::catalogue;

// Maps the enumeration to the catalogue's own spelling; a value outside the three enumerators
// gives "?".
const char* isaName(Isa isa) {
  switch (isa) {
    case Isa::A32: return "a32";
    case Isa::T16: return "t16";
    case Isa::T32: return "t32";
  }
  return "?";
}

// Counts every bit the field spans, zero ranges included: ranges {(3,3), (-1,2)} give 1 + 2 = 3.
int FieldDesc::width() const {
  int w = 0;
  for (auto [hi, lo] : ranges) w += hi < 0 ? lo : hi - lo + 1;
  return w;
}

// Ranges run from the most significant end of the value; zero ranges add low zero bits.
uint32_t FieldDesc::get(uint32_t word) const {
  // Walks the ranges from the last, least significant one, placing each slice above those already
  // placed; the 64-bit mask keeps a 32-bit slice from shifting by 32. With ranges {(22,22),
  // (15,12)}, bit 22 set and bits 15:12 = 0101, the result is 0x15.
  uint32_t v = 0;
  int shift = 0;
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    auto [hi, lo] = *it;
    if (hi < 0) {
      shift += lo;
      continue;
    }
    const int w = hi - lo + 1;
    v |= ((word >> lo) & ((1ull << w) - 1)) << shift;
    shift += w;
  }
  return v;
}

// The inverse of get: each range takes the value bits at its running shift, bits beyond the
// field's width are dropped, and the value bits under a zero range are skipped rather than
// written.
uint32_t FieldDesc::set(uint32_t word, uint32_t value) const {
  int shift = 0;
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    auto [hi, lo] = *it;
    if (hi < 0) {
      shift += lo;
      continue;
    }
    const int w = hi - lo + 1;
    const uint32_t m = static_cast<uint32_t>(((1ull << w) - 1) << lo);
    word = (word & ~m) | ((static_cast<uint32_t>(static_cast<uint64_t>(value) >> shift) << lo) & m);
    shift += w;
  }
  return word;
}

// A word belongs to the form when its fixed bits match and no exclusion pattern matches.
bool FormDesc::takes(uint32_t word) const {
  if ((word & mask) != value) return false;
  for (auto [m, v] : excl)
    if ((word & m) == v) return false;
  return true;
}

// Returns the first field of that name that is not extra, so extra fields are never found here; an
// absent name gives nullptr.
const FieldDesc* FormDesc::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n && !f.extra) return &f;
  return nullptr;
}

std::optional<uint32_t> FormDesc::fieldValue(uint32_t word, std::string_view n) const {
  if (const FieldDesc* f = field(n)) return f->get(word);
  return std::nullopt;
}

const std::vector<FormDesc>& forms() {
  // Built once, on the first call, and never changed afterwards, so FormDesc pointers taken from
  // it stay valid.
  static const std::vector<FormDesc> all = [] {
    std::vector<FormDesc> out;
    for (const cat::Form& f : cat::kForms) {
      FormDesc d;
      d.name = f.name;
      const std::string_view isa = f.isa;
      // Any isa string other than "a32" or "t16" becomes T32, and cond is set only for the
      // spelling "cond".
      d.isa = isa == "a32" ? Isa::A32 : isa == "t16" ? Isa::T16 : Isa::T32;
      d.cond = std::string_view(f.cond) == "cond";
      d.mask = f.mask;
      d.value = f.value;
      d.encoding = f.encoding;
      d.ignored = f.ignored;
      for (int i = 0; i < f.nexcl; ++i) d.excl.emplace_back(f.excl[i].mask, f.excl[i].value);
      for (int i = 0; i < f.nfields; ++i) {
        const cat::Field& cf = f.fields[i];
        FieldDesc fd;
        fd.name = cf.name;
        fd.extra = cf.extra;
        for (int r = 0; r < cf.nranges; ++r) fd.ranges.emplace_back(cf.ranges[r].hi, cf.ranges[r].lo);
        d.fields.push_back(std::move(fd));
      }
      d.notImplemented = f.notImplemented;
      d.family = f.family;
      out.push_back(std::move(d));
    }
    return out;
  }();
  return all;
}

const FormDesc* findForm(std::string_view name) {
  for (auto& f : forms())
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace diff
