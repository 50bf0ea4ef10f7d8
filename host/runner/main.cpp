// oxle-run: loads the processor plug-in, builds a machine of one processor, RAM, the device
// page and an interrupt-controller double, loads a program and runs it.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "oxle-c/Target/ARM.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

using namespace oxle::host;

namespace {

struct Options {
  uint64_t steps = 0;
  uint64_t cycles = 0;
  bool pmsa = false;
  int64_t irqCycle = 0;
  int64_t fiqCycle = 0;
  std::vector<std::string> ram;
  std::vector<std::string> load;
  bool stats = false;
  bool quiet = false;
  bool listClasses = false;
  std::string plugin;
  std::string program;
};

// Setup errors end the runner with status 2.
int setupError(const std::string& msg) {
  std::fprintf(stderr, "oxle-run: %s\n", msg.c_str());
  return 2;
}

bool parseNumber(const std::string& s, uint64_t* value) {
  try {
    size_t used = 0;
    *value = std::stoull(s, &used, 0);
    return used == s.size();
  } catch (const std::exception&) {
    return false;
  }
}

// Splits "A<sep>B" at the last separator.
bool split(const std::string& s, char sep, std::string* a, std::string* b) {
  size_t at = s.rfind(sep);
  if (at == std::string::npos) return false;
  *a = s.substr(0, at);
  *b = s.substr(at + 1);
  return true;
}

std::string defaultPlugin() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path() / "liboxle-armv7r.so").string();
}

const char* reasonName(int reason) {
  switch (reason) {
    case oxCER_Normal: return "Normal";
    case oxCER_Trap: return "Trap";
    case oxCER_Halt: return "Halt";
    case oxCER_Event: return "Event";
    case oxCER_Break: return "Break";
    case oxCER_WatchR: return "WatchR";
    case oxCER_WatchW: return "WatchW";
    case oxCER_Early: return "Early";
    case oxCER_Panic: return "Panic";
  }
  return "unknown";
}

void listClasses() {
  for (const ClassInfo* c : classes()) {
    std::printf("class %s%s\n", c->name.c_str(), c->isCpu ? " (processor)" : "");
    for (auto& i : c->interfaces) std::printf("  interface %s : %s\n", i.name.c_str(), i.typeName.c_str());
    for (auto& p : c->properties) {
      std::printf("  property %s type %d count %d", p.name.c_str(), p.type, p.count);
      if (!p.requiredType.empty()) std::printf(" requires %s", p.requiredType.c_str());
      if (p.isPort) std::printf(" port %s \"%s\"", p.portIface.c_str(), p.portDoc.c_str());
      std::printf("\n");
    }
    for (auto& b : c->banks) {
      std::printf("  bank %s\n", b.name.c_str());
      for (auto& r : b.registers) {
        std::printf("    register %s type %d count %d \"%s\"\n", r.name.c_str(), r.type, r.count, r.doc.c_str());
        for (auto& f : r.fields)
          std::printf("      field %s mask 0x%.8" PRIx64 " value 0x%" PRIx64 " \"%s\"\n", f.name.c_str(), f.mask,
                      f.value, f.doc.c_str());
      }
    }
  }
}

