// This processor's side: an ARMv7-R object of the plug-in wired to a RAM object of the
// stand-in framework, run one step at a time through CpuIface; fatal stops become
// exceptions so that a not-implemented form is reported, not a crash.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "Harness.h"
#include "Target/ARM/IntrinsicsContract.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

extern "C" oxle_Class* oxle_pluginInit(void);

namespace diff {

namespace {

struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr uint32_t SctlrV = 1u << 13, SctlrA = 1u << 1;

// The stand-in framework prints every fatal message; the harness reports them itself.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// The RAM's host pages hold each target word as a native word (big-endian value).
void toPages(void* ram, uint32_t base, const std::vector<uint8_t>& bytes) {
  for (uint32_t off = 0; off < bytes.size(); off += 4096) {
    auto* page = reinterpret_cast<uint32_t*>(oxle::host::ram::page(ram, base + off));
    for (uint32_t k = 0; k < 1024; ++k) {
      const uint8_t* b = &bytes[off + 4 * k];
      page[k] = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    }
  }
}

void fromPages(void* ram, uint32_t base, std::vector<uint8_t>& bytes) {
  for (uint32_t off = 0; off < bytes.size(); off += 4096) {
    const auto* page = reinterpret_cast<const uint32_t*>(oxle::host::ram::page(ram, base + off));
    for (uint32_t k = 0; k < 1024; ++k) {
      uint8_t* b = &bytes[off + 4 * k];
      const uint32_t w = page[k];
      b[0] = static_cast<uint8_t>(w >> 24), b[1] = static_cast<uint8_t>(w >> 16);
      b[2] = static_cast<uint8_t>(w >> 8), b[3] = static_cast<uint8_t>(w);
    }
  }
}

}  // namespace

struct Target::Impl {
  oxle_Object* ram = nullptr;
  oxle_Object* obj = nullptr;
  cpu_t* cpu = nullptr;
  const oxle_CpuIface* core = nullptr;

  void create() {
    static int serial = 0;
    obj = oxle::host::createObject("ARMv7-R", "diffcpu" + std::to_string(serial++));
    if (!obj) throw std::runtime_error("cannot create an ARMv7-R object");
    cpu = reinterpret_cast<cpu_t*>(obj);
    std::string err;
    if (!oxle::host::connect(obj, "memAccess", 0, ram, "MemAccessIface", &err) ||
        !oxle::host::connect(obj, "memory", 0, ram, "MemoryIface", &err))
      throw std::runtime_error("wiring: " + err);
    core = oxle::host::getInterfaceAs<oxle_CpuIface>(obj, "CpuIface");
    if (!core || !core->step) throw std::runtime_error("no CpuIface step");
    cpu->Sctlr = (cpu->Sctlr | SctlrV) & ~SctlrA;
    cpu->Fpexc = 0x40000000;
    cpu->CPACR = 0x00F00000;
  }

  void destroy() {
    if (obj) oxle::host::destroyObject(obj);
    obj = nullptr;
    cpu = nullptr;
  }

  void load(const State& s) {
    const uint32_t fixed = 0x1C0 | CpsrE;
    emu__arm_setCpsr(cpu, fixed | ModeSys);
    for (int r = 0; r < 15; ++r) emu__forceSetReg(cpu, r, s.usr[r]);
    for (int i = 0; i < 5; ++i) {
      const uint32_t m = kExceptionModes[i];
      emu__arm_setCpsr(cpu, fixed | m);
      if (m == ModeFiq)
        for (int r = 8; r < 13; ++r) emu__forceSetReg(cpu, r, s.fiq[r - 8]);
      emu__forceSetReg(cpu, 13, s.reg(m, 13));
      emu__forceSetReg(cpu, 14, s.reg(m, 14));
      emu__arm_setSpsr(cpu, m, s.spsr[i]);
    }
    emu__arm_setCpsr(cpu, s.cpsr);
    cpu->GPRs[15] = s.pc;
    for (int i = 0; i < 16; ++i) emu__setFpuReg_i64(cpu, i, s.d[i]);
    cpu->Fpscr = s.fpscr;
    cpu->Fpexc = 0x40000000;  // a VMSR of FPEXC in an earlier case may have cleared EN
    cpu->ExclusiveValid = 0;
    // A WFI of an earlier case leaves the processor idling.
    cpu->Super.State = oxCS_Nominal;
    cpu->Irq = 0;
  }

