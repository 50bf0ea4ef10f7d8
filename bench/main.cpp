// oxle-bench: runs a workload on the stand-in framework through CpuIface.step and prints
// the speed of the interpreter in millions of instructions per second.
//
//   oxle-bench [--steps N] [--repeat K] [--plugin LIB] [PROGRAM.elf]
//
// Without a program it runs the built-in workload: a vector table of unallocated A32
// words, so that every instruction is decoded, refused and taken as an undefined-
// instruction exception whose vector holds the next one.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

using namespace oxle::host;

namespace {

struct Options {
  uint64_t steps = 20000000;
  int repeat = 3;
  std::string plugin;
  std::string program;
};

int usage() {
  std::fprintf(stderr, "usage: oxle-bench [--steps N] [--repeat K] [--plugin LIB] [PROGRAM.elf]\n");
  return 2;
}

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (a != name || i + 1 >= argc) return nullptr;
      return argv[++i];
    };
    if (const char* v = value("--steps"))
      o->steps = std::strtoull(v, nullptr, 0);
    else if (const char* v = value("--repeat"))
      o->repeat = std::max(1, std::atoi(v));
    else if (const char* v = value("--plugin"))
      o->plugin = v;
    else if (!a.empty() && a[0] != '-' && o->program.empty())
      o->program = a;
    else
      return false;
  }
  return o->steps > 0;
}

// Every vector of the table refuses its instruction and lands on the next vector.
uint64_t loadBuiltIn(void* ram) {
  for (uint32_t a = 0; a < 0x20; a += 4) ram::write32(ram, a, 0xF0000000u);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, &o)) return usage();
  setLogCapture(false);
  setLogQuiet(true);
  std::string err;
  if (!loadPluginFile(o.plugin.empty() ? defaultPlugin() : o.plugin, &err)) {
    std::fprintf(stderr, "oxle-bench: %s\n", err.c_str());
    return 2;
  }
  registerModels();

  Image image;
  if (!o.program.empty() && !readElf(o.program, &image, &err)) {
    std::fprintf(stderr, "oxle-bench: %s\n", err.c_str());
    return 2;
  }

  double best = 0;
  for (int round = 0; round < o.repeat; ++round) {
    oxle_Object* cpu = createObject("ARMv7-R", "cpu");
    oxle_Object* ram = createObject("RAM", "ram");
    oxle_Object* dev = createObject("Devices", "devices");
    ram::addRange(ram, 0x00000000, 0x10000000);
    for (auto& seg : image.segments) ram::addRange(ram, seg.addr, seg.memSize);
    if (!connect(ram, "devices", 0, dev, "MemAccessIface", &err) ||
        !connect(cpu, "memAccess", 0, ram, "MemAccessIface", &err) ||
        !connect(cpu, "memory", 0, ram, "MemoryIface", &err)) {
      std::fprintf(stderr, "oxle-bench: wiring: %s\n", err.c_str());
      return 2;
    }
    auto* core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
    core->reset(cpu, 0);
    uint64_t entry = image.entry;
    if (o.program.empty())
      entry = loadBuiltIn(ram);
    else if (!loadImage(ram, image, &err)) {
      std::fprintf(stderr, "oxle-bench: %s\n", err.c_str());
      return 2;
    }
    if (entry & 1) setRegister(cpu, "cpsr.t", 1);
    core->setPc(cpu, entry & ~uint64_t{1});

    auto* header = reinterpret_cast<oxle_Cpu*>(cpu);
    auto start = std::chrono::steady_clock::now();
    int reason = core->step(cpu, o.steps);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double mips = wall > 0 ? static_cast<double>(header->Steps) / wall / 1e6 : 0.0;
    best = std::max(best, mips);
    std::printf("round %d: exit %d, %" PRId64 " steps, %" PRId64 " cycles, %.3f s, %.2f MIPS\n", round + 1, reason,
                header->Steps, header->Cycles, wall, mips);
    destroyObject(cpu);
    destroyObject(dev);
    destroyObject(ram);
  }
  std::printf("workload %s: best %.2f MIPS\n", o.program.empty() ? "built-in" : o.program.c_str(), best);
  return 0;
}
