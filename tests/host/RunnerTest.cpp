// The runner's command line, before any program runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Result {
  int status;
  std::string out;
};

Result run(const std::string& args) {
  std::string cmd = std::string(OXLE_RUNNER_PATH) + " " + args + " 2>&1";
  Result r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(Runner, ListsTheHostClasses) {
  Result r = run("--list-classes");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("class RAM\n  interface MemAccessIface : MemAccessIface\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("property cpuIrq type 15 count 1 requires IrqCtrlIface"), std::string::npos) << r.out;
}

TEST(Runner, ReportsSetupErrors) {
  // --ram takes one value: the program after it stays the program.
  Result r = run("--quiet --ram 0x20000000:0x1000 /nonexistent/p.elf");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("cannot open /nonexistent/p.elf"), std::string::npos) << r.out;
  r = run("--load /nonexistent/p.bin");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("FILE@ADDR"), std::string::npos) << r.out;
  r = run("--plugin /nonexistent/plugin.so --list-classes");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
