// The runner's command line, its refusals of bad input, and what it prints where.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "host/ElfImage.h"

namespace {

namespace fs = std::filesystem;
using oxle::test::handMadeElf;
using oxle::test::put16;

struct Result {
  int status;
  std::string out;  // standard output
  std::string err;  // standard error
};

// A raw image of target words.
std::vector<uint8_t> words(const std::vector<uint32_t>& list) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : list)
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<uint8_t>(w >> s));
  return bytes;
}

// mov r0, #0xFF000000; orr r0, r0, #0x00F00000: r0 = the device page
constexpr uint32_t DevicePageToR0[] = {0xE3A004FF, 0xE380060F};

// r0 = the device page; mov r1, #'x'; 1: strb r1, [r0]; b 1b
std::vector<uint8_t> consoleLoop() {
  return words({DevicePageToR0[0], DevicePageToR0[1], 0xE3A01078, 0xE5C01000, 0xEAFFFFFD});
}

// What the runner's exit line calls each signal.
struct Signal {
  int number;
  const char* name;
};
constexpr Signal Int{SIGINT, "SIGINT"}, Term{SIGTERM, "SIGTERM"}, Hup{SIGHUP, "SIGHUP"};

// How a runner started with Runner::start ended.
struct Ended {
  int status;       // as waitpid gives it
  std::string err;  // standard error
  long maxRssKiB;
};

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("oxle-runner-" + std::to_string(getpid()));
    fs::create_directories(dir);
    write("z.bin", std::vector<uint8_t>(16, 0));
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  // The runner with args, in an address space of at most limitKiB when that is not 0, in the
  // working directory cwd when that is not empty.
  Result run(const std::string& args, uint64_t limitKiB = 0, const std::string& cwd = "") const {
    std::string errFile = path("stderr");
    // Killed after a minute, should it not end.
    std::string cmd = "timeout -s KILL 60 " + std::string(OXLE_RUNNER_PATH) + " " + args + " 2>" + errFile;
    if (limitKiB) cmd = "ulimit -v " + std::to_string(limitKiB) + " && exec " + cmd;
    if (!cwd.empty()) cmd = "cd " + cwd + " && " + cmd;
    Result r{-1, "", ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(errFile, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
  }

  // The runner with args, its standard output on out and its standard error on err (both
  // closed here; the test's own descriptors are close-on-exec), or in a file when err is
  // -1, started with the signal ignored ignored unless that is 0 and with the signal mask
  // mask when given; finish() waits for it.
  pid_t start(const std::vector<std::string>& args, int out, int ignored = 0, int err = -1,
              const sigset_t* mask = nullptr) const {
    const std::string errFile = path("stderr");
    std::vector<char*> argv{const_cast<char*>(OXLE_RUNNER_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (err < 0) err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      if (ignored) ::signal(ignored, SIG_IGN);
      if (mask) ::sigprocmask(SIG_SETMASK, mask, nullptr);
      ::execv(OXLE_RUNNER_PATH, argv.data());
      ::_exit(127);
    }
    ::close(out);
    if (err >= 0) ::close(err);
    return pid;
  }

  static int devNull() { return ::open("/dev/null", O_WRONLY | O_CLOEXEC); }

  // Waits until the pipe read through fd holds its capacity: a runner writing to it blocks.
  static void untilFull(int fd) {
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    for (int queued = 0; ::ioctl(fd, FIONREAD, &queued) == 0 && queued < capacity;) ::poll(nullptr, 0, 10);
  }

  // Everything until the writers close the pipe read through fd, which is closed then.
  static std::string drain(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
  }

  // A runner that has not ended within limitMs is killed, a failure.
  Ended finish(pid_t pid, int limitMs = 60000) const {
    Ended e{-1, "", 0};
    struct rusage usage = {};
    pid_t ended = 0;
    for (int waited = 0; (ended = ::wait4(pid, &e.status, WNOHANG, &usage)) == 0; waited += 10) {
      if (waited == limitMs) {
        ADD_FAILURE() << "the runner did not end within " << limitMs << " ms";
        ::kill(pid, SIGKILL);
      }
      ::poll(nullptr, 0, 10);
    }
    if (ended != pid) return e;
    e.maxRssKiB = usage.ru_maxrss;
    std::ifstream in(path("stderr"), std::ios::binary);
    e.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return e;
  }

  fs::path dir;
};

TEST_F(Runner, ListsTheHostClasses) {
  Result r = run("--list-classes");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("class RAM\n  interface MemAccessIface : MemAccessIface\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("property cpuIrq type 15 count 1 requires IrqCtrlIface"), std::string::npos) << r.out;
}

TEST_F(Runner, ReportsSetupErrors) {
  // --ram takes one value: the program after it stays the program.
  Result r = run("--quiet --ram 0x20000000:0x1000 /nonexistent/p.elf");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot open /nonexistent/p.elf"), std::string::npos) << r.err;
  r = run("--load /nonexistent/p.bin");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("FILE@ADDR"), std::string::npos) << r.err;
  r = run("--plugin /nonexistent/plugin.so --list-classes");
  EXPECT_EQ(r.status, 2);
}

// --plugin names a regular file: a bare name is one in the working directory, not a library
// that the dynamic loader looks for on its path. A FIFO (which would wait for a writer), a
// file cut short and an empty name are refused at once, in one line naming what was given.
TEST_F(Runner, PluginOptionNamesAFile) {
  fs::copy_file(OXLE_PLUGIN_PATH, dir / "plugin.so");
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  // Copies cut short, as by an interrupted copy: the dynamic loader would map past their end.
  const auto size = fs::file_size(OXLE_PLUGIN_PATH);
  for (auto [name, cut] : {std::pair{"cut-1000.so", uintmax_t{1000}}, std::pair{"cut-64k.so", uintmax_t{65536}},
                           std::pair{"cut-half.so", size / 2}}) {
    fs::copy_file(OXLE_PLUGIN_PATH, dir / name);
    fs::resize_file(dir / name, cut);
  }
  struct Case {
    const char* plugin;  // as the shell reads it
    int status;
    const char* says;  // on standard output, else on standard error
  };
  const Case cases[] = {{"plugin.so", 0, "class ARMv7-R (processor)\n"},
                        {"./plugin.so", 0, "class ARMv7-R (processor)\n"},
                        {"libm.so.6", 2, "oxle-run: cannot open libm.so.6: "},
                        {"fifo", 2, "oxle-run: fifo: not a regular file\n"},
                        {"cut-1000.so", 2, "oxle-run: cut-1000.so: truncated: "},
                        {"cut-64k.so", 2, "oxle-run: cut-64k.so: truncated: "},
                        {"cut-half.so", 2, "oxle-run: cut-half.so: truncated: "},
                        {"''", 2, "oxle-run: --plugin: empty file name\n"}};
  for (const Case& c : cases) {
    Result r = run(std::string("--list-classes --plugin ") + c.plugin, 0, dir.string());
    EXPECT_EQ(r.status, c.status) << c.plugin << "\n" << r.err;
    EXPECT_NE((c.status ? r.err : r.out).find(c.says), std::string::npos) << c.plugin << "\n" << r.out << r.err;
    if (c.status) {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.plugin << "\n" << r.err;
    }
  }
}

// Every refusal is one line on stderr, nothing on stdout, and status 2, before any run.
TEST_F(Runner, RefusesBadFilesImagesAndNumbers) {
  std::vector<uint8_t> object = handMadeElf();
  put16(object, 16, 1);  // ET_REL
  write("object.o", object);
  write("device.elf", handMadeElf(0xFFEFFFF8));        // bss reaches the device page
  write("high.elf", handMadeElf(0x20000000));          // above the RAM
  write("huge.elf", handMadeElf(0x8000, 0xF0000000));  // gigabytes of bss
  write("entry-high.elf", handMadeElf(0x8000, 16, 0x20000000));
  write("entry-device.elf", handMadeElf(0x8000, 16, 0xFFF00000));
  write("entry-misaligned.elf", handMadeElf(0x8000, 16, 0x8002));
  write("empty.bin", {});

  struct Case {
    std::string args;
    const char* says;
  };
  const std::string z = path("z.bin");
  // A bound on every run, so that a case accepted by mistake still ends.
  const std::string bound = " --cycles 1000 --load " + z + "@0x8000";
  const Case cases[] = {
      {dir.string(), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"--load /dev/zero@0x8000", "not a regular file"},
      {path("object.o"), "not an executable"},
      {path("device.elf"), "overlaps the device page"},
      {path("high.elf"), "lies outside RAM"},
      {path("huge.elf"), "lies outside RAM"},
      {path("entry-high.elf"), "entry 0x20000000 lies outside RAM"},
      {path("entry-device.elf"), "entry 0xfff00000 lies on the device page"},
      {path("entry-misaligned.elf"), "entry 0x00008002 is not word-aligned for A32 state"},
      {"--steps 10 --load " + path("empty.bin") + "@0x1000", "empty image"},
      {"--steps 10 --load " + z + "@0x8002", "entry 0x00008002 is not word-aligned"},
      {"--steps 10 --load " + z + "@0xFFF00001", "entry 0xfff00001 lies on the device page"},
      {"--steps -1" + bound, "'-1' is not a decimal or 0x hex number"},
      {"--steps 18446744073709551616" + bound, "does not fit in 64 bits"},
      {"--steps 0x10000000000000000" + bound, "does not fit in 64 bits"},
      {"--steps 010" + bound, "leading zero"},
      {"--steps 1e3" + bound, "not a decimal or 0x hex number"},
      {"--cycles 0x --steps 100 --load " + z + "@0x8000", "--cycles: '0x' is not"},
      {"--irq 9223372036854775808" + bound, "does not fit in 63 bits"},
      {"--ram 0x20000000:0" + bound, "is empty"},
      {"--ram -4096:0x1000" + bound, "not a decimal or 0x hex number"},
      {"--ram 0x100000000:0x1000" + bound, "does not fit in 32 bits"},
      {"--ram 0xFFFFE000:0x3000" + bound, "runs past the 32-bit address space"},
      {"--ram 0xFFEFF000:0x1001" + bound, "overlaps the device page"},
      {"--steps 10 --load " + z + "@0x100000000", "--load: '0x100000000' does not fit in 32 bits"},
      {"--steps 10 --load " + z + "@-4", "--load: '-4' is not"},
      {"--steps 10 --load " + z + "@0100", "leading zero"},
      {"--steps 10 --load " + z + "@0xFFFFFFF8", "runs past the 32-bit address space"},
      {"--bogus" + bound, "--bogus"},
      {"--cycles 1000", "no program: give PROGRAM.elf or --load FILE@ADDR"},
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err.rfind("oxle-run: ", 0), 0u) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
  }
}

// Bit 0 of the entry selects Thumb state, and a raw image lies at its address with bit 0
// clear: three steps of zero words later the PC is 12 (A32) or 6 (Thumb) bytes on.
TEST_F(Runner, EntryPointSelectsTheState) {
  struct Case {
    const char* at;
    const char* pc;
    bool thumb;
  };
  for (const Case& c : {Case{"0x8000", "r15: 0000800c\n", false}, Case{"0x8001", "r15: 00008006\n", true},
                        Case{"0x8003", "r15: 00008008\n", true}}) {
    Result r = run("--steps 3 --load " + path("z.bin") + "@" + c.at);
    EXPECT_EQ(r.status, 0) << c.at << "\n" << r.err;
    EXPECT_NE(r.err.find(c.pc), std::string::npos) << c.at << "\n" << r.err;
    size_t cpsr = r.err.find("cpsr: ");
    ASSERT_NE(cpsr, std::string::npos) << r.err;
    EXPECT_EQ((std::stoul(r.err.substr(cpsr + 6, 8), nullptr, 16) >> 5 & 1) != 0, c.thumb) << c.at;
  }
}

// stdout is the console alone; the report is on stderr, and --quiet drops it.
TEST_F(Runner, ReportGoesToStderrAndQuietDropsIt) {
  const std::string prog = " --steps 5 --load " + path("z.bin") + "@0x8000";
  Result plain = run(prog);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err.rfind("exit: Normal\nsteps: 5\n", 0), 0u) << plain.err;

  Result stats = run("--quiet --stats" + prog);
  EXPECT_EQ(stats.out, "");
  EXPECT_EQ(stats.err.rfind("stats: 5 steps, ", 0), 0u) << stats.err;
  EXPECT_EQ(stats.err.find('\n'), stats.err.size() - 1) << stats.err;

  Result pmsa = run("--pmsa" + prog);  // accepted, changes nothing
  EXPECT_EQ(pmsa.status, plain.status);
  EXPECT_EQ(pmsa.out, plain.out);
  EXPECT_EQ(pmsa.err, plain.err);
}

