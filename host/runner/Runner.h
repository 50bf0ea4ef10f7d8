// oxle-run's parts: the command line (Options.cpp), signals and the standard streams
// (Stdio.cpp), the board (Board.cpp) and the report with the exit status (Report.cpp).
#ifndef OXLE_HOST_RUNNER_RUNNER_H
#define OXLE_HOST_RUNNER_RUNNER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oxle-c/Support/Objsys.h"
#include "oxle-host/Models.h"

namespace oxle::runner {

// ---- The command line (Options.cpp) ----

struct RamRange {
  uint64_t base, size;
};
inline constexpr uint64_t DefaultRamSize = 0x10000000;

// What the command line asks for, its numbers parsed.
struct Settings {
  uint64_t steps = 0;  // 0: no limit
  std::optional<uint64_t> cycles, irqCycle, fiqCycle;
  std::vector<RamRange> ranges{{0, DefaultRamSize}};
  std::vector<std::string> load;  // FILE@ADDR
  std::string program;
  std::optional<std::string> plugin;  // --plugin LIB, else the default plug-in
  bool noCp15 = false, stats = false, quiet = false, listClasses = false;
};

// parseCommandLine's answer when the runner goes on.
inline constexpr int Proceed = -1;

// Fills s from the command line; answers Proceed, or the status to exit with (after --help,
// or a refusal).
int parseCommandLine(int argc, char** argv, Settings* s);

// Decimal, or hexadecimal after 0x: no sign, no octal, at most max (2^n - 1). Refusals name
// the option.
bool parseNumber(const std::string& option, const std::string& text, uint64_t max, uint64_t* value,
                 std::string* err);

// Splits "A<sep>B" at the last separator.
bool split(const std::string& s, char sep, std::string* a, std::string* b);

// Setup errors end the runner with status 2.
int setupError(const std::string& msg);

// ---- Signals and the standard streams (Stdio.cpp) ----

// Holds every standard descriptor closed when the runner starts.
void holdClosedStandardDescriptors();
// Catches SIGINT, SIGTERM and SIGHUP (those not ignored when the runner starts) and ignores
// SIGPIPE; takes a real-time signal and a timer for the runner's own use (the tick that
// bounds a write's wait for room after a signal), the signal unblocked.
void catchSignals();
// Puts the runner's own streams in place of stdout and stderr.
void openStreams();
// The report's lines wait for room on standard error on their own after a signal, whatever
// the lines before them waited.
void reportBegins();
// The first of SIGINT, SIGTERM and SIGHUP taken, or 0.
int signalTaken();
inline bool interrupted() { return signalTaken() != 0; }
const char* signalName(int sig);
// The status for a failed standard output: as for SIGPIPE when its reader closed it.
int outputFailedStatus(int error);

// ---- The board (Board.cpp) ----

// The images to load and where the processor starts (bit 0 set: Thumb state).
struct Program {
  std::vector<oxle::host::Image> images;
  uint64_t entry = 0;
};

// The ELF program's headers and each raw image's size; the entry is the program's, else the
// first raw image's address.
bool readProgram(const Settings& s, Program* p, std::string* err);

// The machine's objects, destroyed on every way out of main.
struct Machine {
  oxle_Object* cpu = nullptr;
  oxle_Object* cp15 = nullptr;
  oxle_Object* ram = nullptr;
  oxle_Object* dev = nullptr;
  oxle_Object* dbl = nullptr;

  ~Machine();
};

// Creates the board's objects and wires them: processor -> [cp15 ->] RAM -> devices, and
// the processor's interrupt port to the double.
bool buildBoard(const Settings& s, Machine* m, std::string* err);

// Resets and powers the processor, writes the images into RAM and sets the processor's
// state and PC from the entry.
bool loadProgram(const Machine& m, const Program& p, std::string* err);

// How a run ended.
struct Outcome {
  int reason = -1;  // the exit reason; -1 when the processor could not run
  bool idle = false;
  double wall = 0;  // seconds
};

// Posts the interrupts asked for and the board's watch, and runs the processor within the
// limits asked for.
Outcome runBoard(const Settings& s, const Machine& m);

// ---- The report (Report.cpp) ----

// The report on standard error, after the console bytes so far; answers the exit status.
int report(const Settings& s, const Machine& m, const Outcome& out);

// A signal taken before the run: nothing ran.
int interruptedBeforeRun(const Settings& s);

}  // namespace oxle::runner

#endif
