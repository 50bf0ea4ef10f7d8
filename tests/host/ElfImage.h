// A hand-made ELF32 big-endian ARM executable for the loader and runner tests.
#ifndef OXLE_TESTS_HOST_ELFIMAGE_H
#define OXLE_TESTS_HOST_ELFIMAGE_H

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace oxle::test {

inline void put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  f[at] = static_cast<uint8_t>(v >> 8);
  f[at + 1] = static_cast<uint8_t>(v);
}

inline void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Entry 0x8001, two program headers: a note and a PT_LOAD of 8 file bytes at physical
// paddr (virtual 0x40008000) with memsz - 8 bytes of bss.
inline std::vector<uint8_t> handMadeElf(uint32_t paddr = 0x8000, uint32_t memsz = 16, uint32_t entry = 0x8001) {
  std::vector<uint8_t> f(52 + 2 * 32 + 8, 0);
  const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 2, 1};
  std::copy(std::begin(ident), std::end(ident), f.begin());
  put16(f, 16, 2);   // ET_EXEC
  put16(f, 18, 40);  // EM_ARM
  put32(f, 20, 1);
  put32(f, 24, entry);
  put32(f, 28, 52);  // e_phoff
  put32(f, 36, 0x05000200);
  put16(f, 40, 52);
  put16(f, 42, 32);
  put16(f, 44, 2);
  put32(f, 52, 4);  // PT_NOTE, ignored
  size_t ph = 52 + 32;
  put32(f, ph + 0, 1);  // PT_LOAD
  put32(f, ph + 4, 116);
  put32(f, ph + 8, 0x40008000);
  put32(f, ph + 12, paddr);
  put32(f, ph + 16, 8);
  put32(f, ph + 20, memsz);
  put32(f, 116, 0xE3A00001);  // mov r0, #1
  put32(f, 120, 0x11223344);
  return f;
}

// An executable of fileSize bytes whose count program headers are all the same PT_LOAD
// segment: offset, filesz and memsz at paddr (count may pass what e_phnum holds).
inline std::vector<uint8_t> repeatedSegments(uint32_t count, uint32_t paddr, uint32_t offset, uint32_t filesz,
                                             uint32_t memsz, size_t fileSize) {
  std::vector<uint8_t> f = handMadeElf();
  const size_t headersEnd = 52 + size_t{count} * 32;
  f.resize(std::max(fileSize, headersEnd), 0);
  put16(f, 44, static_cast<uint16_t>(count));
  for (size_t ph = 52; ph < headersEnd; ph += 32) {
    put32(f, ph + 0, 1);
    put32(f, ph + 4, offset);
    put32(f, ph + 8, paddr);
    put32(f, ph + 12, paddr);
    put32(f, ph + 16, filesz);
    put32(f, ph + 20, memsz);
  }
  return f;
}

}  // namespace oxle::test

#endif
