// The A32 assembler and the register classes and instruction-definition records it shares with
// the disassembler. The records and classes are generated from the instruction-set description
// (isa/arm.isa with the templates of isa/arm.asm); this file holds only the matching.
#include "Target/ARM/ARMv7-R/ARMAssembler.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <string_view>
#include <tuple>

#include "Target/ARM/ARMv7-R/ARMDisassembler.h"
#include "oxle-c/Support/Objsys.h"

namespace oxle::arm {
namespace {

template <size_t N>
RegClass makeClass(const char* name, LoneBit loneBit, const Register (&registers)[N]) {
  RegClass c{name, loneBit, {}, {}};
  for (const Register& r : registers) {
    for (const char* n : r.names) c.byName.emplace(n, &r);
    c.byId.emplace(r.id, &r);
  }
  return c;
}

AsmTable lit(const char* text) { return {AsmTable::Literal, text, nullptr, 32, 0, false}; }
AsmTable reg(const RegClass& c, uint32_t shift, uint32_t mask) {
  return {AsmTable::RegField, nullptr, &c, shift, mask, false};
}
AsmTable imm(uint32_t shift, uint32_t mask) { return {AsmTable::ImmField, nullptr, nullptr, shift, mask, false}; }
AsmTable simm(uint32_t shift, uint32_t mask) { return {AsmTable::ImmField, nullptr, nullptr, shift, mask, true}; }
AsmTable unencoded() { return {AsmTable::ImmField, nullptr, nullptr, 32, 0, false}; }

#include "ARMv7-R/isa/AsmTables.inc"

MnemonicTable buildMnemonics() {
  MnemonicTable t;
  for (const InstDef& d : Records) t.emplace(d.asmTemplate.front().text, &d);  // after equal keys
  return t;
}

const MnemonicTable InstDefs = buildMnemonics();

// The lone bit of a split register field's mask (one bit with no neighbour in the mask), or 0.
uint32_t loneBitOf(const AsmTable& e) {
  if (e.kind != AsmTable::RegField || e.regClass->loneBit == LoneBit::None) return 0;
  return e.mask & ~(e.mask << 1) & ~(e.mask >> 1);
}

// Spreads the low bits of value over the set bits of mask, lowest first, and back.
uint32_t deposit(uint32_t value, uint32_t mask) {
  uint32_t bits = 0;
  for (uint32_t m = mask; m; m &= m - 1, value >>= 1)
    if (value & 1) bits |= m & -m;
  return bits;
}

uint32_t extract(uint32_t bits, uint32_t mask) {
  uint32_t value = 0;
  int k = 0;
  for (uint32_t m = mask; m; m &= m - 1, ++k)
    if (bits & m & -m) value |= 1u << k;
  return value;
}

// A register number keeps the lone bit of a split field at one end (the class says which); in
// the field, read from its lowest bit up, the lone bit stands below or above the four-bit group.
// Where the two differ, the five bits rotate by one between number and field.
bool rotates(const AsmTable& e, uint32_t lone) {
  bool loneLowest = (lone & e.mask & -e.mask) != 0;
  return loneLowest != (e.regClass->loneBit == LoneBit::Low);
}

uint32_t rotateRight5(uint32_t n) { return n >> 1 | (n & 1) << 4; }
uint32_t rotateLeft5(uint32_t n) { return (n << 1 & 0x1E) | n >> 4; }

// ---- Reading text. Bytes are classified as in the C locale, whatever locale the process has
// set: a byte from 0x80 up is neither a blank nor a letter.

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Cursor {
  std::string_view text;
  size_t pos;

  bool atEnd() const { return pos >= text.size(); }
  char peek(size_t k = 0) const { return pos + k < text.size() ? text[pos + k] : '\0'; }
  void skipSpace() {
    while (!atEnd() && isSpace(text[pos])) ++pos;
  }
};

// A number: an optional '-', then 0x and hexadecimal digits, 0 and octal digits, or decimal
// digits; it must be the whole run of number characters at the cursor. Magnitudes above 2^32
// are refused (no field is that wide).
struct Number {
  bool negative;
  uint64_t magnitude;
};

bool readNumber(Cursor& c, Number& out) {
  size_t sign = c.peek() == '-';
  bool hex = c.peek(sign) == '0' && (c.peek(sign + 1) == 'x' || c.peek(sign + 1) == 'X');
  const char* chars = hex ? "-0123456789abcdefABCDEFxX" : "-0123456789";
  size_t end = c.pos;
  while (end < c.text.size() && c.text[end] != '\0' && std::strchr(chars, c.text[end])) ++end;
  std::string_view run = c.text.substr(c.pos, end - c.pos);
  size_t i = sign;
  unsigned base = 10;
  if (hex) {
    base = 16;
    i += 2;
  } else if (i < run.size() && run[i] == '0') {
    base = 8;
  }
  if (i >= run.size()) return false;
  uint64_t v = 0;
  for (; i < run.size(); ++i) {
    char ch = run[i];
    unsigned d = ch >= '0' && ch <= '9'   ? unsigned(ch - '0')
                 : ch >= 'a' && ch <= 'f' ? unsigned(ch - 'a' + 10)
                 : ch >= 'A' && ch <= 'F' ? unsigned(ch - 'A' + 10)
                                          : 16u;
    if (d >= base) return false;
    v = v * base + d;
    if (v > (uint64_t(1) << 32)) return false;
  }
  out = {sign && v != 0, v};
  c.pos = end;
  return true;
}

// The field value of a number, when it fits the element's field: 0 <= v < 2^width, or in a
// signed field also -2^(width-1) <= v < 0.
bool fieldValue(const AsmTable& e, const Number& n, uint32_t& value) {
  unsigned width = std::popcount(e.mask);
  uint64_t span = uint64_t(1) << width;
  if (!n.negative) {
    if (n.magnitude >= span) return false;
    value = static_cast<uint32_t>(n.magnitude);
    return true;
  }
  if (!e.isSigned || width == 0 || n.magnitude > span / 2) return false;
  value = static_cast<uint32_t>((span - n.magnitude) & (span - 1));
  return true;
}

// The bits of a template element's field in a word.
uint32_t fieldBits(const AsmTable& e) {
  return e.kind != AsmTable::Literal && e.mask ? e.mask << e.shift : 0;
}

constexpr uint32_t CondBits = 0xF0000000u;
constexpr uint32_t CondAlways = 0xE;

// Matches the operands after the mnemonic against the record's template; the word on success.
bool matchRecord(const InstDef& d, std::string_view text, size_t start, int cond, uint32_t& word) {
  uint32_t w = d.encoding;
  bool conditional = (d.encoding & CondBits) == 0;
  bool condOperand = false;
  for (const AsmTable& e : d.asmTemplate) condOperand |= (fieldBits(e) & CondBits) != 0;
  if (cond >= 0) {
    if (!conditional || condOperand) return false;
    w |= uint32_t(cond) << 28;
  } else if (conditional && !condOperand) {
    w |= CondAlways << 28;
  }
  Cursor c{text, start};
  for (auto e = std::next(d.asmTemplate.begin()); e != d.asmTemplate.end(); ++e) {
    c.skipSpace();
    switch (e->kind) {
      case AsmTable::Literal:
        for (const char* t = e->text; *t; ++t, ++c.pos)
          if (c.atEnd() || c.text[c.pos] != *t) return false;
        break;
      case AsmTable::RegField: {
        size_t end = c.pos;
        while (end < c.text.size() && isAlnum(c.text[end])) ++end;
        auto r = e->regClass->byName.find(std::string(c.text.substr(c.pos, end - c.pos)));
        if (r == e->regClass->byName.end()) return false;
        w |= encodeField(*e, static_cast<uint32_t>(r->second->id));
        c.pos = end;
        break;
      }
      case AsmTable::ImmField: {
        Number n;
        uint32_t value;
        if (!readNumber(c, n) || !fieldValue(*e, n, value)) return false;
        w |= encodeField(*e, value);
        break;
      }
    }
  }
  c.skipSpace();
  if (!c.atEnd() && c.peek() != ';' && c.peek() != '@') return false;
  // A value that makes the word another form's (condition 15, a field value the form
  // excludes) does not name this record's instruction.
  if (asmLookup(w) != &d) return false;
  word = w;
  return true;
}

struct CondName {
  const char* name;
  int code;
};
constexpr CondName CondNames[] = {{"eq", 0}, {"ne", 1},  {"cs", 2},  {"hs", 2},  {"cc", 3},  {"lo", 3},
                                  {"mi", 4}, {"pl", 5},  {"vs", 6},  {"vc", 7},  {"hi", 8},  {"ls", 9},
                                  {"ge", 10}, {"lt", 11}, {"gt", 12}, {"le", 13}, {"al", 14}};

int condCode(std::string_view s) {
  for (const CondName& c : CondNames)
    if (s == c.name) return c.code;
  return -1;
}

}  // namespace

const InstDef* instDefAt(unsigned index) { return index < InstDefCount ? &Records[index] : nullptr; }

const MnemonicTable& instDefs() { return InstDefs; }

const std::map<std::string, const RegClass*>& regClasses() { return RegClasses; }

uint32_t encodeField(const AsmTable& e, uint32_t value) {
  if (e.kind == AsmTable::Literal || !e.mask) return 0;
  uint32_t lone = loneBitOf(e);
  if (lone && rotates(e, lone))
    value = e.regClass->loneBit == LoneBit::Low ? rotateRight5(value) : rotateLeft5(value);
  if ((e.mask & (e.mask + 1)) == 0) return (value & e.mask) << e.shift;
  return deposit(value, e.mask) << e.shift;
}

uint32_t decodeField(const AsmTable& e, uint32_t word) {
  if (e.kind == AsmTable::Literal || !e.mask) return 0;
  uint32_t bits = word >> e.shift & e.mask;
  uint32_t value = (e.mask & (e.mask + 1)) == 0 ? bits : extract(bits, e.mask);
  uint32_t lone = loneBitOf(e);
  if (lone && rotates(e, lone))
    value = e.regClass->loneBit == LoneBit::Low ? rotateLeft5(value) : rotateRight5(value);
  return value;
}

uint32_t assemble(const std::string& text) {
  std::string_view t = text;
  std::string mnemonic(t.substr(0, t.find_first_of(" \t")));
  auto [first, last] = InstDefs.equal_range(mnemonic);
  int cond = -1;
  // A condition suffix stands before the first '.' or at the end of the mnemonic.
  for (size_t end : {mnemonic.find('.'), mnemonic.size()}) {
    if (first != last) break;
    if (end == std::string::npos || end < 2) continue;
    int code = condCode(std::string_view(mnemonic).substr(end - 2, 2));
    if (code < 0) continue;
    std::tie(first, last) = InstDefs.equal_range(mnemonic.substr(0, end - 2) + mnemonic.substr(end));
    cond = code;
  }
  if (first == last) {
    errs() << "unknown asm mnemonic '" << mnemonic << "'\n";
    return 0;
  }
  uint32_t word;
  for (auto it = first; it != last; ++it)
    if (matchRecord(*it->second, t, mnemonic.size(), cond, word)) return word;
  errs() << "no asm template of '" << mnemonic << "' matches '" << text << "'\n";
  return 0;
}

uint32_t assembleThumb(const std::string&, uint32_t*) { return 0xFFFFFFFFu; }

}  // namespace oxle::arm
