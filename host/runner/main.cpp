// oxle-run: loads the processor plug-in, builds a machine of one processor, RAM, the device
// page, a PMSA-cp15 object and an interrupt-controller double, loads a program and runs it.
#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oxle-c/Target/ARM.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

using namespace oxle::host;

namespace {

constexpr uint64_t DefaultRamSize = 0x10000000;

const char* const Footer = R"text(Numbers are decimal, or hexadecimal after 0x.

The machine: RAM at 0x00000000 (0x10000000 bytes, more with --ram), a PMSA-cp15 object as
coprocessor 15 and memory filter (left out with --no-cp15), and the device page at 0xFFF00000:
a byte written to 0xFFF00000 goes to standard output, a word written to 0xFFF00004 ends the run.
Standard output carries the program's console bytes only; the exit reason, the register dump,
--stats and every diagnostic go to standard error.

Exit status: the low byte of the word written to 0xFFF00004; 0 when a limit ends the run
(--steps, --cycles); 1 when the run ends another way, among them a WFI with no interrupt to
come ("exit: Idle", at once, whatever limit lies ahead); 2 for a bad option, file or image,
no program, or no host memory to load the image; 70 when the simulation stops on a fatal
error (a "fatal:" line on standard error), no host memory for a RAM page among them; 128
plus the signal number when SIGINT, SIGTERM or SIGHUP stops the run at an instruction
boundary or comes before the report (the exit line says so; the console bytes written so
far are on standard output, but after the signal each stream waits 0.5 s at most for room:
console bytes and report lines that find none then are lost), or stops the loading before
any run; a signal ignored when the runner starts stays ignored; 141 (128 plus SIGPIPE's
number) when the reader of standard output closes it: the run ends at an instruction
boundary and the exit line reads "exit: Output failed (Broken pipe)" (another failed write
to standard output, a closed one among them, ends it the same way, with status 1).)text";

// Setup errors end the runner with status 2.
int setupError(const std::string& msg) {
  std::fprintf(stderr, "oxle-run: %s\n", msg.c_str());
  return 2;
}

// Decimal, or hexadecimal after 0x: no sign, no octal, at most max (2^n - 1).
bool parseNumber(const std::string& option, const std::string& text, uint64_t max, uint64_t* value,
                 std::string* err) {
  bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::string_view digits = std::string_view(text).substr(hex ? 2 : 0);
  auto refuse = [&](const std::string& why) {
    *err = option + ": '" + text + "' " + why;
    return false;
  };
  if (digits.empty()) return refuse("is not a decimal or 0x hex number");
  if (!hex && digits.size() > 1 && digits[0] == '0') return refuse("has a leading zero: write decimal or 0x hex");
  uint64_t v = 0;
  const uint64_t base = hex ? 16 : 10;
  for (char c : digits) {
    uint64_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<uint64_t>(c - '0');
    else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
      d = static_cast<uint64_t>((c | 0x20) - 'a' + 10);
    else
      return refuse("is not a decimal or 0x hex number");
    if (v > (max - d) / base) return refuse("does not fit in " + std::to_string(std::bit_width(max)) + " bits");
    v = v * base + d;
  }
  *value = v;
  return true;
}

// Splits "A<sep>B" at the last separator.
bool split(const std::string& s, char sep, std::string* a, std::string* b) {
  size_t at = s.rfind(sep);
  if (at == std::string::npos) return false;
  *a = s.substr(0, at);
  *b = s.substr(at + 1);
  return true;
}

struct RamRange {
  uint64_t base, size;
};

// --ram BASE:SIZE: inside the 32-bit address space and off the device page.
bool parseRam(const std::string& spec, RamRange* r, std::string* err) {
  std::string baseText, sizeText;
  if (!split(spec, ':', &baseText, &sizeText)) {
    *err = "--ram wants BASE:SIZE: " + spec;
    return false;
  }
  if (!parseNumber("--ram", baseText, AddressSpace - 1, &r->base, err) ||
      !parseNumber("--ram", sizeText, UINT64_MAX, &r->size, err))
    return false;
  const char* why = nullptr;
  if (r->size == 0)
    why = "is empty";
  else if (r->size > AddressSpace - r->base)
    why = "runs past the 32-bit address space";
  else if (onDevicePage(r->base, r->size))
    why = "overlaps the device page";
  if (why) *err = "--ram: " + spec + " " + why;
  return !why;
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

// A standard descriptor closed when the runner starts is held by /dev/null opened the other
// way round (standard input for writing, the outputs for reading): the runner's own files and
// pipes never take its number, and a write to a closed output still fails (EBADF).
void holdClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) ::close(held);
  }
}

