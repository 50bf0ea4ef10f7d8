// Loading the plug-in from its file, and the regular-file check that the program loaders
// share.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "oxle-host/Host.h"

namespace oxle::host {
namespace {

bool fail(std::string* err, const std::string& msg) {
  if (err) *err = msg;
  return false;
}

// A bare name is one in the working directory, which dlopen would look for on the library
// path instead.
std::string pluginFile(const std::string& name) { return name.find('/') == std::string::npos ? "./" + name : name; }

// Whether the program headers and every loadable segment of a shared object of this host's
// class lie within the file's size bytes: the dynamic loader maps segments as the headers
// say, and touching a page past the end of the file raises SIGBUS inside it. Anything else
// (not ELF, another class, too short for a header) is left to the loader, which refuses it.
bool loadsWithinFile(int fd, uint64_t fileSize) {
  ElfW(Ehdr) eh;
  const bool ours = ::pread(fd, &eh, sizeof eh, 0) == static_cast<ssize_t>(sizeof eh) &&
                    std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 &&
                    eh.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
                    eh.e_phentsize == sizeof(ElfW(Phdr));
  if (!ours) return true;
  const uint64_t tableSize = uint64_t{eh.e_phnum} * sizeof(ElfW(Phdr));
  if (eh.e_phoff > fileSize || tableSize > fileSize - eh.e_phoff) return false;
  std::vector<ElfW(Phdr)> phdrs(eh.e_phnum);
  if (::pread(fd, phdrs.data(), tableSize, static_cast<off_t>(eh.e_phoff)) != static_cast<ssize_t>(tableSize))
    return false;
  return std::all_of(phdrs.begin(), phdrs.end(), [&](const ElfW(Phdr) & ph) {
    return ph.p_type != PT_LOAD || (ph.p_offset <= fileSize && ph.p_filesz <= fileSize - ph.p_offset);
  });
}

}  // namespace

int openRegularFile(const std::string& path, uint64_t* size, std::string* err) {
  // Non-blocking, so that opening a FIFO does not wait for a writer before it is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    fail(err, "cannot open " + path + ": " + std::strerror(errno));
    return -1;
  }
  struct stat st;
  std::string why;
  if (::fstat(fd, &st) != 0)
    why = "cannot read " + path + ": " + std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    why = path + ": not a regular file";
  if (why.empty()) {
    *size = static_cast<uint64_t>(st.st_size);
    return fd;
  }
  ::close(fd);
  fail(err, why);
  return -1;
}

bool loadPlugin(const std::string& path, std::string* err) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return fail(err, dlerror());
  using InitFunc = oxle_Class* (*)();
  auto init = reinterpret_cast<InitFunc>(dlsym(handle, "oxle_pluginInit"));
  if (!init) return fail(err, path + ": no oxle_pluginInit");
  init();
  return true;
}

bool loadPluginFile(const std::string& name, std::string* err) {
  if (name.empty()) return fail(err, "--plugin: empty file name");
  uint64_t size = 0;
  const int fd = openRegularFile(name, &size, err);
  if (fd < 0) return false;
  const bool whole = loadsWithinFile(fd, size);
  ::close(fd);
  if (!whole) return fail(err, name + ": truncated: its program headers or segments run past its end");
  const std::string file = pluginFile(name);
  std::string why;
  if (loadPlugin(file, &why)) return true;
  return fail(err, why.rfind(file, 0) == 0 ? name + why.substr(file.size()) : name + ": " + why);
}

std::string defaultPlugin() {
  std::error_code ec;
  const auto dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  const auto beside = dir / "liboxle-armv7r.so";
  if (std::filesystem::exists(beside, ec)) return beside.string();
  return (dir / OXLE_PLUGIN_FROM_RUNNER / "liboxle-armv7r.so").lexically_normal().string();
}

}  // namespace oxle::host