// A signal stops the board at an instruction boundary: every console byte the program
// wrote reaches standard output, whether a pipe or a file, the exit line names the signal
// and the status is 128 plus its number. The same signal twice at once (timeout(1) sends
// it to the runner, then to its process group) counts once. A signal that the parent ignores
// stays ignored (nohup; SIGINT in a script's background job).
TEST_F(Runner, SignalEndsTheRunCleanly) {
  write("loop.bin", consoleLoop());

  struct Case {
    std::vector<Signal> sent;  // one after each 16 KiB of console bytes; the last stops the run
    bool pipe;                 // else a file
    const Signal* ignored = nullptr;  // when the runner starts
    bool twice = false;               // the last one sent twice at once
  };
  const Case cases[] = {{{Int}, true},
                        {{Term}, true},
                        {{Hup}, true},
                        {{Int}, false},
                        {{Term}, false},
                        {{Hup, Term}, true, &Hup},
                        {{Int, Term}, true, &Int},
                        {{Term, Hup}, false, &Term},
                        {{Term}, true, nullptr, true},
                        {{Int}, false, nullptr, true}};
  for (const Case& c : cases) {
    const Signal stopper = c.sent.back();
    SCOPED_TRACE(std::string(stopper.name) + (c.twice ? " twice" : "") + (c.pipe ? " to a pipe" : " to a file") +
                 (c.ignored ? std::string(", ") + c.ignored->name + " ignored" : ""));
    const std::string outFile = path("out");
    fs::remove(outFile);
    int fds[2] = {-1, -1};
    if (c.pipe) {
      ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    } else {
      fds[1] = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    const pid_t pid = start({"--load", path("loop.bin") + "@0x8000"}, fds[1], c.ignored ? c.ignored->number : 0);
    ASSERT_GE(pid, 0);
    auto send = [&](size_t i) {
      ::kill(pid, c.sent[i].number);
      if (c.twice && i + 1 == c.sent.size()) ::kill(pid, c.sent[i].number);
    };
    // Signal once the program has written a few console blocks, then take everything.
    std::string out;
    size_t sent = 0;
    if (c.pipe) {
      char buf[4096];
      for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0);
        out.append(buf, static_cast<size_t>(n));
        if (sent < c.sent.size() && out.size() >= 16384 * (sent + 1)) send(sent++);
      }
      ::close(fds[0]);
    } else {
      for (; sent < c.sent.size(); ++sent) {
        while (!fs::exists(outFile) || fs::file_size(outFile) < 16384 * (sent + 1)) ::poll(nullptr, 0, 10);
        send(sent);
      }
    }
    const Ended e = finish(pid);
    if (!c.pipe) {
      std::ifstream in(outFile, std::ios::binary);
      out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    ASSERT_TRUE(WIFEXITED(e.status)) << "ended by a signal: " << (WIFSIGNALED(e.status) ? WTERMSIG(e.status) : 0);
    EXPECT_EQ(WEXITSTATUS(e.status), 128 + stopper.number);
    EXPECT_EQ(e.err.rfind("exit: Interrupted (" + std::string(stopper.name) + ")\n", 0), 0u) << e.err;
    EXPECT_GE(out.size(), 16384 * c.sent.size());
    // Three instructions set up, then a store and a branch per byte.
    const size_t at = e.err.find("\nsteps: ");
    ASSERT_NE(at, std::string::npos) << e.err;
    const uint64_t steps = std::stoull(e.err.substr(at + 8));
    EXPECT_EQ(out.size(), (steps - 3 + 1) / 2);
    EXPECT_EQ(out.find_first_not_of('x'), std::string::npos);
  }
}

