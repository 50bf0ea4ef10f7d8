// Program loaders: a hand-made ELF image, its faults, and a real BE-32 program built by
// the arm-none-eabi binutils when they are installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

using namespace oxle::host;

namespace {

void put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  f[at] = v >> 8;
  f[at + 1] = v & 0xFF;
}

void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// ELF32 big-endian ARM, entry 0x8001, two program headers: a note and a PT_LOAD of
// 8 file bytes at physical 0x8000 (virtual 0x40008000) with 8 more bytes of bss.
std::vector<uint8_t> handMadeElf() {
  std::vector<uint8_t> f(52 + 2 * 32 + 8, 0);
  const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 2, 1};
  std::copy(std::begin(ident), std::end(ident), f.begin());
  put16(f, 16, 2);   // ET_EXEC
  put16(f, 18, 40);  // EM_ARM
  put32(f, 20, 1);
  put32(f, 24, 0x8001);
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
  put32(f, ph + 12, 0x8000);
  put32(f, ph + 16, 8);
  put32(f, ph + 20, 16);
  put32(f, 116, 0xE3A00001);  // mov r0, #1
  put32(f, 120, 0x11223344);
  return f;
}

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    registerModels();
    ram = createObject("RAM", "ram");
    ram::addRange(ram, 0x8000, 0x10000);
  }
  void TearDown() override { destroyObject(ram); }
  oxle_Object* ram;
  std::string err;
};

TEST_F(Loader, LoadsPtLoadSegmentsByPhysicalAddressAndZeroFillsBss) {
  Image img;
  ASSERT_TRUE(parseElf(handMadeElf(), &img, &err)) << err;
  EXPECT_EQ(img.entry, 0x8001u);
  ASSERT_EQ(img.segments.size(), 1u);
  EXPECT_EQ(img.segments[0].addr, 0x8000u);
  EXPECT_EQ(img.segments[0].memSize, 16u);

  for (uint64_t a = 0x8000; a < 0x8020; a += 4) ram::write32(ram, a, 0xFFFFFFFF);
  ASSERT_TRUE(loadImage(ram, img, &err)) << err;
  EXPECT_EQ(ram::read32(ram, 0x8000), 0xE3A00001u);
  EXPECT_EQ(ram::read32(ram, 0x8004), 0x11223344u);
  EXPECT_EQ(ram::read32(ram, 0x8008), 0u);
  EXPECT_EQ(ram::read32(ram, 0x800C), 0u);
  EXPECT_EQ(ram::read32(ram, 0x8010), 0xFFFFFFFFu);
  EXPECT_EQ(ram::page(ram, 0x8000)[3], 0xE3);  // byte at the lowest address: host offset ^ 3

  img.segments[0].addr = 0x7FFC;  // outside the RAM ranges
  EXPECT_FALSE(loadImage(ram, img, &err));
}

TEST_F(Loader, RejectsWhatItCannotLoad) {
  struct Case {
    const char* what;
    size_t at;
    uint8_t byte;
  };
  const Case cases[] = {
      {"bad magic", 1, 'X'},
      {"little-endian", 5, 1},
      {"64-bit", 4, 2},
      {"not ARM", 19, 3},
      {"BE-8", 37, 0x80},             // e_flags EF_ARM_BE8
      {"headers past the end", 45, 9},  // e_phnum 9
      {"segment past the end", 52 + 32 + 19, 0xFF},  // p_filesz
      {"filesz above memsz", 52 + 32 + 23, 4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = handMadeElf();
    f[c.at] = c.byte;
    Image img;
    EXPECT_FALSE(parseElf(f, &img, &err)) << c.what;
  }
  std::vector<uint8_t> truncated = handMadeElf();
  truncated.resize(40);
  Image img;
  EXPECT_FALSE(parseElf(truncated, &img, &err));
  EXPECT_FALSE(readElf("/nonexistent/program.elf", &img, &err));
}

bool haveBinutils() { return std::system("command -v arm-none-eabi-as >/dev/null && command -v arm-none-eabi-ld >/dev/null") == 0; }

TEST_F(Loader, RealBigEndianProgramMatchesObjcopy) {
  if (!haveBinutils()) GTEST_SKIP() << "arm-none-eabi binutils not installed";
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("oxle-loader-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "p.s") << ".text\n.global _start\n_start: mov r0, #1\n ldr r1, =0x11223344\n b .\n"
                                ".data\nval: .word 0xCAFEBABE\n.byte 1, 2, 3\n"
                                ".bss\nbuf: .space 64\n";
  std::string d = dir.string();
  std::string build = "cd " + d +
                      " && arm-none-eabi-as -EB -o p.o p.s"
                      " && arm-none-eabi-ld -EB -Ttext=0x8000 -Tdata=0x9000 -Tbss=0xA000 -o p.elf p.o"
                      " && arm-none-eabi-ld -EB --be8 -Ttext=0x8000 -o be8.elf p.o"
                      " && arm-none-eabi-objcopy -O binary -j .text p.elf text.bin"
                      " && arm-none-eabi-objcopy -O binary -j .data p.elf data.bin";
  ASSERT_EQ(std::system(build.c_str()), 0);

  Image img;
  ASSERT_TRUE(readElf(d + "/p.elf", &img, &err)) << err;
  EXPECT_EQ(img.entry, 0x8000u);
  ram::addRange(ram, 0xA000, 0x1000);
  for (uint64_t a = 0xA000; a < 0xA040; a += 4) ram::write32(ram, a, 0xFFFFFFFF);
  ASSERT_TRUE(loadImage(ram, img, &err)) << err;

  for (auto [file, addr] : {std::pair{"text.bin", 0x8000}, std::pair{"data.bin", 0x9000}}) {
    std::vector<uint8_t> expect, got;
    ASSERT_TRUE(readFile(d + "/" + file, &expect, &err));
    got.resize(expect.size());
    ASSERT_TRUE(ram::readBytes(ram, addr, got.data(), got.size()));
    EXPECT_EQ(got, expect) << file;
  }
  EXPECT_EQ(ram::read32(ram, 0x8000), 0xE3A00001u);  // mov r0, #1 as the processor fetches it
  EXPECT_EQ(ram::read32(ram, 0x9000), 0xCAFEBABEu);
  for (uint64_t a = 0xA000; a < 0xA040; a += 4) EXPECT_EQ(ram::read32(ram, a), 0u) << std::hex << a;

  EXPECT_FALSE(readElf(d + "/be8.elf", &img, &err));
  EXPECT_NE(err.find("BE-8"), std::string::npos) << err;
  fs::remove_all(dir);
}

}  // namespace
