// Differential testing: the same instructions from the same state on this processor
// (through the plug-in and the stand-in framework) and on unicorn's Cortex-R5F model.
#ifndef OXLE_TESTS_DIFF_HARNESS_H
#define OXLE_TESTS_DIFF_HARNESS_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace diff {

// ---- Memory layout of every case (mapped on both sides, filled with the same bytes).

inline constexpr uint32_t CodeBase = 0x00010000, CodeSize = 0x3000;
inline constexpr uint32_t InsnAddr = 0x00011000;  // first instruction of a case
inline constexpr uint32_t DataBase = 0x00100000, DataSize = 0x4000;
// Exceptions vector here (SCTLR.V set), where nothing else runs.
inline constexpr uint32_t VectorBase = 0xFFFF0000;

inline constexpr uint32_t ModeUsr = 0x10, ModeFiq = 0x11, ModeIrq = 0x12, ModeSvc = 0x13, ModeAbt = 0x17,
                          ModeUnd = 0x1B, ModeSys = 0x1F;
inline constexpr uint32_t CpsrJ = 1u << 24, CpsrE = 1u << 9, CpsrT = 1u << 5;
// The CPSR bits compared: N Z C V Q, IT, GE, E, A I F, T, mode.
inline constexpr uint32_t CpsrCompared = 0xFE0FFFFF;
// FPSCR bits compared: flags, DN, FZ, RMode, cumulative exception bits.
inline constexpr uint32_t FpscrCompared = 0xF3C0009F;

// ---- Encoding forms (from the generated catalogue).

enum class Isa : uint8_t { A32, T16, T32 };
const char* isaName(Isa isa);

struct FieldDesc {
  std::string name;
  std::vector<std::pair<int, int>> ranges;  // (hi, lo) word bits; hi = -1: lo zero bits
  bool extra = false;                       // reads bits outside the form's own fields
  uint32_t get(uint32_t word) const;
  uint32_t set(uint32_t word, uint32_t value) const;
  int width() const;
};

struct FormDesc {
  std::string name;
  Isa isa = Isa::A32;
  bool cond = false;  // A32 condition field in 31:28
  uint32_t mask = 0, value = 0, encoding = 0, ignored = 0;
  std::vector<std::pair<uint32_t, uint32_t>> excl;
  std::vector<FieldDesc> fields;
  bool notImplemented = false;
  std::string family;

  bool takes(uint32_t word) const;
  const FieldDesc* field(std::string_view n) const;
  std::optional<uint32_t> fieldValue(uint32_t word, std::string_view n) const;
};

const std::vector<FormDesc>& forms();
const FormDesc* findForm(std::string_view name);

// ---- State of one case.

struct State {
  uint32_t usr[15] = {};      // r0-r14 of User and System mode
  uint32_t fiq[7] = {};       // r8-r14 of FIQ mode
  uint32_t bank[4][2] = {};   // r13, r14 of IRQ, Supervisor, Abort, Undefined mode
  uint32_t spsr[5] = {};      // FIQ, IRQ, Supervisor, Abort, Undefined
  uint32_t cpsr = 0;
  uint32_t pc = InsnAddr;
  uint64_t d[16] = {};
  uint32_t fpscr = 0;

  uint32_t mode() const { return cpsr & 0x1F; }
  bool thumb() const { return cpsr & CpsrT; }
  // Register r as mode m sees it (r0-r14).
  uint32_t& reg(uint32_t m, int r);
  uint32_t reg(uint32_t m, int r) const { return const_cast<State*>(this)->reg(m, r); }
  uint32_t* spsrOf(uint32_t m);
};

inline constexpr uint32_t kModes[7] = {ModeUsr, ModeFiq, ModeIrq, ModeSvc, ModeAbt, ModeUnd, ModeSys};
inline constexpr uint32_t kExceptionModes[5] = {ModeFiq, ModeIrq, ModeSvc, ModeAbt, ModeUnd};
const char* modeName(uint32_t m);

// One instruction of a case.
struct Insn {
  const FormDesc* form = nullptr;
  uint32_t word = 0;  // Thumb 32-bit: first halfword in bits 15:0
  int size() const { return form->isa == Isa::A32 || form->isa == Isa::T32 ? 4 : 2; }
};

struct Case {
  std::vector<Insn> insns;
  State in;
  std::vector<uint8_t> code;  // CodeSize bytes from CodeBase, instructions in place
  std::vector<uint8_t> data;  // DataSize bytes from DataBase
};

// ---- Outcome of a run.

enum class Outcome : uint8_t {
  Normal,          // ran the instructions
  Undefined,       // undefined-instruction exception
  Svc,             // supervisor call
  PrefetchAbort,   // prefetch abort (this processor's BKPT among them)
  DataAbort,       // data abort
  Breakpoint,      // the oracle's BKPT
  OtherException,  // any other exception the oracle stops on
  Fatal,           // this processor stopped the simulation (oxle_logFatal)
  Exit,            // this processor's run ended with another reason than Normal
  Reject,          // the oracle could not run the case as a straight line in mapped memory
};
const char* outcomeName(Outcome o);
bool isException(Outcome o);

struct MemAccess {
  bool write;
  uint32_t addr;
  int size;
};