// A second signal ends the runner at once, even one blocked writing its report to a full
// standard error (after the first signal ended the run blocked on a full standard output):
// a different signal, or the same one again later. The same one again within a moment
// counts once, though the first was taken before it came: the runner reports as after one
// when standard error flows again.
TEST_F(Runner, SecondSignalEndsTheRunnerAtOnce) {
  write("loop.bin", consoleLoop());
  struct Case {
    Signal first, second;
    int pauseMs;  // between the two
    bool killed;  // by the second, else the run ends cleanly
  };
  const Case cases[] = {{Int, Term, 0, true},
                        {Term, Hup, 0, true},
                        {Int, Int, 750, true},  // in the report's wait, 0.5 s to 1 s after the first
                        {Term, Term, 0, false},
                        {Term, Term, 50, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first.name) + ", then " + c.second.name + " " + std::to_string(c.pauseMs) + " ms later");
    int out[2], err[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    // Standard error full before the runner starts, blocking again once full.
    ASSERT_EQ(::fcntl(err[1], F_SETFL, O_NONBLOCK), 0);
    const std::string filler(4096, '.');
    size_t filled = 0;
    for (ssize_t n; (n = ::write(err[1], filler.data(), filler.size())) > 0;) filled += static_cast<size_t>(n);
    ASSERT_EQ(::fcntl(err[1], F_SETFL, 0), 0);
    const pid_t pid = start({"--load", path("loop.bin") + "@0x8000"}, out[1], 0, err[1]);
    ASSERT_GE(pid, 0);
    // Unread, standard output fills and the runner blocks in a write.
    untilFull(out[0]);
    ::kill(pid, c.first.number);
    ::poll(nullptr, 0, c.pauseMs);
    ::kill(pid, c.second.number);
    if (c.killed) {
      const Ended e = finish(pid);
      ASSERT_TRUE(WIFSIGNALED(e.status)) << e.status;
      // Two signals pending together arrive in the order of their numbers.
      EXPECT_TRUE(WTERMSIG(e.status) == c.second.number || WTERMSIG(e.status) == c.first.number) << WTERMSIG(e.status);
    }
    // Standard output is closed unread; standard error is read to its end, the runner's.
    ::close(out[0]);
    const std::string report = drain(err[0]);
    if (!c.killed) {
      const Ended e = finish(pid);
      ASSERT_TRUE(WIFEXITED(e.status)) << e.status;
      EXPECT_EQ(WEXITSTATUS(e.status), 128 + c.first.number);
      ASSERT_GE(report.size(), filled);
      const std::string own = report.substr(filled);
      EXPECT_EQ(own.rfind("exit: Interrupted (" + std::string(c.first.name) + ")\n", 0), 0u) << own;
    }
  }
}

