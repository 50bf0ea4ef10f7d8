// The runner's command line: its options, the help text and the numbers' parsing.
#include <CLI/CLI.hpp>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "Runner.h"

namespace oxle::runner {
namespace {

using oxle::host::AddressSpace;
using oxle::host::onDevicePage;

// Shown after the option list by --help (set at 289); the addresses, sizes and exit statuses it
// states describe the board and the report, so they must change together with them.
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
far are on standard output, but after the signal each stream waits 0.5 s at most for room,
and the report 0.5 s more from its first line: console bytes, log and report lines that find
none then are lost), or stops the loading before any run; a signal ignored when the runner
starts stays ignored; 141 (128 plus SIGPIPE's number) when the reader of standard output
closes it: the run ends at an instruction boundary and the exit line reads
"exit: Output failed (Broken pipe)" (another failed write to standard output, a closed one
among them, ends it the same way, with status 1).)text";

// --ram BASE:SIZE: inside the 32-bit address space and off the device page.
bool parseRam(const std::string& spec, RamRange* r, std::string* err) {
  std::string baseText, sizeText;
  if (!split(spec, ':', &baseText, &sizeText)) {
    *err = "--ram wants BASE:SIZE: " + spec;
    return false;
  }
  // The base is capped at AddressSpace - 1 but the size at UINT64_MAX, so an oversized size is
  // refused by the range checks below with a clearer reason than a bit-width refusal.
  if (!parseNumber("--ram", baseText, AddressSpace - 1, &r->base, err) ||
      !parseNumber("--ram", sizeText, UINT64_MAX, &r->size, err))
    return false;
  const char* why = nullptr;
  // The order matters: with base at most AddressSpace - 1, AddressSpace - base cannot underflow,
  // and comparing the size to that room avoids computing base + size, which could wrap.
  if (r->size == 0)
    why = "is empty";
  else if (r->size > AddressSpace - r->base)
    why = "runs past the 32-bit address space";
  else if (onDevicePage(r->base, r->size))
    why = "overlaps the device page";
  // For example "0x1000:0" gives "--ram: 0x1000:0 is empty"; the range's fields are already
  // written when refused.
  if (why) *err = "--ram: " + spec + " " + why;
  return !why;
}

}  // namespace

// Prints with the runner's prefix on standard error and answers 2, so callers can return it as the
// exit status.
int setupError(const std::string& msg) {
  std::fprintf(stderr, "oxle-run: %s\n", msg.c_str());
  return 2;
}

bool parseNumber(const std::string& option, const std::string& text, uint64_t max, uint64_t* value,
                 std::string* err) {
  // A prefix needs two characters; "0x" alone leaves no digits and is refused at the next check.
  bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::string_view digits = std::string_view(text).substr(hex ? 2 : 0);
  auto refuse = [&](const std::string& why) {
    *err = option + ": '" + text + "' " + why;
    return false;
  };
  if (digits.empty()) return refuse("is not a decimal or 0x hex number");
  // A lone "0" passes, but "010" is refused rather than read as decimal or octal.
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
    // Checks before multiplying so v * base + d never exceeds max or wraps: with max 255, "256"
    // reaches v = 25, d = 6, (255 - 6) / 10 = 24, and is refused as not fitting in 8 bits, while
    // "255" passes since 25 is not above 25.
    if (v > (max - d) / base) return refuse("does not fit in " + std::to_string(std::bit_width(max)) + " bits");
    v = v * base + d;
  }
  *value = v;
  return true;
}

bool split(const std::string& s, char sep, std::string* a, std::string* b) {
  // The last separator wins, so "dir@x/a.bin@0x100" splits into "dir@x/a.bin" and "0x100"; either
  // side may be empty and is left to the caller's parsing.
  size_t at = s.rfind(sep);
  if (at == std::string::npos) return false;
  *a = s.substr(0, at);
  *b = s.substr(at + 1);
  return true;
}

int parseCommandLine(int argc, char** argv, Settings* s) {
  // The numbers' texts, parsed below.
  std::string steps = "0", cycles, irqCycle, fiqCycle;
  std::vector<std::string> ram;
  // Bound only so the flag parses; its value is not read afterwards.
  bool pmsa = false;
  CLI::App app{"Runs an ARMv7-R program on the oxle stand-in framework."};
  app.footer(Footer);
  // The "0" default means --steps is always parsed, giving no step limit when absent.
  app.add_option("--steps", steps, "step limit (0: none)")->type_name("N");
  // No default: whether --cycles was given is told by its count, not by its text.
  auto* cyclesOpt = app.add_option("--cycles", cycles, "cycle span of the run (0: runs nothing)")->type_name("N");
  app.add_flag("--no-cp15", s->noCp15, "leave out the PMSA-cp15 object (the bare processor)");
  app.add_flag("--pmsa", pmsa, "accepted and ignored: the PMSA-cp15 object is attached by default");
  auto* irqOpt = app.add_option("--irq", irqCycle, "raise IRQ at this cycle")->type_name("CYCLE");
  auto* fiqOpt = app.add_option("--fiq", fiqCycle, "raise FIQ at this cycle")->type_name("CYCLE");
  // One value per occurrence; repeated --ram options accumulate in order.
  app.add_option("--ram", ram, "add a RAM range")->type_name("BASE:SIZE")->allow_extra_args(false);
  app.add_option("--load", s->load,
                 "load a raw image at ADDR with bit 0 clear (without a program, the first ADDR is the entry; "
                 "bit 0 set: Thumb)")
      ->type_name("FILE@ADDR")
      ->allow_extra_args(false);
  app.add_flag("--stats", s->stats, "print steps, cycles, wall time and MIPS");
  app.add_flag("--quiet", s->quiet, "omit the exit line, the register dump, warnings and info messages");
  app.add_flag("--list-classes", s->listClasses,
               "list the registered classes, the plug-in's and the board's own, and exit");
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
  // Set only when given, so an absent option leaves the optional empty.
  if (pluginOpt->count()) s->plugin = plugin;
  // --list-classes needs no program.
  if (s->program.empty() && s->load.empty() && !s->listClasses)
    return setupError("no program: give PROGRAM.elf or --load FILE@ADDR (--help for more)");

  std::string err;
  // An option given is parsed into its optional value.
  auto number = [&](CLI::Option* given, const char* name, const std::string& text, uint64_t max,
                    std::optional<uint64_t>* value) {
    // An absent option leaves the optional empty; a given one is emplaced before parsing, so a
    // refusal leaves it holding a value, but the runner then exits.
    return !given->count() || parseNumber(name, text, max, &value->emplace(), &err);
  };
  // IRQ and FIQ cycles are capped at INT64_MAX because runBoard converts them to the signed cycle
  // count.
  if (!parseNumber("--steps", steps, UINT64_MAX, &s->steps, &err) ||
      !number(cyclesOpt, "--cycles", cycles, UINT64_MAX, &s->cycles) ||
      !number(irqOpt, "--irq", irqCycle, INT64_MAX, &s->irqCycle) ||
      !number(fiqOpt, "--fiq", fiqCycle, INT64_MAX, &s->fiqCycle))
    return setupError(err);
  // Each range is appended after the default one in Settings, so --ram adds RAM rather than
  // replacing it.
  for (auto& spec : ram)
    if (!parseRam(spec, &s->ranges.emplace_back(), &err)) return setupError(err);
  return Proceed;
}

}  // namespace oxle::runner
