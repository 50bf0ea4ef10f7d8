// The plug-in exports its contract and nothing else: every C name that the contract's headers
// declare for export (ContractNames.inc, from contract.py) resolves in it, and every symbol it
// defines in its dynamic symbol table is one of those or one of six C++ functions. It needs of
// the framework its documented functions only, and links no library of the framework: every
// other symbol it leaves undefined comes from the system libraries it names as needed.
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ARMv7-R/isa/Catalogue.h"

namespace {

const char* const ContractNames[] = {
#include "ContractNames.inc"
};

// The C++ functions of the contract, by qualified name.
const std::set<std::string> CppContract = {
    "oxle::arm::assemble",    "oxle::arm::assembleThumb",    "oxle::arm::asmLookup",
    "oxle::arm::disassemble", "oxle::arm::disassembleThumb", "oxle::arm::pmsa::registerClass",
};

struct DynamicSymbol {
  std::string name;
  bool defined;
  bool weak;
};

// The sections of an ELF64 file, read whole.
class ElfImage {
 public:
  explicit ElfImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    image_.assign(std::istreambuf_iterator<char>(in), {});
    if (image_.size() >= sizeof(Elf64_Ehdr)) std::memcpy(&eh_, image_.data(), sizeof eh_);
  }
  unsigned sections() const { return image_.size() < sizeof(Elf64_Ehdr) ? 0 : eh_.e_shnum; }
  Elf64_Shdr section(unsigned i) const {
    Elf64_Shdr sh;
    std::memcpy(&sh, image_.data() + eh_.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
    return sh;
  }
  // Entry k of a section of records of type T.
  template <typename T>
  T entry(const Elf64_Shdr& sh, size_t k) const {
    T t;
    std::memcpy(&t, image_.data() + sh.sh_offset + k * sizeof(T), sizeof t);
    return t;
  }
  // The string at offset in the string table that section sh links.
  const char* linkedString(const Elf64_Shdr& sh, size_t offset) const {
    return image_.data() + section(sh.sh_link).sh_offset + offset;
  }

 private:
  std::string image_;
  Elf64_Ehdr eh_{};
};

// The global and weak symbols of an ELF64 shared object's dynamic symbol table.
std::vector<DynamicSymbol> dynamicSymbols(const std::string& path) {
  const ElfImage elf(path);
  std::vector<DynamicSymbol> symbols;
  for (unsigned i = 0; i < elf.sections(); ++i) {
    const Elf64_Shdr sh = elf.section(i);
    if (sh.sh_type != SHT_DYNSYM) continue;
    for (size_t k = 1; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
      const auto sym = elf.entry<Elf64_Sym>(sh, k);
      if (ELF64_ST_BIND(sym.st_info) == STB_LOCAL) continue;
      symbols.push_back({elf.linkedString(sh, sym.st_name), sym.st_shndx != SHN_UNDEF,
                         ELF64_ST_BIND(sym.st_info) == STB_WEAK});
    }
  }
  return symbols;
}

// What an ELF64 shared object's dynamic section says of its loading.
struct DynamicSection {
  std::vector<std::string> needed;
  std::string soname;
  std::vector<std::string> searchPaths;  // DT_RUNPATH and DT_RPATH
};

DynamicSection dynamicSection(const std::string& path) {
  const ElfImage elf(path);
  DynamicSection d;
  for (unsigned i = 0; i < elf.sections(); ++i) {
    const Elf64_Shdr sh = elf.section(i);
    if (sh.sh_type != SHT_DYNAMIC) continue;
    for (size_t k = 0; k < sh.sh_size / sizeof(Elf64_Dyn); ++k) {
      const auto dyn = elf.entry<Elf64_Dyn>(sh, k);
      if (dyn.d_tag == DT_NEEDED) d.needed.push_back(elf.linkedString(sh, dyn.d_un.d_val));
      if (dyn.d_tag == DT_SONAME) d.soname = elf.linkedString(sh, dyn.d_un.d_val);
      if (dyn.d_tag == DT_RUNPATH || dyn.d_tag == DT_RPATH) d.searchPaths.push_back(elf.linkedString(sh, dyn.d_un.d_val));
    }
  }
  return d;
}

// The names of the symbols that an ELF64 shared object defines in its dynamic symbol table.
std::vector<std::string> definedDynamicSymbols(const std::string& path) {
  std::vector<std::string> names;
  for (const DynamicSymbol& s : dynamicSymbols(path))
    if (s.defined) names.push_back(s.name);
  return names;
}

// A C++ function's qualified name without its parameters and ABI tags; "" for a C name.
std::string qualifiedName(const std::string& symbol) {
  int status = 0;
  char* text = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
  if (status != 0) return "";
  std::string name = text;
  std::free(text);
  name = name.substr(0, name.find('('));
  for (size_t tag; (tag = name.find("[abi:")) != std::string::npos;) name.erase(tag, name.find(']', tag) + 1 - tag);
  return name;
}

class PluginSymbols : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { exported = new std::vector<std::string>(definedDynamicSymbols(OXLE_PLUGIN_PATH)); }
  static void TearDownTestSuite() { delete exported; }
  static std::vector<std::string>* exported;
};
std::vector<std::string>* PluginSymbols::exported = nullptr;