// A signal ends a run blocked writing to a standard output whose reader stalls, though no
// byte more is read: the console bytes that found no room are lost, the exit line and the
// report are on standard error as after any signal.
TEST_F(Runner, SignalEndsARunBlockedOnOutput) {
  write("loop.bin", consoleLoop());
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  struct Case {
    Signal signal;
    bool fifo;  // else a pipe
  };
  for (const Case& c : {Case{Term, false}, Case{Hup, true}}) {
    SCOPED_TRACE(std::string(c.signal.name) + (c.fifo ? " to a FIFO" : " to a pipe"));
    int fds[2] = {-1, -1};
    if (c.fifo) {
      fds[0] = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      fds[1] = ::open(path("fifo").c_str(), O_WRONLY | O_CLOEXEC);
    } else {
      ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    }
    ASSERT_GE(fds[0], 0);
    ASSERT_GE(fds[1], 0);
    const pid_t pid = start({"--load", path("loop.bin") + "@0x8000"}, fds[1]);
    ASSERT_GE(pid, 0);
    untilFull(fds[0]);
    ::kill(pid, c.signal.number);
    // Ended while the output is still full and unread.
    const Ended e = finish(pid, 5000);
    ::fcntl(fds[0], F_SETFL, 0);
    const std::string out = drain(fds[0]);
    ASSERT_TRUE(WIFEXITED(e.status)) << "ended by a signal: " << (WIFSIGNALED(e.status) ? WTERMSIG(e.status) : 0);
    EXPECT_EQ(WEXITSTATUS(e.status), 128 + c.signal.number);
    EXPECT_EQ(e.err.rfind("exit: Interrupted (" + std::string(c.signal.name) + ")\n", 0), 0u) << e.err;
    EXPECT_NE(e.err.find("\ncpsr: "), std::string::npos) << e.err;
    const size_t at = e.err.find("\nsteps: ");
    ASSERT_NE(at, std::string::npos) << e.err;
    EXPECT_LE(out.size(), (std::stoull(e.err.substr(at + 8)) - 3 + 1) / 2);
    EXPECT_EQ(out.find_first_not_of('x'), std::string::npos);
  }
}

// movw and movt: rd = value.
std::vector<uint32_t> load32(uint32_t rd, uint32_t value) {
  auto imm = [&](uint32_t half) { return (half >> 12) << 16 | rd << 12 | (half & 0xFFF); };
  return {0xE3000000 | imm(value & 0xFFFF), 0xE3400000 | imm(value >> 16)};
}

// body, count times over, then status 0: r0 = the device page; mov r1, #'x'; r2 = count;
// 1: body; subs r2, r2, #1; bne 1b; str r2, [r0, #4]; b .
std::vector<uint8_t> repeated(uint32_t body, uint32_t count) {
  std::vector<uint32_t> prog{DevicePageToR0[0], DevicePageToR0[1], 0xE3A01078};
  for (uint32_t w : load32(2, count)) prog.push_back(w);
  for (uint32_t w : {body, 0xE2522001u, 0x1AFFFFFCu, 0xE5802004u, 0xEAFFFFFEu}) prog.push_back(w);
  return words(prog);
}
constexpr uint32_t StoreR1ToConsole = 0xE5C01000;  // strb r1, [r0]

