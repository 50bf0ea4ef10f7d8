// Loads a shared library with dlopen(RTLD_LAZY | RTLD_LOCAL) in a process that links no
// framework, and says on standard error what dlerror said: status 1 when the load failed,
// 0 (and "loaded") when it did not.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: oxle-load-alone LIBRARY\n");
    return 2;
  }
  if (!dlopen(argv[1], RTLD_LAZY | RTLD_LOCAL)) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  std::fprintf(stderr, "loaded\n");
  return 0;
}