// SIGINT, SIGTERM and SIGHUP stop the board cleanly. The handler only records the signal,
// in lock-free atomics, and wakes a write waiting for room (wakePipe); the board's watch, an
// event of the run on the processor's own thread, finds the record and ends the run at that
// instruction boundary through the processor's forceEarlyExit, and the report and the
// console bytes follow as after any run. The same signal again within RepeatWindow counts
// once (timeout(1) sends its signal to the runner and then to the runner's process group);
// any other second signal, or the same one later, ends the runner at once.
constexpr int64_t RepeatWindow = 200000000;  // nanoseconds
std::atomic<int> interruptedBy{0};
std::atomic<int64_t> interruptedAt{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);
// Readable once a signal has come: polled beside the output a write waits on, so that a
// signal taken just before the wait still ends it. Non-blocking; never drained.
int wakePipe[2] = {-1, -1};

int64_t monotonicNanos() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

extern "C" void onSignal(int sig) {
  const int savedErrno = errno;
  const int64_t now = monotonicNanos();
  const int first = interruptedBy.load();
  if (!first) {
    interruptedAt = now;
    interruptedBy = sig;
    const char wake = 0;
    if (wakePipe[1] >= 0) {
      [[maybe_unused]] const ssize_t woken = ::write(wakePipe[1], &wake, 1);  // full: awake already
    }
    errno = savedErrno;
    return;
  }
  if (sig == first && now - interruptedAt.load() < RepeatWindow) return;
  // The default action, taken once this handler returns and unblocks the signal.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

bool interrupted() { return interruptedBy.load() != 0; }

void catchSignals() {
  if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  struct sigaction sa = {};
  sa.sa_handler = onSignal;
  sa.sa_flags = SA_RESTART;
  // One handler at a time.
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
  // A signal ignored when the runner starts stays ignored (nohup; a script's background job,
  // whose SIGINT belongs to the foreground).
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction inherited = {};
    if (sigaction(sig, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN) sigaction(sig, &sa, nullptr);
  }
  // A closed standard output is a failed write (EPIPE) that the device model reports.
  signal(SIGPIPE, SIG_IGN);
}

// Standard output and standard error as the runner's own streams, in place of stdout and
// stderr: the device model, the log and the report write to them as to any stream. A write
// to a pipe, a socket or a terminal waits for room while no signal has come; after one, each
// stream waits OutputGrace at most in all, counted from its first write after the signal, so
// that a reader that keeps up still gets every byte and one that stalls (a pager left open on
// both streams) does not hold the runner. The bytes that find no room then are dropped and
// the write fails (EINTR): on standard output that ends the run at an instruction boundary.
// A regular file never waits for a reader: its writes go straight through.
constexpr int64_t OutputGrace = 500000000;  // nanoseconds

struct Outlet {
  int fd;
  bool waits = false;    // not a regular file
  int64_t graceEnd = 0;  // after a signal, when waiting ends; 0 until then
};
Outlet console{STDOUT_FILENO}, diagnostics{STDERR_FILENO};

// Room on the outlet, or an error there that a write reports; false once its grace after a
// signal has passed with no room.
bool roomOn(Outlet& o) {
  struct pollfd fds[2] = {{o.fd, POLLOUT, 0}, {wakePipe[0], POLLIN, 0}};
  for (;;) {
    const bool signalled = interrupted();
    int timeoutMs = -1;
    if (signalled) {
      const int64_t now = monotonicNanos();
      if (!o.graceEnd) o.graceEnd = now + OutputGrace;
      const int64_t left = o.graceEnd - now;
      timeoutMs = left > 0 ? static_cast<int>((left + 999999) / 1000000) : 0;
    }
    const int n = ::poll(fds, signalled ? 1 : 2, timeoutMs);
    if (n < 0 && errno != EINTR) return true;
    if (n > 0 && fds[0].revents) return true;
    if (timeoutMs == 0) return false;
  }
}

// fopencookie's write: all of size, or what was written before the failure (errno says why).
ssize_t writeOutlet(void* cookie, const char* buf, size_t size) {
  Outlet& o = *static_cast<Outlet*>(cookie);
  size_t done = 0;
  while (done < size) {
    size_t chunk = size - done;
    if (o.waits) {
      // Room on a pipe is room for PIPE_BUF bytes: the write does not block.
      chunk = std::min<size_t>(chunk, PIPE_BUF);
      if (!roomOn(o)) {
        errno = EINTR;
        break;
      }
    }
    const ssize_t n = ::write(o.fd, buf + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Puts a stream over the outlet in place of *stream, buffered by mode; *stream stays as it
// is when the new one cannot be made.
void replaceStream(FILE** stream, Outlet& o, int mode) {
  struct stat st;
  o.waits = ::fstat(o.fd, &st) != 0 || !S_ISREG(st.st_mode);
  FILE* f = fopencookie(&o, "w", cookie_io_functions_t{nullptr, writeOutlet, nullptr, nullptr});
  if (!f) return;
  std::setvbuf(f, nullptr, mode, BUFSIZ);
  std::fflush(*stream);
  *stream = f;
}

void openStreams() {
  // Standard output by lines on a terminal, else by blocks of BUFSIZ bytes; standard error
  // unbuffered.
  replaceStream(&stdout, console, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF);
  replaceStream(&stderr, diagnostics, _IONBF);
}

// The status for a failed standard output: as for SIGPIPE when its reader closed it.
int outputFailedStatus(int error) { return error == EPIPE ? 128 + SIGPIPE : 1; }

// The board's watch, an event of the run, every WatchPeriod cycles: it ends the run when a
// signal has come (at the run's first event check for one taken before the run began,
// whose early exit the run's start cleared) or when the processor idles with no interrupt
// to come. WatchPeriod bounds the cycles between a signal and the run's end; a running
// processor meets the watch too rarely for its cost to show. An idling processor jumps from
// event to event: there the watch comes after the next other event rather than adding
// jumps of its own.
constexpr int64_t WatchPeriod = int64_t{1} << 20;

// Idling with no interrupt to come: nothing will wake the processor.
bool idleForGood(void* cpu, void* dbl) {
  return reinterpret_cast<oxle_Cpu*>(cpu)->State == oxCS_Idling && irq::quiet(dbl);
}

struct Watch {
  int64_t id = 0;
  void* dbl = nullptr;
  const oxle_EventIface* events = nullptr;
  void (*stop)(void*) = nullptr;  // the processor's forceEarlyExit
};
Watch watch;

void watchEvent(oxle_Event* event) {
  void* cpu = event->Object;
  auto* header = static_cast<oxle_Cpu*>(cpu);
  if (interrupted() || idleForGood(cpu, watch.dbl)) {
    watch.stop(cpu);
    return;
  }
  int64_t from = header->Cycles;
  if (header->State == oxCS_Idling) from = std::max(from, oxle_eventGetFirstTime(header->Queue));
  watch.events->postAbsolute(cpu, watch.id, from < INT64_MAX - WatchPeriod ? from + WatchPeriod : INT64_MAX);
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
  }
  return "a signal";
}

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
constexpr int Proceed = -1;

// Fills s from the command line; answers Proceed, or the status to exit with (after --help,
// or a refusal).
int parseCommandLine(int argc, char** argv, Settings* s) {
  // The numbers' texts, parsed below.
  std::string steps = "0", cycles, irqCycle, fiqCycle;
  std::vector<std::string> ram;
  bool pmsa = false;
  CLI::App app{"Runs an ARMv7-R program on the oxle stand-in framework."};
  app.footer(Footer);
  app.add_option("--steps", steps, "step limit (0: none)")->type_name("N");
  auto* cyclesOpt = app.add_option("--cycles", cycles, "cycle span of the run (0: runs nothing)")->type_name("N");
  app.add_flag("--no-cp15", s->noCp15, "leave out the PMSA-cp15 object (the bare processor)");
  app.add_flag("--pmsa", pmsa, "accepted and ignored: the PMSA-cp15 object is attached by default");
  auto* irqOpt = app.add_option("--irq", irqCycle, "raise IRQ at this cycle")->type_name("CYCLE");
  auto* fiqOpt = app.add_option("--fiq", fiqCycle, "raise FIQ at this cycle")->type_name("CYCLE");
  app.add_option("--ram", ram, "add a RAM range")->type_name("BASE:SIZE")->allow_extra_args(false);
  app.add_option("--load", s->load,
                 "load a raw image at ADDR with bit 0 clear (without a program, the first ADDR is the entry; "
                 "bit 0 set: Thumb)")
      ->type_name("FILE@ADDR")
      ->allow_extra_args(false);
  app.add_flag("--stats", s->stats, "print steps, cycles, wall time and MIPS");
  app.add_flag("--quiet", s->quiet, "omit the exit line, the register dump, warnings and info messages");
  app.add_flag("--list-classes", s->listClasses, "list the registered classes and exit");
  std::string plugin;
  auto* pluginOpt =
      app.add_option("--plugin", plugin,
                     "plug-in library file (default: liboxle-armv7r.so beside this program, else in " +
                         std::string(OXLE_PLUGIN_FROM_RUNNER) + " from it, as installed)")
          ->type_name("LIB");
  app.add_option("program", s->program, "ELF32 big-endian ARM executable (BE-32)")->type_name("PROGRAM.elf");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return setupError(e.what());
  }
  if (pluginOpt->count()) s->plugin = plugin;
  if (s->program.empty() && s->load.empty() && !s->listClasses)
    return setupError("no program: give PROGRAM.elf or --load FILE@ADDR (--help for more)");

  std::string err;
  // An option given is parsed into its optional value.
  auto number = [&](CLI::Option* given, const char* name, const std::string& text, uint64_t max,
                    std::optional<uint64_t>* value) {
    return !given->count() || parseNumber(name, text, max, &value->emplace(), &err);
  };
  if (!parseNumber("--steps", steps, UINT64_MAX, &s->steps, &err) ||
      !number(cyclesOpt, "--cycles", cycles, UINT64_MAX, &s->cycles) ||
      !number(irqOpt, "--irq", irqCycle, INT64_MAX, &s->irqCycle) ||
      !number(fiqOpt, "--fiq", fiqCycle, INT64_MAX, &s->fiqCycle))
    return setupError(err);
  for (auto& spec : ram)
    if (!parseRam(spec, &s->ranges.emplace_back(), &err)) return setupError(err);
  return Proceed;
}

// The images to load and where the processor starts (bit 0 set: Thumb state).
struct Program {
  std::vector<Image> images;
  uint64_t entry = 0;
};

// The ELF program's headers and each raw image's size; the entry is the program's, else the
// first raw image's address.
bool readProgram(const Settings& s, Program* p, std::string* err) {
  if (!s.program.empty()) {
    if (!readElf(s.program, &p->images.emplace_back(), err)) return false;
    p->entry = p->images.back().entry;
  }
  for (auto& spec : s.load) {
    std::string file, addrText;
    uint64_t addr;
    if (!split(spec, '@', &file, &addrText)) {
      *err = "--load wants FILE@ADDR: " + spec;
      return false;
    }
    if (!parseNumber("--load", addrText, AddressSpace - 1, &addr, err)) return false;
    if (p->images.empty()) p->entry = addr;
    if (!readRaw(file, addr, &p->images.emplace_back(), err)) return false;
  }
  return true;
}

// The machine's objects, destroyed on every way out of main.
struct Machine {
  oxle_Object* cpu = nullptr;
  oxle_Object* cp15 = nullptr;
  oxle_Object* ram = nullptr;
  oxle_Object* dev = nullptr;
  oxle_Object* dbl = nullptr;

  ~Machine() {
    for (oxle_Object* obj : {dbl, cpu, cp15, dev, ram})
      if (obj) destroyObject(obj);
  }
};

// Creates the board's objects and wires them: processor -> [cp15 ->] RAM -> devices, and
// the processor's interrupt port to the double.
bool buildBoard(const Settings& s, Machine* m, std::string* err) {
  m->cpu = createObject("ARMv7-R", "cpu");
  m->ram = createObject("RAM", "ram");
  m->dev = createObject("Devices", "devices");
  m->dbl = createObject("IrqDouble", "irq");
  if (!m->cpu || !m->ram || !m->dev || !m->dbl) {
    *err = "cannot create the machine's objects";
    return false;
  }
  for (auto& r : s.ranges) ram::addRange(m->ram, r.base, r.size);

  bool ok = connect(m->ram, "devices", 0, m->dev, "MemAccessIface", err);
  oxle_Object* memory = m->ram;
  if (ok && !s.noCp15) {
    if (!findClass("PMSA-cp15")) {
      std::fprintf(stderr, "oxle-run: class PMSA-cp15 is not registered; running without it\n");
    } else {
      m->cp15 = createObject("PMSA-cp15", "cp15");
      ok = m->cp15 && connect(m->cp15, "memAccess", 0, m->ram, "MemAccessIface", err) &&
           connect(m->cp15, "memory", 0, m->ram, "MemoryIface", err) && setCpuReference(m->cp15, m->cpu, err) &&
           connect(m->cpu, "coproc", 15, m->cp15, "CoprocIface", err);
      memory = m->cp15;
    }
  }
  ok = ok && connect(m->cpu, "memAccess", 0, memory, "MemAccessIface", err) &&
       connect(m->cpu, "memory", 0, memory, "MemoryIface", err) &&
       connectPort(m->cpu, "irqClient", m->dbl, "IrqClientIface", "cpuIrq", err);
  if (!ok) *err = "wiring: " + *err;
  return ok;
}

// Resets and powers the processor, writes the images into RAM and sets the processor's
// state and PC from the entry.
bool loadProgram(const Machine& m, const Program& p, std::string* err) {
  void* cpu = m.cpu;
  if (!checkEntry(m.ram, p.entry, err)) return false;
  if (auto* reset = getInterfaceAs<oxle_ResetIface>(cpu, "ResetIface"); reset && reset->reset) reset->reset(cpu, 0);
  if (auto* power = getInterfaceAs<oxle_PowerIface>(cpu, "PowerIface"); power && power->powerOn) power->powerOn(cpu);
  for (auto& img : p.images)
    if (!loadImage(m.ram, img, err, interrupted)) return false;

  // An entry with bit 0 set starts in Thumb state at the address with bit 0 clear.
  if (p.entry & 1) {
    auto* arm = getInterfaceAs<oxle_ARMCpuIface>(cpu, "ArmIface");
    if (arm && arm->setExecMode)
      arm->setExecMode(cpu, oxARM_Thumb);
    else
      setRegister(cpu, "cpsr.t", 1);
  }
  const uint64_t pc = p.entry & ~uint64_t{1};
  if (auto* core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface"); core && core->setPc)
    core->setPc(cpu, pc);
  else
    setProperty(cpu, "gprs", 15, pc);
  return true;
}

// How a run ended.
struct Outcome {
  int reason = -1;  // the exit reason; -1 when the processor could not run
  bool idle = false;
  double wall = 0;  // seconds
};

// Posts the interrupts asked for and the board's watch, and runs the processor within the
// limits asked for.
Outcome runBoard(const Settings& s, const Machine& m) {
  void* cpu = m.cpu;
  auto* core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
  auto* header = reinterpret_cast<oxle_Cpu*>(cpu);
  if (s.irqCycle) irq::raiseAt(m.dbl, static_cast<int64_t>(*s.irqCycle), 0);
  if (s.fiqCycle) irq::raiseAt(m.dbl, static_cast<int64_t>(*s.fiqCycle), 1);

  watch.id = oxle_eventPublish("runner.watch", cpu, watchEvent);
  watch.dbl = m.dbl;
  watch.events = getInterfaceAs<oxle_EventIface>(cpu, "EventIface");
  watch.stop = core ? core->forceEarlyExit : nullptr;
  if (watch.stop && watch.events && watch.events->postAbsolute) watch.events->postAbsolute(cpu, watch.id, header->Cycles);
  Outcome out;
  auto start = std::chrono::steady_clock::now();
  if (interrupted()) {
    // Nothing ran.
  } else if (core && s.cycles) {
    uint64_t now = static_cast<uint64_t>(header->Cycles);
    uint64_t until = *s.cycles > UINT64_MAX - now ? UINT64_MAX : now + *s.cycles;
    if (s.steps && core->stepUntil)
      out.reason = core->stepUntil(cpu, s.steps, until);
    else if (!s.steps && core->run)
      out.reason = core->run(cpu, *s.cycles);
  } else if (core && core->step) {
    out.reason = core->step(cpu, s.steps);
  }
  out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  oxle_eventDeschedule(watch.id);
  // Whatever ended the run.
  out.idle = !interrupted() && idleForGood(cpu, m.dbl);
  return out;
}

// The report on standard error, after the console bytes so far; answers the exit status. A
// signal taken before the report, in the final flush of the console bytes (whose reader may
// stall) among them, is reported as one that stopped the run.
int report(const Settings& s, const Machine& m, const Outcome& out) {
  void* cpu = m.cpu;
  auto* core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
  auto* header = reinterpret_cast<oxle_Cpu*>(cpu);
  const int outputError = devices::flush();
  const int signal = interruptedBy.load();
  if (out.reason < 0 && !signal) {
    std::fprintf(stderr, "exit: unavailable\n");
    return 1;
  }
  if (!s.quiet) {
    // On a terminal the exit line starts a line of its own.
    if (devices::midLine(m.dev) && isatty(STDOUT_FILENO) && isatty(STDERR_FILENO)) std::fputc('\n', stderr);
    if (signal)
      std::fprintf(stderr, "exit: Interrupted (%s)\n", signalName(signal));
    else if (outputError)
      std::fprintf(stderr, "exit: Output failed (%s)\n", std::strerror(outputError));
    else if (out.idle)
      std::fprintf(stderr, "exit: Idle (no interrupt to come)\n");
    else
      std::fprintf(stderr, "exit: %s\n", reasonName(out.reason));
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

  uint32_t exitValue = 0;
  if (signal) return 128 + signal;
  if (outputError) return outputFailedStatus(outputError);
  if (devices::exitWritten(m.dev, &exitValue)) return static_cast<int>(exitValue & 0xFF);
  return out.reason == oxCER_Normal && !out.idle ? 0 : 1;
}

// A signal taken before the run: nothing ran.
int interruptedBeforeRun(const Settings& s) {
  const int sig = interruptedBy.load();
  if (!s.quiet) std::fprintf(stderr, "oxle-run: interrupted (%s) before the run\n", signalName(sig));
  return 128 + sig;
}

}  // namespace

int main(int argc, char** argv) {
  holdClosedStandardDescriptors();
  catchSignals();
  Settings s;
  if (const int status = parseCommandLine(argc, argv, &s); status != Proceed) return status;
  openStreams();

  setLogCapture(false);
  setLogPrinted(s.quiet ? LogLevel::TargetError : LogLevel::Debug);
  std::string err;
  if (!loadPluginFile(s.plugin.value_or(defaultPlugin()), &err)) return setupError(err);
  registerModels();
  if (s.listClasses) {
    listClasses();
    if (const int error = devices::flush()) {
      std::fprintf(stderr, "oxle-run: standard output: %s\n", std::strerror(error));
      return outputFailedStatus(error);
    }
    return 0;
  }
  if (!findClass("ARMv7-R")) return setupError("class ARMv7-R is not registered");

  Program program;
  Machine m;
  const bool ready = readProgram(s, &program, &err) && buildBoard(s, &m, &err) && loadProgram(m, program, &err);
  if (interrupted()) return interruptedBeforeRun(s);
  if (!ready) return setupError(err);
  return report(s, m, runBoard(s, m));
}