// After a signal the runner waits for a stalled reader a moment at most, for the console
// bytes and for the report alike: with both streams on one full pipe (a pager left open on
// both) the run ends promptly, the report lost with the bytes; a program that ended with its
// last console bytes waiting in the final flush is reported as stopped by the signal. A pipe
// in non-blocking mode holds the runner no longer, nor does the signal mask the runner
// inherits (a parent's, across exec), every signal blocked but the three it stops on.
TEST_F(Runner, SignalEndsARunWhoseReaderStalls) {
  write("loop.bin", consoleLoop());
  sigset_t stopsAlone;
  sigfillset(&stopsAlone);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&stopsAlone, sig);
  struct Case {
    const char* what;
    bool sharedStderr;               // standard error on the same pipe, else a file
    bool ends;                       // the program writes its bytes then ends, else it writes for ever
    bool nonBlocking = false;        // the pipe in non-blocking mode
    const sigset_t* mask = nullptr;  // inherited, else the test's own
  };
  const Case cases[] = {{"both streams on the pipe", true, false},
                        {"ended, in the final flush", false, true},
                        {"both streams on the pipe, in non-blocking mode", true, false, true},
                        {"standard output on the pipe, other signals blocked", false, false, false, &stopsAlone},
                        {"both streams on the pipe, other signals blocked", true, false, false, &stopsAlone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    if (c.nonBlocking) {
      ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    }
    std::string image = "loop.bin";
    if (c.ends) {
      // The pipe's capacity and a little more, then 0 to the exit register: the rest waits in
      // the final flush once the run has ended.
      const uint32_t bytes = static_cast<uint32_t>(::fcntl(fds[0], F_GETPIPE_SZ)) + 100;
      write(image = "ends.bin", repeated(StoreR1ToConsole, bytes));
    }
    const pid_t pid =
        start({"--load", path(image) + "@0x8000"}, fds[1], 0, c.sharedStderr ? ::dup(fds[1]) : -1, c.mask);
    ASSERT_GE(pid, 0);
    untilFull(fds[0]);
    ::poll(nullptr, 0, 100);
    ::kill(pid, SIGTERM);
    // Within the two waits of half a second and a margin, though nobody reads.
    const Ended e = finish(pid, 3000);
    ::close(fds[0]);
    ASSERT_TRUE(WIFEXITED(e.status)) << "ended by a signal: " << (WIFSIGNALED(e.status) ? WTERMSIG(e.status) : 0);
    EXPECT_EQ(WEXITSTATUS(e.status), 128 + SIGTERM);
    if (!c.sharedStderr) {
      EXPECT_EQ(e.err.rfind("exit: Interrupted (SIGTERM)\n", 0), 0u) << e.err;
    }
  }
}

// vmsr fpsid, r0; b .-4: a logged error on every round.
std::vector<uint8_t> logLoop() { return words({0xEEE00A10, 0xEAFFFFFD}); }

// A program that logs on every round, both streams on one pipe: log lines after a signal do
// not use up the report's wait. A reader slower than the log that keeps reading gets the
// whole report; one that stalls holds the runner for the bounded waits alone.
TEST_F(Runner, ReportAfterASignalWaitsOnItsOwn) {
  write("log.bin", logLoop());
  struct Case {
    const char* what;
    bool reads;  // slowly, to the end; else nothing once the pipe is full
  };
  for (const Case& c : {Case{"slow reader", true}, Case{"stalled reader", false}}) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = start({"--load", path("log.bin") + "@0x8000"}, fds[1], 0, ::fcntl(fds[1], F_DUPFD_CLOEXEC, 0));
    ASSERT_GE(pid, 0);
    std::string text;
    if (c.reads) {
      // A page every 5 ms, some 0.8 MB/s: the signal once a full pipe's worth has come.
      char buf[4096];
      bool sent = false;
      for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0);
        text.append(buf, static_cast<size_t>(n));
        if (!sent && text.size() >= 65536) sent = ::kill(pid, SIGTERM) == 0;
        ::poll(nullptr, 0, 5);
      }
    } else {
      // Full once it stops filling, after the first lines (the runner may start slowly): lines
      // leave part of a pipe buffer's page unused.
      for (int queued = -1, now = 0; ::ioctl(fds[0], FIONREAD, &now) == 0 && (now == 0 || now != queued); queued = now)
        ::poll(nullptr, 0, 100);
      ::kill(pid, SIGTERM);
    }
    // The log's wait and the report's, the run to the board's next watch, and a margin.
    const Ended e = finish(pid, 20000);
    ::close(fds[0]);
    ASSERT_TRUE(WIFEXITED(e.status)) << "ended by a signal: " << (WIFSIGNALED(e.status) ? WTERMSIG(e.status) : 0);
    EXPECT_EQ(WEXITSTATUS(e.status), 128 + SIGTERM);
    if (c.reads) {
      const size_t exitLine = text.find("exit: Interrupted (SIGTERM)\n");
      ASSERT_NE(exitLine, std::string::npos) << text.substr(text.size() - std::min<size_t>(text.size(), 400));
      EXPECT_NE(text.find("\ncpsr: ", exitLine), std::string::npos) << text.substr(exitLine);
    }
  }
}

