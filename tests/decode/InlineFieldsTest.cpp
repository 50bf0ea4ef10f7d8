// The inline extractors that the interpreter uses agree with the exported ones.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "ARMv7-R/isa/FieldsInline.h"

namespace {

// Looks up an extractor by its C name in the plug-in and casts it to T. Each instantiation of T
// opens the library once, through its static handle.
template <typename T>
T exported(const char* name) {
  static void* lib = dlopen(OXLE_PLUGIN_PATH, RTLD_LAZY);
  // If the library failed to open, no lookup is made; the null result is reported here and stopped
  // by the caller's ASSERT.
  void* sym = lib ? dlsym(lib, name) : nullptr;
  EXPECT_NE(sym, nullptr) << name;
  return reinterpret_cast<T>(sym);
}

}  // namespace

// Stringizing fn makes the inline extractor and the exported symbol share one name. The do/while
// turns the block into one statement, and the ASSERT inside it ends the test function.
#define SAME_U(fn)                                                                 \
  do {                                                                             \
    auto out = exported<uint32_t (*)(uint32_t)>(#fn);                              \
    ASSERT_NE(out, nullptr);                                                       \
    for (uint32_t w : words) EXPECT_EQ(fn(w), out(w)) << #fn << " " << std::hex << w; \
  } while (0)

TEST(InlineFields, MatchExported) {
  std::mt19937 rng(11);
  // Edge words (zero, all ones, the top bit alone, the bottom bit alone) come first, followed by
  // 64 words from seed 11.
  std::vector<uint32_t> words = {0, 0xFFFFFFFFu, 0x80000000u, 0x00000001u};
  for (int i = 0; i < 64; ++i) words.push_back(static_cast<uint32_t>(rng()));
  SAME_U(emu__getField_andimm_Rn_u);
  SAME_U(emu__getField_vadd32_Vd_u);
  SAME_U(emu__getField_vadd64_Vm_u);
  SAME_U(emu__getField_ldrdimm_offset8_u);
  SAME_U(emu__getField_movt_imm16_u);
  SAME_U(emu__getField_Ssat16_imm5_ssat_u);
  // The signed extractor is checked on its own, because SAME_U expects a uint32_t result.
  auto b = exported<int32_t (*)(uint32_t)>("emu__getField_blx_imm_a2_imm25_s");
  ASSERT_NE(b, nullptr);
  for (uint32_t w : words) EXPECT_EQ(emu__getField_blx_imm_a2_imm25_s(w), b(w)) << std::hex << w;
}
