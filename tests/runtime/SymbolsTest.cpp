// The plug-in exports its contract and nothing else: every C name that the contract's headers
// declare for export (ContractNames.inc, from contract.py) resolves in it, and every symbol it
// defines in its dynamic symbol table is one of those or one of six C++ functions.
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

// The global and weak symbols of an ELF64 shared object's dynamic symbol table.
std::vector<DynamicSymbol> dynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string image{std::istreambuf_iterator<char>(in), {}};
  std::vector<DynamicSymbol> symbols;
  if (image.size() < sizeof(Elf64_Ehdr)) return symbols;
  const char* base = image.data();
  Elf64_Ehdr eh;
  std::memcpy(&eh, base, sizeof eh);
  auto section = [&](unsigned i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, base + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
    return sh;
  };
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sh = section(i);
    if (sh.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strtab = section(sh.sh_link);
    for (size_t k = 1; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, base + sh.sh_offset + k * sizeof(Elf64_Sym), sizeof sym);
      if (ELF64_ST_BIND(sym.st_info) == STB_LOCAL) continue;
      symbols.push_back({base + strtab.sh_offset + sym.st_name, sym.st_shndx != SHN_UNDEF,
                         ELF64_ST_BIND(sym.st_info) == STB_WEAK});
    }
  }
  return symbols;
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

// The support library without the optional additions, on which the program tests run the plug-in,
// lacks exactly those.
TEST(SupportLibrary, TheBareOneLacksTheOptionalAdditions) {
  const std::set<std::string> additions = {"oxle_setBusyQuery", "oxle_setPropertyWriteHook",
                                           "oxle_setRegisterWriteHook"};
  auto defined = [&](const char* path) {
    std::set<std::string> names;
    for (const std::string& s : definedDynamicSymbols(path))
      if (additions.count(s)) names.insert(s);
    return names;
  };
  EXPECT_EQ(defined(OXLE_SUPPORT_PATH), additions);
  EXPECT_EQ(defined(OXLE_BARE_SUPPORT_PATH), std::set<std::string>{});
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