// Signals the runner does not stop on act as they would on any program: SIGALRM and a
// real-time signal from outside end it by their default action, or do nothing where the
// runner was started with them ignored or blocked; a SIGTERM later then stops it as usual,
// its wait for a stalled reader still bounded.
TEST_F(Runner, OtherSignalsActAsTheirDispositionAtStart) {
  write("loop.bin", consoleLoop());
  enum At { Default, Ignored, Blocked };
  struct Case {
    const char* what;
    int signal;
    At at;  // when the runner starts
  };
  const Case cases[] = {{"SIGALRM", SIGALRM, Default},
                        {"SIGALRM, ignored", SIGALRM, Ignored},
                        {"SIGALRM, blocked", SIGALRM, Blocked},
                        {"SIGRTMIN", SIGRTMIN, Default},
                        {"SIGRTMIN, ignored", SIGRTMIN, Ignored},
                        {"SIGRTMIN, blocked", SIGRTMIN, Blocked}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    sigset_t mask;
    ::sigprocmask(SIG_BLOCK, nullptr, &mask);
    sigaddset(&mask, c.signal);
    const pid_t pid = start({"--load", path("loop.bin") + "@0x8000"}, fds[1], c.at == Ignored ? c.signal : 0, -1,
                            c.at == Blocked ? &mask : nullptr);
    ASSERT_GE(pid, 0);
    // Unread, standard output fills and the runner waits in a write.
    untilFull(fds[0]);
    ::kill(pid, c.signal);
    if (c.at != Default) {
      ::poll(nullptr, 0, 100);
      ::kill(pid, SIGTERM);
    }
    const Ended e = finish(pid, 5000);
    ::close(fds[0]);
    if (c.at != Default) {
      ASSERT_TRUE(WIFEXITED(e.status)) << "ended by a signal: " << (WIFSIGNALED(e.status) ? WTERMSIG(e.status) : 0);
      EXPECT_EQ(WEXITSTATUS(e.status), 128 + SIGTERM);
      EXPECT_EQ(e.err.rfind("exit: Interrupted (SIGTERM)\n", 0), 0u) << e.err;
    } else {
      ASSERT_TRUE(WIFSIGNALED(e.status)) << "ended with status " << WEXITSTATUS(e.status) << "\n" << e.err;
      EXPECT_EQ(WTERMSIG(e.status), c.signal);
    }
  }
}

// A standard descriptor closed when the runner starts stays closed to the runner's own
// files: a closed standard output fails as any failed one does, for a run and for the class
// list alike.
TEST_F(Runner, ClosedStandardOutputFails) {
  write("loop.bin", consoleLoop());
  struct Case {
    std::string args;
    int status;
    const char* err;  // what standard error starts with
  };
  const std::string loop = "--load " + path("loop.bin") + "@0x8000";
  const Case cases[] = {{loop + " >&-", 1, "exit: Output failed (Bad file descriptor)\n"},
                        {loop + " <&- >&-", 1, "exit: Output failed (Bad file descriptor)\n"},
                        {"--list-classes >&-", 1, "oxle-run: standard output: Bad file descriptor\n"},
                        {"--list-classes <&- >&-", 1, "oxle-run: standard output: Bad file descriptor\n"}};
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.args << "\n" << r.err;
  }
}

// An output open for reading only (`2<&0`, `>&0` with standard input a pipe's read end
// whose writer lives on) fails as a failed write does, at once: no wait for room there.
TEST_F(Runner, OutputOpenForReadingOnlyFailsAtOnce) {
  write("log.bin", logLoop());
  write("loop.bin", consoleLoop());
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool stdoutReadOnly;  // else standard error
    int status;
    const char* err;  // what standard error starts with, when it is a file
  };
  const Case cases[] = {
      {"standard error", {"--steps", "1000", "--load", path("log.bin") + "@0x8000"}, false, 0, nullptr},
      {"standard output", {"--load", path("loop.bin") + "@0x8000"}, true, 1, "exit: Output failed (Bad file descriptor)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const int readOnly = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 0);
    const pid_t pid = c.stdoutReadOnly ? start(c.args, readOnly) : start(c.args, devNull(), 0, readOnly);
    ASSERT_GE(pid, 0);
    const Ended e = finish(pid, 10000);
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_TRUE(WIFEXITED(e.status)) << "ended by a signal: " << (WIFSIGNALED(e.status) ? WTERMSIG(e.status) : 0);
    EXPECT_EQ(WEXITSTATUS(e.status), c.status);
    if (c.err) {
      EXPECT_EQ(e.err.rfind(c.err, 0), 0u) << e.err;
    }
  }
}

