// The register classes and instruction-definition records: one record per A32 form of the
// description, in form-index order, the mnemonic table's keys and order, and the field mapping
// that the assembler and the disassembler share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ARMv7-R/isa/Catalogue.h"
#include "Target/ARM/ARMv7-R/ARMAssembler.h"

namespace {

using namespace oxle::arm;
namespace cat = oxle::arm::isa::catalogue;

// Linear search by form name. It throws when no record has that name, so a misspelled row fails
// its test through the exception instead of dereferencing null.
const InstDef& record(const std::string& name) {
  for (unsigned i = 0; i < InstDefCount; ++i)
    if (name == instDefAt(i)->name) return *instDefAt(i);
  throw std::runtime_error("no record " + name);
}

// equal_range on the mnemonic table gives the records stored under one key in their stored order.
// An unknown key gives an empty vector.
std::vector<std::string> recordsOf(const std::string& mnemonic) {
  std::vector<std::string> names;
  auto [first, last] = instDefs().equal_range(mnemonic);
  for (auto it = first; it != last; ++it) names.push_back(it->second->name);
  return names;
}

// The word bits an element occupies: its mask placed at its shift. The mask may be scattered
// rather than contiguous. Literals and unencoded elements occupy no bits, and testing the mask
// first also avoids shifting by 32, the shift those unencoded elements carry, which is undefined
// for a 32-bit value.
uint32_t elementBits(const AsmTable& e) { return e.kind != AsmTable::Literal && e.mask ? e.mask << e.shift : 0; }

// Indices from InstDefCount up, including ~0u, must give null rather than read past the table. The
// set also drops duplicate names, so equal sizes mean every a32 form name is distinct.
TEST(Tables, OneRecordPerA32FormInFormIndexOrder) {
  ASSERT_EQ(instDefAt(InstDefCount), nullptr);
  ASSERT_EQ(instDefAt(~0u), nullptr);
  std::set<std::string> forms;
  for (const cat::Form& f : cat::kForms)
    if (std::string_view(f.isa) == "a32") forms.insert(f.name);
  ASSERT_EQ(forms.size(), InstDefCount);
  // std::set<std::string> orders by bytes: the form index is the position in it.
  unsigned index = 0;
  for (const std::string& name : forms) {
    const InstDef* d = instDefAt(index++);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(name, d->name);
  }
  // Per form: the record's encoding is the catalogue's, with zeros in the operand fields. Its
  // template opens with a Literal (the mnemonic), its elements' bits lie inside the operand fields
  // and never overlap, and every literal is non-empty and free of blanks and tabs.
  for (const cat::Form& f : cat::kForms) {
    if (std::string_view(f.isa) != "a32") continue;
    const InstDef& d = record(f.name);
    EXPECT_EQ(d.encoding, f.encoding) << f.name;
    EXPECT_EQ(d.encoding & f.fieldBits, 0u) << f.name;
    ASSERT_FALSE(d.asmTemplate.empty());
    EXPECT_EQ(d.asmTemplate[0].kind, AsmTable::Literal) << f.name;
    uint32_t covered = 0;
    for (const AsmTable& e : d.asmTemplate) {
      uint32_t bits = elementBits(e);
      EXPECT_EQ(bits & ~f.fieldBits, 0u) << f.name << ": an element outside the operand fields";
      EXPECT_EQ(bits & covered, 0u) << f.name << ": two elements share bits";
      covered |= bits;
      if (e.kind == AsmTable::Literal) {
        std::string t = e.text;
        EXPECT_FALSE(t.empty() || t.find_first_of(" \t") != std::string::npos) << f.name;
      }
    }
  }
}

// Totals over every record's template. Any record added, dropped or reshaped moves one of them, so
// they change only together with the tables. A template of size 1 holds the mnemonic literal
// alone. An ImmField with mask 0 is an operand that is read but writes no bits.
TEST(Tables, Counts) {
  size_t literals = 0, registers = 0, immediates = 0, unencoded = 0, alone = 0;
  for (unsigned i = 0; i < InstDefCount; ++i) {
    const auto& t = instDefAt(i)->asmTemplate;
    alone += t.size() == 1;
    for (const AsmTable& e : t) {
      literals += e.kind == AsmTable::Literal;
      registers += e.kind == AsmTable::RegField;
      immediates += e.kind == AsmTable::ImmField;
      unencoded += e.kind == AsmTable::ImmField && e.mask == 0;
    }
  }
  EXPECT_EQ(alone, 391u);
  EXPECT_EQ(literals, 1450u);
  EXPECT_EQ(registers, 522u);
  EXPECT_EQ(immediates, 208u);
  EXPECT_EQ(unencoded, 25u);
  // The unencoded fields all carry shift 32, which is why code that shifts by a field's shift
  // tests for a mask of 0 first.
  for (unsigned i = 0; i < InstDefCount; ++i) {
    for (const AsmTable& e : instDefAt(i)->asmTemplate) {
      if (e.kind == AsmTable::ImmField && e.mask == 0) {
        EXPECT_EQ(e.shift, 32u) << instDefAt(i)->name;
      }
    }
  }
}

// A table size equal to InstDefCount means each record appears under exactly one key, and that key
// is the text of its first literal.
TEST(Tables, MnemonicKeysAndOrder) {
  const MnemonicTable& t = instDefs();
  EXPECT_EQ(t.size(), InstDefCount);
  std::set<std::string> keys;
  for (const auto& [k, d] : t) {
    keys.insert(k);
    EXPECT_EQ(k, d->asmTemplate[0].text);
  }
  EXPECT_EQ(keys.size(), 273u);
  // Within a key the records stand in ascending byte order of form name.
  for (const std::string& k : keys) {
    auto names = recordsOf(k);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << k;
  }
  // ldr has 42 records. The two literal-load forms sort ahead of ldr_imm_u_a1 because "ldlit"
  // precedes "ldr_" in byte order.
  auto ldr = recordsOf("ldr");
  ASSERT_EQ(ldr.size(), 42u);
  EXPECT_EQ(std::vector<std::string>(ldr.begin(), ldr.begin() + 3),
            (std::vector<std::string>{"ldlit_add_a32", "ldlit_sub_a32", "ldr_imm_u_a1"}));
  EXPECT_EQ(recordsOf("msr"), (std::vector<std::string>{"MsrImm", "MsrReg"}));
  EXPECT_EQ(recordsOf("push"), (std::vector<std::string>{"push_a1", "push_a2"}));
  EXPECT_EQ(recordsOf("vmov"), (std::vector<std::string>{"VMovARMCoreScalar", "VMovARMCoreSinglePrec",
                                                         "VMovARMCoreTwoSinglePrec", "VMovScalarARMCore",
                                                         "VMovTwoARMCoreTwoSinglePrec"}));
  EXPECT_EQ(recordsOf("add"), (std::vector<std::string>{"addimm", "addimmshasr", "addimmshlsl", "addimmshlsr",
                                                        "addimmshror", "addregshasr", "addregshlsl", "addregshlsr",
                                                        "addregshror"}));
  auto nothing = recordsOf("<nothing>");
  ASSERT_EQ(nothing.size(), 24u);
  EXPECT_EQ(nothing.front(), "adcspc_a1");
  EXPECT_EQ(nothing.back(), "subspc_a2");
  // Keys are case-sensitive, and the empty string is no key.
  EXPECT_TRUE(recordsOf("LDR").empty());
  EXPECT_TRUE(recordsOf("").empty());
}

// Each expected encoding includes the bits that the decoder ignores, stored at the fixed values
// that the existing comment lists. The GNU comparison substitutes these values into the words it
// reads.
TEST(Tables, RecordsOfTheFixedBits) {
  struct Row {
    const char* name;
    uint32_t encoding;
  };
  // Ignored bits stored as one (Rev, Udiv, Sel, Udf, eret) or zero (Clz, Rbit, MsrImm).
  const Row rows[] = {{"Pkhbt", 0x06800010}, {"bkpt", 0xE1200070}, {"dmb", 0xF5700050}, {"Clz", 0x01600010},
                      {"Rbit", 0x06F00030},  {"Rev", 0x06BF0F30},  {"Udiv", 0x0730F010}, {"Sel", 0x06800FB0},
                      {"Udf", 0xE7F000F0},   {"eret_a1", 0x01600060}, {"MsrImm", 0x03200000},
                      {"ldlit_add_a32", 0x059F0000}, {"VMovARMCoreTwoSinglePrec", 0x0C400A10}};
  for (const Row& r : rows) EXPECT_EQ(record(r.name).encoding, r.encoding) << r.name;
}

// gpr has 16 ids and 19 names: r0-r15 plus the aliases sp, lr and pc for ids 13-15. Each of those
// three lists its alias first and its rN name second, and both names lead to the same Register.
TEST(Tables, RegisterClasses) {
  const auto& classes = regClasses();
  ASSERT_EQ(classes.size(), 7u);
  const RegClass* gpr = classes.at("gpr");
  ASSERT_EQ(gpr->byId.size(), 16u);
  EXPECT_EQ(gpr->byName.size(), 19u);
  const char* alias[][2] = {{"sp", "r13"}, {"lr", "r14"}, {"pc", "r15"}};
  for (int k = 0; k < 3; ++k) {
    const Register* r = gpr->byId.at(13 + k);
    ASSERT_EQ(r->names.size(), 2u);
    EXPECT_STREQ(r->names[0], alias[k][0]);
    EXPECT_STREQ(r->names[1], alias[k][1]);
    EXPECT_EQ(gpr->byName.at(alias[k][0]), r);
    EXPECT_EQ(gpr->byName.at(alias[k][1]), r);
  }
  EXPECT_EQ(gpr->byName.count("R1"), 0u);
  struct Shape {
    const char* cls;
    size_t count;
    const char* last;
  };
  // For these classes, equal id and name counts mean each register has exactly one name. The last
  // id is count - 1, and no register sits at id count.
  for (Shape s : {Shape{"fpr", 32, "d31"}, Shape{"spr", 32, "s31"}, Shape{"cpreg", 16, "c15"}}) {
    const RegClass* c = classes.at(s.cls);
    EXPECT_STREQ(c->name, s.cls);
    EXPECT_EQ(c->byId.size(), s.count);
    EXPECT_EQ(c->byName.size(), s.count);
    EXPECT_STREQ(c->byId.at(int(s.count) - 1)->names.at(0), s.last);
    EXPECT_EQ(c->byId.count(int(s.count)), 0u);
  }
}

// Name tables: a value with names is written by them only, one without by its number.
TEST(Tables, NameTables) {
  const auto& classes = regClasses();
  struct Name {
    const char* cls;
    int id;
    const char* name;
  };
  // Unnamed fpsys ids are named by their decimal digits, such as "2" and "15". A named id has no
  // digit name, so "1" is absent because id 1 is fpscr; this matches "vmrs r3, 5" assembling while
  // "vmrs r3, 1" is refused.
  const Name names[] = {{"psr", 0, "apsr"},  {"psr", 1, "spsr"},    {"amode", 0, "da"},   {"amode", 1, "ia"},
                        {"amode", 2, "db"},  {"amode", 3, "ib"},    {"fpsys", 0, "fpsid"}, {"fpsys", 1, "fpscr"},
                        {"fpsys", 6, "mvfr1"}, {"fpsys", 7, "mvfr0"}, {"fpsys", 8, "fpexc"}, {"fpsys", 9, "fpinst"},
                        {"fpsys", 10, "fpinst2"}, {"fpsys", 2, "2"},  {"fpsys", 15, "15"}};
  for (const Name& n : names) {
    const RegClass* c = classes.at(n.cls);
    const Register* r = c->byId.at(n.id);
    ASSERT_EQ(r->names.size(), 1u) << n.name;
    EXPECT_STREQ(r->names[0], n.name);
    EXPECT_EQ(c->byName.at(n.name), r);
  }
  EXPECT_EQ(classes.at("psr")->byId.size(), 2u);
  EXPECT_EQ(classes.at("amode")->byId.size(), 4u);
  EXPECT_EQ(classes.at("fpsys")->byId.size(), 16u);
  EXPECT_EQ(classes.at("fpsys")->byName.size(), 16u);
  EXPECT_EQ(classes.at("fpsys")->byName.count("1"), 0u);
  EXPECT_EQ(classes.at("psr")->byName.count("0"), 0u);
}

// Which class a floating-point operand takes follows from the form's precision.
TEST(Tables, SingleAndDoublePrecisionOperands) {
  struct Row {
    const char* form;
    std::vector<std::string> classes;  // of the register elements, in order
  };
  // The conversions mix classes: vcvt32to64 writes a double register (fpr) from a single one
  // (spr), and vcvt64to32 does the reverse.
  const Row rows[] = {{"vadd32", {"spr", "spr", "spr"}},
                      {"vadd64", {"fpr", "fpr", "fpr"}},
                      {"vcvt32to64", {"fpr", "spr"}},
                      {"vcvt64to32", {"spr", "fpr"}},
                      {"vcvt_f64_s32", {"fpr", "spr"}},
                      {"vcvt_s32_f64", {"spr", "fpr"}},
                      {"vldr_a2", {"spr", "gpr"}},
                      {"VMovARMCoreTwoSinglePrec", {"gpr", "gpr", "spr"}},
                      {"VMovTwoARMCoreTwoSinglePrec", {"gpr", "gpr", "fpr"}},
                      {"VMovARMCoreScalar", {"fpr", "gpr"}}};
  for (const Row& r : rows) {
    std::vector<std::string> got;
    for (const AsmTable& e : record(r.form).asmTemplate)
      if (e.kind == AsmTable::RegField) got.push_back(e.regClass->name);
    EXPECT_EQ(got, r.classes) << r.form;
  }
}

// The element of a form's template with the given shift.
const AsmTable& fieldAt(const char* form, AsmTable::Kind kind, uint32_t shift) {
  for (const AsmTable& e : record(form).asmTemplate)
    if (e.kind == kind && e.shift == shift) return e;
  throw std::runtime_error(std::string("no field in ") + form);
}

TEST(Tables, SplitFieldsScatterAndGather) {
  struct Row {
    const char* form;
    AsmTable::Kind kind;
    uint32_t shift;
    uint32_t value;
    uint32_t bits;
  };
  // Worked example: in vadd32 the Vd element at shift 12 sends value >> 1 to bits 12-15 and value
  // & 1 to bit 22. So s1 gives 0x00400000 and s30 gives 15 << 12 = 0xF000. For double registers
  // the high bit goes to D instead: d17 gives D 1 and Vd 1, that is 0x00401000. In bkpt, 0x12
  // splits into 1 << 8 plus 2, that is 0x102.
  const Row rows[] = {
      {"vadd32", AsmTable::RegField, 12, 1, 0x00400000},   // s1: Vd 0, D 1
      {"vadd32", AsmTable::RegField, 12, 30, 0x0000F000},  // s30: Vd 15, D 0
      {"vadd64", AsmTable::RegField, 12, 17, 0x00401000},  // d17: D 1, Vd 1
      {"vadd32", AsmTable::RegField, 7, 1, 0x00000080},    // s1: Vn 0, N 1
      {"vadd64", AsmTable::RegField, 7, 17, 0x00010080},   // d17: N 1, Vn 1
      {"vadd32", AsmTable::RegField, 0, 3, 0x00000021},    // s3: Vm 1, M 1
      {"vadd64", AsmTable::RegField, 0, 31, 0x0000002F},   // d31: M 1, Vm 15
      {"bkpt", AsmTable::ImmField, 0, 0x12, 0x00000102},   // imm12:imm4
      {"bkpt", AsmTable::ImmField, 0, 0xFFFF, 0x000FFF0F},
      {"vmov_imm_a1", AsmTable::ImmField, 0, 0xAB, 0x000A000B},  // imm4h:imm4l
      {"blx_imm_a2", AsmTable::ImmField, 0, 0x1000001, 0x01000001},
  };
  for (const Row& r : rows) {
    const AsmTable& e = fieldAt(r.form, r.kind, r.shift);
    EXPECT_EQ(encodeField(e, r.value), r.bits) << r.form << " " << r.value;
    // Decoding is fed the field's bits with every bit outside the field set, which proves that
    // decodeField masks off its neighbours.
    EXPECT_EQ(decodeField(e, r.bits | ~(e.mask << e.shift)), r.value) << r.form << " " << r.value;
  }
}

TEST(Tables, EveryFieldRoundTrips) {
  // A fixed seed makes the random values the same on every run, so a failure can be reproduced.
  std::mt19937 rng(17);
  for (unsigned i = 0; i < InstDefCount; ++i) {
    const InstDef& d = *instDefAt(i);
    for (const AsmTable& e : d.asmTemplate) {
      if (e.kind == AsmTable::Literal) continue;
      // An unencoded field must encode to nothing and decode to 0 whatever the word holds. It is
      // skipped before the shift by e.shift, which is 32 for these fields.
      if (e.mask == 0) {
        EXPECT_EQ(encodeField(e, 0), 0u);
        EXPECT_EQ(decodeField(e, 0xFFFFFFFF), 0u);
        continue;
      }
      // The value width is the number of mask bits, not their span, because the mask may be
      // scattered. For example, bkpt's 0xFFF0F gives a width of 16.
      unsigned width = __builtin_popcount(e.mask);
      for (int k = 0; k < 64; ++k) {
        // Rows 0 and 1 test the limits 0 and all ones of the width; the remaining rows take random
        // values within the width.
        uint32_t v = k < 2 ? (k ? (uint32_t(1) << width) - 1 : 0) : uint32_t(rng()) & ((uint32_t(1) << width) - 1);
        uint32_t bits = encodeField(e, v);
        ASSERT_EQ(bits & ~(e.mask << e.shift), 0u) << d.name;
        // Random bits outside the field are added before decoding, and the value must still come
        // back unchanged.
        ASSERT_EQ(decodeField(e, bits | (rng() & ~(e.mask << e.shift))), v) << d.name;
      }
    }
  }
}

}  // namespace