// The coprocessor's "cpu" reference: an object property, or a reference to the processor.
bool setCpuReference(void* cp15, void* cpu, std::string* err) {
  const PropertyInfo* p = classOf(cp15)->findProperty("cpu");
  if (p && p->type == oxPT_IfaceRef) return connect(cp15, "cpu", 0, cpu, "CpuIface", err);
  return setObjectProperty(cp15, "cpu", 0, cpu, err);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"Runs an ARMv7-R program on the oxle stand-in framework."};
  app.add_option("--steps", o.steps, "step limit (0: none)");
  auto* cyclesOpt = app.add_option("--cycles", o.cycles, "cycle span of the run");
  app.add_flag("--pmsa", o.pmsa, "put a PMSA-cp15 object between processor and memory");
  auto* irqOpt = app.add_option("--irq", o.irqCycle, "raise IRQ at this cycle");
  auto* fiqOpt = app.add_option("--fiq", o.fiqCycle, "raise FIQ at this cycle");
  app.add_option("--ram", o.ram, "add a RAM range BASE:SIZE")->allow_extra_args(false);
  app.add_option("--load", o.load, "load a raw image FILE@ADDR")->allow_extra_args(false);
  app.add_flag("--stats", o.stats, "print steps, cycles, wall time and MIPS");
  app.add_flag("--quiet", o.quiet, "omit the register dump and log messages");
  app.add_flag("--list-classes", o.listClasses, "list the registered classes and exit");
  app.add_option("--plugin", o.plugin, "plug-in library (default: next to this program)");
  app.add_option("program", o.program, "ELF32 big-endian ARM program (BE-32)");
  CLI11_PARSE(app, argc, argv);

  setLogCapture(false);
  setLogQuiet(o.quiet);
  std::string err;
  if (!loadPlugin(o.plugin.empty() ? defaultPlugin() : o.plugin, &err)) return setupError(err);
  registerModels();
  if (o.listClasses) {
    listClasses();
    return 0;
  }
  if (!findClass("ARMv7-R")) return setupError("class ARMv7-R is not registered");

  // Read the program and the raw images first: their segments become RAM ranges.
  std::vector<Image> images;
  uint64_t entry = 0;
  if (!o.program.empty()) {
    images.emplace_back();
    if (!readElf(o.program, &images.back(), &err)) return setupError(err);
    entry = images.back().entry;
  }
  for (auto& spec : o.load) {
    std::string file, addrText;
    uint64_t addr;
    if (!split(spec, '@', &file, &addrText) || !parseNumber(addrText, &addr))
      return setupError("--load wants FILE@ADDR: " + spec);
    if (images.empty()) entry = addr;
    images.emplace_back();
    if (!readRaw(file, addr, &images.back(), &err)) return setupError(err);
  }

  oxle_Object* cpu = createObject("ARMv7-R", "cpu");
  oxle_Object* ram = createObject("RAM", "ram");
  oxle_Object* dev = createObject("Devices", "devices");
  oxle_Object* dbl = createObject("IrqDouble", "irq");
  if (!cpu || !ram || !dev || !dbl) return setupError("cannot create the machine's objects");
  ram::addRange(ram, 0x00000000, 0x10000000);
  for (auto& img : images)
    for (auto& seg : img.segments) ram::addRange(ram, seg.addr, seg.memSize);
  for (auto& spec : o.ram) {
    std::string baseText, sizeText;
    uint64_t base, size;
    if (!split(spec, ':', &baseText, &sizeText) || !parseNumber(baseText, &base) || !parseNumber(sizeText, &size))
      return setupError("--ram wants BASE:SIZE: " + spec);
    ram::addRange(ram, base, size);
  }

  // Wiring: processor -> [cp15 ->] RAM -> devices; interrupt port to the double.
  bool ok = connect(ram, "devices", 0, dev, "MemAccessIface", &err);
  oxle_Object* memory = ram;
  oxle_Object* cp15 = nullptr;
  if (ok && o.pmsa) {
    if (!findClass("PMSA-cp15")) {
      std::fprintf(stderr, "oxle-run: class PMSA-cp15 is not registered; running without it\n");
    } else {
      cp15 = createObject("PMSA-cp15", "cp15");
      ok = cp15 && connect(cp15, "memAccess", 0, ram, "MemAccessIface", &err) &&
           connect(cp15, "memory", 0, ram, "MemoryIface", &err) && setCpuReference(cp15, cpu, &err) &&
           connect(cpu, "coproc", 15, cp15, "CoprocIface", &err);
      memory = cp15;
    }
  }
  ok = ok && connect(cpu, "memAccess", 0, memory, "MemAccessIface", &err) &&
       connect(cpu, "memory", 0, memory, "MemoryIface", &err) &&
       connectPort(cpu, "irqClient", dbl, "IrqClientIface", "cpuIrq", &err);
  if (!ok) return setupError("wiring: " + err);

  if (auto* reset = getInterfaceAs<oxle_ResetIface>(cpu, "ResetIface"); reset && reset->reset) reset->reset(cpu, 0);
  if (auto* power = getInterfaceAs<oxle_PowerIface>(cpu, "PowerIface"); power && power->powerOn) power->powerOn(cpu);
  for (auto& img : images)
    if (!loadImage(ram, img, &err)) return setupError(err);

  // An entry with bit 0 set starts in Thumb state.
  auto* core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
  if (entry & 1) {
    auto* arm = getInterfaceAs<oxle_ARMCpuIface>(cpu, "ArmIface");
    if (arm && arm->setExecMode)
      arm->setExecMode(cpu, oxARM_Thumb);
    else
      setRegister(cpu, "cpsr.t", 1);
  }
  if (core && core->setPc)
    core->setPc(cpu, entry & ~uint64_t{1});
  else
    setProperty(cpu, "gprs", 15, entry & ~uint64_t{1});

  if (irqOpt->count()) irq::raiseAt(dbl, o.irqCycle, 0);
  if (fiqOpt->count()) irq::raiseAt(dbl, o.fiqCycle, 1);

  // Run.
  auto* header = reinterpret_cast<oxle_Cpu*>(cpu);
  int reason = -1;
  auto start = std::chrono::steady_clock::now();
  if (core && cyclesOpt->count()) {
    if (o.steps && core->stepUntil)
      reason = core->stepUntil(cpu, o.steps, static_cast<uint64_t>(header->Cycles) + o.cycles);
    else if (!o.steps && core->run)
      reason = core->run(cpu, o.cycles);
  } else if (core && core->step) {
    reason = core->step(cpu, o.steps);
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (reason < 0) {
    std::printf("exit: unavailable\n");
    return 1;
  }

  const std::string& console = devices::console(dev);
  if (!console.empty() && console.back() != '\n') std::printf("\n");  // the exit line starts a line
  std::printf("exit: %s\n", reasonName(reason));
  if (!o.quiet) {
    std::printf("steps: %" PRId64 "\ncycles: %" PRId64 "\n", header->Steps, header->Cycles);
    for (int r = 0; r < 16; ++r) {
      uint64_t v = 0;
      if (core && core->getGpr)
        v = core->getGpr(cpu, r);
      else
        getProperty(cpu, "gprs", r, &v);
      std::printf("r%d: %.8" PRIx32 "\n", r, static_cast<uint32_t>(v));
    }
    uint64_t cpsr = 0;
    getRegister(cpu, "cpsr", &cpsr);
    std::printf("cpsr: %.8" PRIx32 "\n", static_cast<uint32_t>(cpsr));
  }
  if (o.stats)
    std::printf("stats: %" PRId64 " steps, %" PRId64 " cycles, %.6f s, %.2f MIPS\n", header->Steps, header->Cycles,
                wall, wall > 0 ? static_cast<double>(header->Steps) / wall / 1e6 : 0.0);

  uint32_t exitValue = 0;
  int status = devices::exitWritten(dev, &exitValue) ? static_cast<int>(exitValue & 0xFF)
                                                      : reason == oxCER_Normal ? 0 : 1;
  destroyObject(dbl);
  destroyObject(cpu);
  if (cp15) destroyObject(cp15);
  destroyObject(dev);
  destroyObject(ram);
  return status;
}