// A standard output that fails ends the run at an instruction boundary, with the exit line
// and the report: a pipe whose reader closed it (status 141, as for SIGPIPE), a full device.
TEST_F(Runner, FailedStandardOutputEndsTheRun) {
  write("loop.bin", consoleLoop());
  struct Case {
    const char* out;  // a pipe read for 10 bytes, else a file to open
    int status;
    const char* exitLine;
  };
  const Case cases[] = {{nullptr, 141, "exit: Output failed (Broken pipe)\n"},
                        {"/dev/full", 1, "exit: Output failed (No space left on device)\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out ? c.out : "pipe");
    int fds[2] = {-1, -1};
    if (c.out) {
      fds[1] = ::open(c.out, O_WRONLY | O_CLOEXEC);
    } else {
      ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    }
    ASSERT_GE(fds[1], 0);
    const pid_t pid = start({"--load", path("loop.bin") + "@0x8000"}, fds[1]);
    ASSERT_GE(pid, 0);
    if (!c.out) {
      char ten[10];
      for (size_t got = 0; got < sizeof ten;) {
        const ssize_t n = ::read(fds[0], ten + got, sizeof ten - got);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
      }
      ::close(fds[0]);
    }
    const Ended e = finish(pid);
    ASSERT_TRUE(WIFEXITED(e.status)) << "ended by a signal: " << (WIFSIGNALED(e.status) ? WTERMSIG(e.status) : 0);
    EXPECT_EQ(WEXITSTATUS(e.status), c.status);
    EXPECT_EQ(e.err.rfind(c.exitLine, 0), 0u) << e.err;
    EXPECT_NE(e.err.find("\ncpsr: "), std::string::npos) << e.err;
  }
}

// A standard output or error in non-blocking mode (a flag of the open pipe, which every
// process sharing it sees: a parent or a sibling may have set it) waits for room as a
// blocking one does: a reader that comes late gets every console byte, every log line and
// the report.
TEST_F(Runner, NonBlockingOutputWaitsForRoom) {
  constexpr uint32_t Bytes = 1 << 20, Lines = 20000;
  write("print.bin", repeated(StoreR1ToConsole, Bytes));
  write("log.bin", repeated(0xEEE00A10, Lines));  // vmsr fpsid, r0: a logged error
  const std::string logLine = "error: cpu: vmsr: fpsid is read only\n";
  struct Case {
    const char* what;
    const char* image;
    bool onStderr;  // the pipe, else standard output
  };
  const Case cases[] = {{"standard output", "print.bin", false}, {"standard error", "log.bin", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    const std::vector<std::string> args{"--load", path(c.image) + "@0x8000"};
    const pid_t pid = c.onStderr ? start(args, devNull(), 0, fds[1]) : start(args, fds[1]);
    ASSERT_GE(pid, 0);
    // The reader comes a second late, long after the pipe filled.
    ::poll(nullptr, 0, 1000);
    const std::string text = drain(fds[0]);
    const Ended e = finish(pid);
    ASSERT_TRUE(WIFEXITED(e.status)) << "ended by a signal: " << (WIFSIGNALED(e.status) ? WTERMSIG(e.status) : 0);
    EXPECT_EQ(WEXITSTATUS(e.status), 0) << e.err;
    const std::string& report = c.onStderr ? text : e.err;
    const size_t exitLine = report.find("exit: Break\n");
    ASSERT_NE(exitLine, std::string::npos) << report.substr(report.size() - std::min<size_t>(report.size(), 400));
    EXPECT_NE(report.find("\ncpsr: ", exitLine), std::string::npos) << report.substr(exitLine);
    if (c.onStderr) {
      size_t lines = 0;
      for (size_t at = 0; (at = text.find(logLine, at)) != std::string::npos; at += logLine.size()) ++lines;
      EXPECT_EQ(lines, Lines);
      EXPECT_EQ(exitLine, Lines * logLine.size());
    } else {
      EXPECT_EQ(text.size(), Bytes);
      EXPECT_EQ(text.find_first_not_of('x'), std::string::npos);
    }
  }
}

// A signal while a large image loads stops the loading at once: nothing runs.
TEST_F(Runner, SignalStopsTheLoading) {
  write("big.bin", {});
  fs::resize_file(path("big.bin"), 0x40000000);  // sparse: zeros that take no disk
  const long startKiB = finish(start({"--steps", "1", "--load", path("z.bin") + "@0x8000"}, devNull())).maxRssKiB;
  const pid_t pid = start({"--ram", "0x10000000:0x40000000", "--load", path("big.bin") + "@0x10000000"},
                          devNull());
  ASSERT_GE(pid, 0);
  // Once RAM pages fill, the loading is under way.
  const std::string statm = "/proc/" + std::to_string(pid) + "/statm";
  for (long pages = 0; pages * 4 < startKiB + 32 * 1024;) {
    std::ifstream in(statm);
    long size = 0;
    if (!(in >> size >> pages)) break;
    ::poll(nullptr, 0, 1);
  }
  ::kill(pid, SIGINT);
  const Ended e = finish(pid);
  ASSERT_TRUE(WIFEXITED(e.status)) << e.status;
  EXPECT_EQ(WEXITSTATUS(e.status), 128 + SIGINT);
  EXPECT_EQ(e.err, "oxle-run: interrupted (SIGINT) before the run\n");
  EXPECT_LT(e.maxRssKiB, 512 * 1024) << "the whole image loaded";
}

// A 16-bit WFI idles until an interrupt comes; with none to come the run ends at once,
// though a limit lies far ahead (the limits bound a run that idles on by mistake). A raise
// at or past the time ceiling (cycle 2^63 - 2^42 - 1) never comes; a line asserted but masked
// does not wake the processor, yet it is one to come. Vectors: reset to the start, IRQ and
// FIQ to a handler that writes 42 to the exit register; the start sets CPSR's mode and
// masks and runs wfi; b . in Thumb.
TEST_F(Runner, IdleWithNoInterruptToComeEndsTheRun) {
  auto program = [](uint32_t msrCpsrC) {
    return words({0xEA00000B, 0, 0, 0, 0, 0, 0xEA000000, 0xEAFFFFFF,  // vectors
                  0xE3A004FF, 0xE380060F, 0xE3A0102A, 0xE5801004,       // handler
                  0xEAFFFFFE,                                           // b .
                  msrCpsrC, 0xE28F0001, 0xE12FFF10,  // msr cpsr_c, #...; add r0, pc, #1; bx r0
                  0xBF30E7FE});                      // wfi; b .
  };
  write("wfi.bin", program(0xE321F013));         // Supervisor, IRQ and FIQ unmasked
  write("wfi-irq-masked.bin", program(0xE321F093));  // IRQ masked
  struct Case {
    const char* image;
    const char* args;
    int status;
    const char* exitLine;
  };
  const Case cases[] = {
      {"wfi.bin", "--steps 100000", 1, "exit: Idle (no interrupt to come)\n"},
      {"wfi.bin", "--cycles 5000", 1, "exit: Idle (no interrupt to come)\n"},
      {"wfi.bin", "--irq 1000", 42, "exit: Break\n"},
      {"wfi.bin", "--steps 100000 --fiq 300000000", 42, "exit: Break\n"},  // past the board's first watches
      {"wfi.bin", "--irq 9223372036854775807", 1, "exit: Idle (no interrupt to come)\n"},
      {"wfi.bin", "--fiq 9223367638808264703", 1, "exit: Idle (no interrupt to come)\n"},  // the ceiling
      {"wfi-irq-masked.bin", "--cycles 5000 --irq 1000", 0, "exit: Normal\n"},
      {"wfi-irq-masked.bin", "--steps 100000 --irq 1000", 0, "exit: Normal\n"},
      {"wfi-irq-masked.bin", "--cycles 5000 --irq 1000 --fiq 9223372036854775807", 0, "exit: Normal\n"},
      {"wfi-irq-masked.bin", "--irq 1000 --fiq 3000", 42, "exit: Break\n"},
  };
  for (const Case& c : cases) {
    Result r = run(std::string(c.args) + " --load " + path(c.image) + "@0");
    EXPECT_EQ(r.status, c.status) << c.image << " " << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.rfind(c.exitLine, 0), 0u) << c.image << " " << c.args << "\n" << r.err;
  }
}

// What the runner keeps in host memory follows the RAM pages written: console bytes take
// none, nor do RAM pages read but never written; an image takes its own size.
TEST_F(Runner, MemoryFollowsThePagesWritten) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory hides the runner's";
#endif
  // r0 = the device page; mov r3, #0; str r3, [r0, #4]
  write("exit.bin", words({DevicePageToR0[0], DevicePageToR0[1], 0xE3A03000, 0xE5803004}));
  // r0 = the device page; mov r2, #0x01000000; mov r1, #'x'; 1: strb r1, [r0]; subs r2, r2, #1;
  // bne 1b; str r2, [r0, #4]
  write("console.bin", words({DevicePageToR0[0], DevicePageToR0[1], 0xE3A02401, 0xE3A01078, 0xE5C01000, 0xE2522001,
                              0x1AFFFFFC, 0xE5802004}));
  // mov r0, #0x01000000; add r1, r0, #0x02000000; 1: ldr r2, [r0], #4; cmp r0, r1; bne 1b;
  // r0 = the device page; str r2, [r0, #4] (r2 = 0, as read)
  write("read.bin", words({0xE3A00401, 0xE2801402, 0xE4902004, 0xE1500001, 0x1AFFFFFC, DevicePageToR0[0],
                           DevicePageToR0[1], 0xE5802004}));
  write("image.bin", {});
  fs::resize_file(path("image.bin"), 0x2000000);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    long allowedKiB;  // above a run that touches one page
  };
  const Case cases[] = {
      {"16 MiB of console bytes", {"--load", path("console.bin") + "@0"}, 8 * 1024},
      {"32 MiB of RAM read, never written", {"--load", path("read.bin") + "@0"}, 8 * 1024},
      {"a 32 MiB image", {"--load", path("exit.bin") + "@0", "--load", path("image.bin") + "@0x01000000"},
       (32 + 8) * 1024},
  };
  const long baseKiB = finish(start({"--load", path("exit.bin") + "@0"}, devNull())).maxRssKiB;
  for (const Case& c : cases) {
    const Ended e = finish(start(c.args, devNull()));
    ASSERT_TRUE(WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0) << c.what << "\n" << e.err;
    EXPECT_LT(e.maxRssKiB, baseKiB + c.allowedKiB) << c.what << ": " << e.maxRssKiB << " KiB, against " << baseKiB;
  }
}