TEST_F(PluginSymbols, EveryNameOfTheContractResolves) {
  void* plugin = dlopen(OXLE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << dlerror();
  for (const char* name : ContractNames) EXPECT_NE(dlsym(plugin, name), nullptr) << name;
  std::set<std::string> cpp;
  for (const std::string& s : *exported) cpp.insert(qualifiedName(s));
  for (const std::string& name : CppContract) EXPECT_EQ(cpp.count(name), 1u) << name;
  dlclose(plugin);
}

// AddressSanitizer gives every instrumented global a symbol of its own.
bool sanitizerSymbol(const std::string& s) {
#if defined(__SANITIZE_ADDRESS__)
  return s.rfind("__odr_asan.", 0) == 0;
#else
  (void)s;
  return false;
#endif
}

TEST_F(PluginSymbols, NothingElseIsExported) {
  ASSERT_FALSE(exported->empty());
  const std::set<std::string> contract(std::begin(ContractNames), std::end(ContractNames));
  std::string extra;
  for (const std::string& s : *exported) {
    const std::string q = qualifiedName(s);
    if (!contract.count(s) && !CppContract.count(q) && !sanitizerSymbol(s)) extra += "\n  " + (q.empty() ? s : q);
  }
  EXPECT_EQ(extra, "") << "exported outside the contract:";
}

// What the plug-in may need of the framework's support library: its documented functions and
// error stream. Anything else it calls must be weak, so that it loads where that is absent.
const std::set<std::string> FrameworkImports = {
    // Class registration.
    "oxle_registerClass", "oxle_qualifyAsCpu", "oxle_setVTable", "oxle_addInterface", "oxle_addProperty",
    "oxle_addRegisterBank", "oxle_addRegister", "oxle_addField", "oxle_requireInterface", "oxle_addPort",
    // Logging.
    "oxle_logFatal", "oxle_logError", "oxle_logTargetError", "oxle_logWarning", "oxle_logInfo", "oxle_logDebugFunc",
    // Error stream.
    "oxle::errs", "oxle::OutStream::operator<<",
    // Events and time.
    "oxle_allocateEventQueue", "oxle_disposeEventQueue", "oxle_eventPublish", "oxle_eventIsScheduled",
    "oxle_eventPtrNS", "oxle_eventDeschedule", "oxle_eventPostAbsoluteInQueueInternal",
    "oxle_eventStackPostInternal", "oxle_eventGetFirstTime", "oxle_eventTrigger", "oxle_postCallbackInQueue",
    "oxle_removeCallbackInQueue", "oxle_nanosToCycles", "oxle_secsToCycles", "oxle_cyclesToNanos",
    "oxle_cyclesToSecs",
    // Notifications and processor queries.
    "oxle_publishNotification", "oxle_notify", "oxle_cpuGetPc", "oxle_disassemble"};

TEST_F(PluginSymbols, NeedsOfTheFrameworkOnlyItsDocumentedFunctions) {
  std::string extra;
  int imports = 0;
  for (const DynamicSymbol& s : dynamicSymbols(OXLE_PLUGIN_PATH)) {
    if (s.defined || s.weak) continue;
    const std::string q = qualifiedName(s.name);
    const std::string name = q.empty() ? s.name : q;
    if (name.rfind("oxle_", 0) != 0 && name.rfind("oxle::", 0) != 0) continue;
    ++imports;
    if (!FrameworkImports.count(name)) extra += "\n  " + name;
  }
  EXPECT_GT(imports, 0);
  EXPECT_EQ(extra, "") << "needed of the framework outside its documented functions:";
}

// The stand-in's optional additions (oxle-c/Support/Additions.h), which the plug-in references
// weakly.
const std::set<std::string> OptionalAdditions = {"oxle_setBusyQuery", "oxle_setPropertyWriteHook",
                                                 "oxle_setRegisterWriteHook"};

// Weak references of the C runtime's start-up code to what a process may lack.
const std::set<std::string> RuntimeHooks = {"__gmon_start__", "_ITM_registerTMCloneTable",
                                            "_ITM_deregisterTMCloneTable"};

// The plug-in binds to whichever support library the process that loads it has loaded: it names
// none as needed, and carries no search path that would find ours.
TEST_F(PluginSymbols, NeedsNoLibraryOfTheFramework) {
  const DynamicSection plugin = dynamicSection(OXLE_PLUGIN_PATH);
  const std::string support = dynamicSection(OXLE_SUPPORT_PATH).soname;
  ASSERT_FALSE(support.empty());
  EXPECT_FALSE(plugin.needed.empty());
  for (const std::string& n : plugin.needed) EXPECT_NE(n, support);
  EXPECT_EQ(plugin.searchPaths, std::vector<std::string>{});
}

// What --no-undefined checked when the plug-in linked the support library: each symbol it leaves
// undefined is a documented framework function, an optional addition, or defined by a library it
// needs (which must not define the framework's); a weak one may also be a start-up hook.
TEST_F(PluginSymbols, EveryUndefinedSymbolHasAProvider) {
  std::vector<void*> needed;
  for (const std::string& n : dynamicSection(OXLE_PLUGIN_PATH).needed) {
    void* lib = dlopen(n.c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    needed.push_back(lib);
  }
  std::string orphans, shadowed;
  for (const DynamicSymbol& s : dynamicSymbols(OXLE_PLUGIN_PATH)) {
    if (s.defined) continue;
    const std::string q = qualifiedName(s.name);
    const std::string name = q.empty() ? s.name : q;
    bool fromNeeded = false;
    for (void* lib : needed) fromNeeded = fromNeeded || dlsym(lib, s.name.c_str());
    const bool framework = FrameworkImports.count(name) || OptionalAdditions.count(name);
    if (framework && fromNeeded) shadowed += "\n  " + name;
    if (!framework && !fromNeeded && !(s.weak && RuntimeHooks.count(s.name))) orphans += "\n  " + name;
  }
  for (void* lib : needed) dlclose(lib);
  EXPECT_EQ(orphans, "") << "undefined, and neither the framework's nor a needed library's:";
  EXPECT_EQ(shadowed, "") << "the framework's, yet defined by a needed library:";
}

// The support library defines the optional additions as ordinary (strong) symbols, though its
// users see them declared weak; the one without them, on which the program tests run the
// plug-in, lacks exactly those.
TEST(SupportLibrary, TheBareOneLacksTheOptionalAdditions) {
  auto defined = [](const char* path, bool weak) {
    std::set<std::string> names;
    for (const DynamicSymbol& s : dynamicSymbols(path))
      if (s.defined && s.weak == weak && OptionalAdditions.count(s.name)) names.insert(s.name);
    return names;
  };
  EXPECT_EQ(defined(OXLE_SUPPORT_PATH, false), OptionalAdditions);
  EXPECT_EQ(defined(OXLE_SUPPORT_PATH, true), std::set<std::string>{});
  for (bool weak : {false, true}) EXPECT_EQ(defined(OXLE_BARE_SUPPORT_PATH, weak), std::set<std::string>{});
}

// The headers' list against the catalogue and the names that every plug-in must carry, so that a
// region the scan missed cannot shrink the contract unnoticed.
TEST(ContractNames, HoldEveryExtractorAndTheEntryPoints) {
  namespace cat = oxle::arm::isa::catalogue;
  const std::set<std::string> contract(std::begin(ContractNames), std::end(ContractNames));
  // The operand-field extractors of the contract are the catalogue's, no more, no fewer.
  std::set<std::string> catalogued, declared;
  for (const cat::Form& f : cat::kForms)
    for (int i = 0; i < f.nfields; ++i) {
      const cat::Field& fld = f.fields[i];
      if (fld.getU || fld.getS)
        catalogued.insert(std::string("emu__getField_") + f.name + "_" + fld.name + (fld.isSigned ? "_s" : "_u"));
    }
  for (const std::string& n : contract)
    if (n.rfind("emu__getField_", 0) == 0 && n != "emu__getField_u" && n != "emu__getField_s") declared.insert(n);
  EXPECT_FALSE(catalogued.empty());
  EXPECT_EQ(catalogued, declared);
  for (const char* name : {"oxle_pluginInit", "emu__emulate", "emu__decodeInstr_a32Isa", "emu__decodeInstr_thumbIsa",
                           "emu__fetchInst_a32Isa", "emu__fetchInst_thumbIsa", "emu.trap.data_abort",
                           "emu.trap.virtual_irq", "primaryDecoderMask", "isaVersion", "pageSize",
                           "defaultInstrTiming", "trapPenalty", "branchTakenCost", "branchNotTakenCost",
                           "emu__memory_read", "emu__arm_setCpsr", "emu__getField_u", "oxle_clz32", "cpu_irq"})
    EXPECT_EQ(contract.count(name), 1u) << name;
}

}  // namespace