struct Result {
  Outcome outcome = Outcome::Normal;
  std::string text;  // fatal message, exit reason, oracle error
  uint32_t r[16] = {};
  uint32_t cpsr = 0;
  uint64_t d[16] = {};
  uint32_t fpscr = 0;
  std::vector<uint8_t> code, data;
  std::vector<MemAccess> accesses;  // oracle only
  std::vector<uint32_t> pcs;        // address of each instruction started
};

// ---- The two sides.

class Oracle {
 public:
  Oracle();
  ~Oracle();
  Oracle(const Oracle&) = delete;
  Oracle& operator=(const Oracle&) = delete;
  // raw: keep an A32 PC with bit 1 set (otherwise an UNPREDICTABLE result, rejected).
  Result run(const Case& c, bool raw = false);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

class Target {
 public:
  Target();
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  Result run(const Case& c);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};


// ---- Case generation.

using Rng = std::mt19937_64;

struct Generator {
  explicit Generator(uint64_t seed);
  Rng rng;
  std::vector<uint8_t> codeFill, dataFill;  // the same for every case of a run

  uint32_t u32() { return static_cast<uint32_t>(rng()); }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng() % n); }
  bool chance(int percent) { return below(100) < static_cast<uint32_t>(percent); }

  // A word of the form; canonical: the ignored bits and should-be-zero fields as the
  // architecture fixes them (else random). ignoredCanon: learnt canonical ignored bits.
  // plain: every field uniformly random (no edge values, short lists or low registers).
  uint32_t word(const FormDesc& f, uint32_t ignoredCanon, bool canonical, bool sequence, bool plain = false);
  State state(const std::vector<Insn>& insns);
  Case makeCase(std::vector<Insn> insns, const State& s) const;
};

// The fields that the architecture wants zero but this decoder reads as operand fields.
bool isShouldBeZeroField(const FormDesc& f, std::string_view field);
// The word with its ignored bits set to canon and its should-be-zero fields cleared.
uint32_t canonicalWord(const FormDesc& f, uint32_t word, uint32_t canon);

// ---- Comparison and the mask list.

struct Difference {
  std::string what;  // "r3", "cpsr", "mem 0x00100010", "outcome"
  std::string ours, oracle;
};
std::vector<Difference> compare(const Result& ours, const Result& oracle);

struct Mask {
  const char* name;
  const char* reason;
};
const std::vector<Mask>& masks();

struct MaskContext {
  const Case& c;
  const Result& ours;
  const Result& oracle;
  // The case with its words canonicalised (ignored bits and should-be-zero fields as the
  // architecture fixes them); nothing when the words are canonical already.
  std::optional<Case> (*canonicalCase)(void* self, const Case& c);
  // The oracle's result for the case on a fresh oracle machine, which no earlier case has run on.
  Result (*freshOracle)(void* self, const Case& c);
  // This processor's and the oracle's results for another case: the first instructions of
  // this one, or one of them alone.
  Result (*runOurs)(void* self, const Case& c);
  Result (*runOracle)(void* self, const Case& c);
  void* self;
};
struct Verdict {
  const Mask* mask = nullptr;  // the first mask that explains the difference
  bool rejected = false;       // a fresh oracle machine rejects the case: it cannot be judged
};
Verdict explain(const MaskContext& m);

// ---- Running and reporting.

struct Options {
  uint64_t seed = 1;
  int casesPerForm = 24;
  int sequences = 300;
  std::string formFilter;  // regular expression on form names, empty: all
  int show = 10;           // mismatches printed in full
  bool verbose = false;    // print the masked differences too
};
Options optionsFromEnvironment();

struct FamilyCounts {
  int forms = 0, enabled = 0, notImplemented = 0;
  long cases = 0, matched = 0, exceptions = 0, rejected = 0, failed = 0;
  std::map<std::string, long> masked;
};

class Harness {
 public:
  explicit Harness(const Options& o);
  ~Harness();

  // Runs casesPerForm cases of every form of the instruction set (A32; Thumb: T16 and T32).
  void runForms(bool thumb);
  // Runs sequences of 2 to 5 enabled forms.
  void runSequences(bool thumb);

  const std::map<std::string, FamilyCounts>& counts() const { return counts_; }
  long failures() const { return failures_; }
  std::string report() const;

 private:
  // Enabled forms that sequences and IT blocks draw from.
  std::vector<const FormDesc*> pool(bool thumb);
  Result runOracle(const Case& c) { return runOracle(oracle_, c); }
  Result runOracle(Oracle& o, const Case& c);
  uint32_t canon(const FormDesc& f);
  // Runs one case; false when the oracle rejected it.
  bool runCase(Case& c, const std::string& family);
  void printMismatch(const Case& c, const Result& ours, const Result& oracle, const std::vector<Difference>& diffs,
                     const Mask* mask = nullptr);
  static std::optional<Case> canonicalCase(void* self, const Case& c);
  static Result freshOracle(void* self, const Case& c);
  static Result oursOf(void* self, const Case& c);
  static Result oracleOf(void* self, const Case& c);

  Options opt_;
  Generator gen_;
  Oracle oracle_;
  std::unique_ptr<Target> target_;
  std::map<std::string, FamilyCounts> counts_;
  std::map<std::string, uint32_t> canon_;
  long failures_ = 0;
  long freshRejected_ = 0;  // cases drawn again: a fresh oracle machine rejected them
  int shown_ = 0;
};

std::string disassemble(const std::vector<Insn>& insns);
std::string hex8(uint32_t v);

}  // namespace diff

#endif
