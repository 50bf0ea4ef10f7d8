// The external assemblers and disassemblers the tests check against: llvm-mc, and the GNU
// arm-none-eabi binutils. Each test skips when its tool is missing (have()), or fails in a
// build that requires every test (OXLE_REQUIRE_ALL_TESTS).
#ifndef OXLE_TESTS_COMMON_EXTERNALASM_H
#define OXLE_TESTS_COMMON_EXTERNALASM_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Regex.h"

namespace extasm {

// The program answers --version.
inline bool have(const std::string& program) {
  static std::map<std::string, bool> known;
  auto it = known.find(program);
  if (it == known.end()) it = known.emplace(program, std::system((program + " --version > /dev/null 2>&1").c_str()) == 0).first;
#ifdef OXLE_REQUIRE_ALL_TESTS
  if (!it->second) throw std::runtime_error(program + " not found, and the build requires every test");
#endif
  return it->second;
}

// Runs a shell command and answers its standard output; throws with the command and
// everything it printed when it fails.
inline std::string shell(const std::string& cmd) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) throw std::runtime_error("popen: " + cmd);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  if (pclose(p) != 0) throw std::runtime_error(cmd + "\n" + out);
  return out;
}

// A scratch directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "oxle-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of a file in the directory; write also puts the text there.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name)) << text;
    return file(name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::string path_;
};

// ---- llvm-mc

inline std::string llvmTriple(bool thumb) { return thumb ? "thumbv7r-none-eabi" : "armv7r-none-eabi"; }

// The encodings of the instructions of text (one per line), each as its bytes in memory
// order (little-endian halfwords and words).
inline std::vector<std::vector<uint8_t>> llvmEncode(const std::string& text, bool thumb, const std::string& mattr) {
  TempDir dir;
  const std::string out =
      shell("llvm-mc -show-encoding -triple=" + llvmTriple(thumb) + " -mattr=" + mattr + " " + dir.write("in.s", text));
  std::vector<std::vector<uint8_t>> result;
  std::istringstream is(out);
  for (std::string line; std::getline(is, line);) {
    const size_t at = line.find("encoding: [");
    if (at == std::string::npos) continue;
    std::vector<uint8_t> bytes;
    std::istringstream bs(line.substr(at + 11));
    for (std::string b; std::getline(bs, b, ',');) bytes.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
    result.push_back(std::move(bytes));
  }
  return result;
}

struct Disassembled {
  bool accepted = false;
  bool soft = false;  // accepted with a warning that the encoding may be unpredictable
  std::string text;   // the instruction's text, without the leading tab
};

// Disassembles each line of input (bytes as llvm-mc reads them, "0x.. 0x.." or "[...]").
inline std::vector<Disassembled> llvmDisassemble(const std::vector<std::string>& lines, bool thumb,
                                                 const std::string& mattr) {
  TempDir dir;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  const std::string in = dir.write("in.txt", text), out = dir.file("out.txt"), err = dir.file("err.txt");
  // The exit status tells of refused words only; what counts is the output.
  (void)std::system(("llvm-mc --disassemble -triple=" + llvmTriple(thumb) + " -mattr=" + mattr + " " + in + " > " +
                     out + " 2> " + err)
                        .c_str());
  std::set<size_t> rejected, soft;
  const std::regex warn(":([0-9]+):[0-9]+: warning: (invalid|potentially undefined) instruction encoding");
  std::istringstream e(dir.read("err.txt"));
  for (std::string l; std::getline(e, l);) {
    std::smatch m;
    if (std::regex_search(l, m, warn)) (m[2] == "invalid" ? rejected : soft).insert(std::stoul(m[1]));
  }
  std::vector<std::string> texts;
  std::istringstream o(dir.read("out.txt"));
  for (std::string l; std::getline(o, l);)
    if (l.size() > 1 && l[0] == '\t' && l[1] != '.') texts.push_back(l.substr(1));
  std::vector<Disassembled> result(lines.size());
  size_t k = 0;
  for (size_t line = 1; line <= lines.size() && k < texts.size(); ++line) {
    if (rejected.count(line)) continue;
    result[line - 1] = {true, soft.count(line) != 0, texts[k++]};
  }
  if (k != texts.size()) throw std::runtime_error("llvm-mc printed more instructions than it was given");
  return result;
}

// ---- GNU binutils

inline bool haveGnu() { return have("arm-none-eabi-as") && have("arm-none-eabi-ld") && have("arm-none-eabi-objcopy"); }

struct Linked {
  uint32_t base = 0;
  std::vector<uint8_t> text;                // .text as the BE-32 image holds it
  std::map<std::string, uint32_t> symbols;  // every symbol of the image
};

// Assembles src (unified syntax) big-endian for ARMv7-R with the floating-point unit and
// links it BE-32 with .text at base.
inline Linked gnuLink(const std::string& src, uint32_t base,
                      const std::string& flags = "-march=armv7-r+idiv -mfpu=vfpv3-d16") {
  TempDir dir;
  const std::string s = dir.write("s.S", "  .syntax unified\n  .text\n" + src + "\n");
  const std::string o = dir.file("s.o"), elf = dir.file("s.elf");
  char addr[32];
  std::snprintf(addr, sizeof addr, "0x%x", base);
  shell("arm-none-eabi-as -EB " + flags + " -o " + o + " " + s);
  shell("arm-none-eabi-ld -EB -Ttext=" + std::string(addr) + " -e " + addr + " -o " + elf + " " + o);
  shell("arm-none-eabi-objcopy -O binary -j .text " + elf + " " + dir.file("s.bin"));
  Linked l;
  l.base = base;
  const std::string bin = dir.read("s.bin");
  l.text.assign(bin.begin(), bin.end());
  std::istringstream nm(shell("arm-none-eabi-nm " + elf));
  for (std::string line; std::getline(nm, line);) {
    std::istringstream ls(line);
    std::string value, type, name;
    if (ls >> value >> type >> name) l.symbols[name] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
  }
  return l;
}

}  // namespace extasm

#endif