// A program reads a page it never wrote (zeros), writes it, and reads it again, word and
// byte: the reads after the write see it. The exit status sums what it read: 42.
TEST_F(Runner, FirstWriteToAPageReadBeforeIsSeen) {
  write("first.bin", words({0xE3A00601, 0xE5902000, 0xE5D04003,  // mov r0, #0x100000; ldr r2, [r0]; ldrb r4, [r0, #3]
                            0xE3A01028, 0xE5801000,              // mov r1, #40; str r1, [r0]
                            0xE5903000, 0xE5D05003,              // ldr r3, [r0]; ldrb r5, [r0, #3]
                            0xE0833002, 0xE0833004, 0xE2455026,  // r3 += r2 + r4; r5 -= 38
                            0xE0833005, DevicePageToR0[0], DevicePageToR0[1],
                            0xE5803004}));  // r3 += r5; str r3 to the exit register
  Result r = run("--load " + path("first.bin") + "@0");
  EXPECT_EQ(r.status, 42) << r.err;
}

// The host running out of memory for RAM pages is one line, whether while loading (status 2)
// or during the run (status 70, fatal), in an address space too small for the RAM.
TEST_F(Runner, HostMemoryForRamRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#endif
  // mov r0, #0x10000000; 1: str r0, [r0]; add r0, r0, #4096; b 1b
  write("touch.bin", words({0xE3A00201, 0xE5800000, 0xE2800A01, 0xEAFFFFFC}));
  write("big.bin", {});
  fs::resize_file(path("big.bin"), 0x20000000);  // sparse: zeros that take no disk
  struct Case {
    std::string args;
    int status;
    std::string starts;
  };
  const Case cases[] = {
      {"--ram 0x10000000:0x40000000 --load " + path("touch.bin") + "@0x8000", 70,
       "fatal: ram: cannot allocate host memory for RAM at 0x1"},
      {"--ram 0x10000000:0x20000000 --load " + path("big.bin") + "@0x10000000", 2,
       "oxle-run: " + path("big.bin") + ": cannot allocate host memory for RAM at 0x1"},
  };
  for (const Case& c : cases) {
    Result r = run(c.args, 256 * 1024);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err.rfind(c.starts, 0), 0u) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.args << "\n" << r.err;
  }
}

}  // namespace