  void read(Result& res) {
    for (int r = 0; r < 15; ++r) res.r[r] = *cpu->CurrentRegisterMap[r];
    res.r[15] = cpu->GPRs[15];
    res.cpsr = cpu->Cpsr;
    for (int i = 0; i < 16; ++i) res.d[i] = emu__getFpuReg_i64(cpu, i);
    res.fpscr = cpu->Fpscr;
    res.code.resize(CodeSize);
    res.data.resize(DataSize);
    fromPages(ram, CodeBase, res.code);
    fromPages(ram, DataBase, res.data);
  }
};

Target::Target() : impl_(std::make_unique<Impl>()) {
  static const bool loaded = (oxle_pluginInit(), oxle::host::registerModels(), true);
  (void)loaded;
  oxle::host::setLogQuiet(true);
  oxle::host::setFatalHandler([](const std::string& m) { throw Fatal(m); });
  static int serial = 0;
  impl_->ram = oxle::host::createObject("RAM", "diffram" + std::to_string(serial++));
  if (!impl_->ram) throw std::runtime_error("cannot create a RAM object");
  oxle::host::ram::addRange(impl_->ram, CodeBase, CodeSize);
  oxle::host::ram::addRange(impl_->ram, DataBase, DataSize);
  // Touch every page once, so that each has its host page.
  const std::vector<uint8_t> zeros(CodeSize > DataSize ? CodeSize : DataSize);
  oxle::host::ram::writeBytes(impl_->ram, CodeBase, zeros.data(), CodeSize);
  oxle::host::ram::writeBytes(impl_->ram, DataBase, zeros.data(), DataSize);
  impl_->create();
}

Target::~Target() {
  impl_->destroy();
  if (impl_->ram) oxle::host::destroyObject(impl_->ram);
  oxle::host::setFatalHandler({});
}

Result Target::run(const Case& c) {
  Impl& t = *impl_;
  Result res;
  oxle::host::clearLogs();
  toPages(t.ram, CodeBase, c.code);
  toPages(t.ram, DataBase, c.data);
  t.load(c.in);
  // Like the oracle, the run stops at the address after the case or after n instructions.
  uint32_t end = c.in.pc;
  for (const Insn& i : c.insns) end += static_cast<uint32_t>(i.size());
  QuietStderr quiet;
  try {
    for (size_t k = 0; k < c.insns.size() && t.cpu->GPRs[15] != end; ++k) {
      const int64_t before = t.cpu->Super.Cycles;
      res.pcs.push_back(t.cpu->GPRs[15]);
      const oxle_CpuExitReason why = t.core->step(t.obj, 1);
      const uint32_t pc = t.cpu->GPRs[15];
      // Exception entry costs four cycles, an instruction one (the RAM adds none).
      if (pc - VectorBase < 0x20 && t.cpu->Super.Cycles - before == 4) {
        switch (pc - VectorBase) {
          case 0x04: res.outcome = Outcome::Undefined; break;
          case 0x08: res.outcome = Outcome::Svc; break;
          case 0x0C: res.outcome = Outcome::PrefetchAbort; break;
          case 0x10: res.outcome = Outcome::DataAbort; break;
          default: res.outcome = Outcome::OtherException; break;
        }
        break;
      }
      if (why != oxCER_Normal) {
        res.outcome = Outcome::Exit;
        res.text = "exit reason " + std::to_string(static_cast<int>(why));
        break;
      }
    }
  } catch (const Fatal& f) {
    res.outcome = Outcome::Fatal;
    res.text = f.what();
    // A fatal stop leaves the object mid-run: start again with a fresh one.
    t.destroy();
    t.create();
    return res;
  }
  t.read(res);
  return res;
}

}  // namespace diff
