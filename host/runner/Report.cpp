// The report on standard error (the exit line, steps, cycles, registers, --stats) and the
// exit status.
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "Runner.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

namespace oxle::runner {
namespace {

using namespace oxle::host;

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

// How the exit line and the status tell a run's end.
struct Ending {
  std::string what;  // the exit line, after "exit: "
  int status;
  bool ran;  // the processor ran, or a signal came first: the rest of the report follows
};

// A signal comes first, then a failed standard output, then an idle processor, then the
// exit reason; the status is the exit register's low byte when the program wrote it and
// neither of the first two ended the run.
Ending ending(const Outcome& out, int signal, int outputError, std::optional<uint32_t> exitValue) {
  if (signal) return {std::string("Interrupted (") + signalName(signal) + ")", 128 + signal, true};
  if (out.reason < 0) return {"unavailable", 1, false};
  if (outputError)
    return {std::string("Output failed (") + std::strerror(outputError) + ")", outputFailedStatus(outputError), true};
  const int status = exitValue ? static_cast<int>(*exitValue & 0xFF) : out.reason == oxCER_Normal && !out.idle ? 0 : 1;
  return {out.idle ? "Idle (no interrupt to come)" : reasonName(out.reason), status, true};
}

}  // namespace

// A signal taken before the report, in the final flush of the console bytes (whose reader
// may stall) among them, is reported as one that stopped the run.
int report(const Settings& s, const Machine& m, const Outcome& out) {
  void* cpu = m.cpu;
  auto* core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
  auto* header = reinterpret_cast<oxle_Cpu*>(cpu);
  const int outputError = devices::flush();
  uint32_t exitValue = 0;
  const bool exitWritten = devices::exitWritten(m.dev, &exitValue);
  const Ending end = ending(out, signalTaken(), outputError, exitWritten ? std::optional(exitValue) : std::nullopt);
  reportBegins();
  if (!end.ran) {
    std::fprintf(stderr, "exit: %s\n", end.what.c_str());
    return end.status;
  }
  if (!s.quiet) {
    // On a terminal the exit line starts a line of its own.
    if (devices::midLine(m.dev) && isatty(STDOUT_FILENO) && isatty(STDERR_FILENO)) std::fputc('\n', stderr);
    std::fprintf(stderr, "exit: %s\n", end.what.c_str());
    std::fprintf(stderr, "steps: %" PRId64 "\ncycles: %" PRId64 "\n", header->Steps, header->Cycles);
    for (int r = 0; r < 16; ++r) {
      uint64_t v = 0;
      if (core && core->getGpr)
        v = core->getGpr(cpu, r);
      else
        getProperty(cpu, "gprs", r, &v);
      std::fprintf(stderr, "r%d: %.8" PRIx32 "\n", r, static_cast<uint32_t>(v));
    }
    uint64_t cpsr = 0;
    getRegister(cpu, "cpsr", &cpsr);
    std::fprintf(stderr, "cpsr: %.8" PRIx32 "\n", static_cast<uint32_t>(cpsr));
  }
  if (s.stats)
    std::fprintf(stderr, "stats: %" PRId64 " steps, %" PRId64 " cycles, %.6f s, %.2f MIPS\n", header->Steps,
                 header->Cycles, out.wall, out.wall > 0 ? static_cast<double>(header->Steps) / out.wall / 1e6 : 0.0);
  return end.status;
}

int interruptedBeforeRun(const Settings& s) {
  const int sig = signalTaken();
  if (!s.quiet) std::fprintf(stderr, "oxle-run: interrupted (%s) before the run\n", signalName(sig));
  return 128 + sig;
}

}  // namespace oxle::runner
