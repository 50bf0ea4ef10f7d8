// oxle-run: loads the processor plug-in, builds a machine of one processor, RAM, the device
// page, a PMSA-cp15 object and an interrupt-controller double, loads a program and runs it.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runner.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

using namespace oxle::host;
using namespace oxle::runner;

namespace {

// Prints every registered class with its interfaces, properties, banks, registers and fields, one
// per line, to standard output; a failed write is not seen here but surfaces at the flush in main.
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

}  // namespace

int main(int argc, char** argv) {
  // The order matters: closed descriptors are held before anything opens a file, and signals are
  // caught before parsing, while the runner's own streams replace stdout and stderr only once
  // parsing has returned Proceed.
  holdClosedStandardDescriptors();
  catchSignals();
  Settings s;
  // Any status other than Proceed, such as help or a bad option, is the exit status.
  if (const int status = parseCommandLine(argc, argv, &s); status != Proceed) return status;
  openStreams();

  setLogCapture(false);
  // Log lines are printed but not kept; quiet prints TargetError and the levels above it.
  setLogPrinted(s.quiet ? LogLevel::TargetError : LogLevel::Debug);
  std::string err;
  // A signal during the loading can make the loader's reads fail (EINTR): it is reported as such.
  if (!loadPluginFile(s.plugin.value_or(defaultPlugin()), &err))
    return interrupted() ? interruptedBeforeRun(s) : setupError(err);
  registerModels();
  if (s.listClasses) {
    listClasses();
    if (const int error = devices::flush()) {
      std::fprintf(stderr, "oxle-run: standard output: %s\n", std::strerror(error));
      // EPIPE gives 128 + SIGPIPE, any other error 1.
      return outputFailedStatus(error);
    }
    return 0;
  }
  if (!findClass("ARMv7-R")) return setupError("class ARMv7-R is not registered");

  Program program;
  Machine m;
  // The && chain stops at the first failing step, whose message stays in err.
  const bool ready = readProgram(s, &program, &err) && buildBoard(s, &m, &err) && loadProgram(m, program, &err);
  // Checked before ready, so a step that failed because of a signal is reported as an
  // interruption, not a setup error.
  if (interrupted()) return interruptedBeforeRun(s);
  if (!ready) return setupError(err);
  return report(s, m, runBoard(s, m));
}
