// Signals and the standard streams: the runner's own stdout and stderr, which wait for
// room while no signal has come and a bounded time after one.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>

#include "Runner.h"

namespace oxle::runner {
namespace {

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

// Standard output and standard error as the runner's own streams, in place of stdout and
// stderr: the device model, the log and the report write to them as to any stream. A write
// to a pipe, a socket or a terminal waits for room while no signal has come; after one, each
// stream waits OutputGrace at most in all, counted from its first write after the signal, and
// the report on standard error as long again, counted from its first line (log lines after
// the signal cannot use up its wait), so that a reader that keeps up still gets every byte
// and one that stalls (a pager left open on both streams) does not hold the runner. The
// bytes that find no room then are dropped and the write fails (EINTR): on standard output
// that ends the run at an instruction boundary.
// A regular file never waits for a reader: its writes go straight through, as do those to a
// descriptor open for reading only, which fail.
constexpr int64_t OutputGrace = 500000000;  // nanoseconds

struct Outlet {
  int fd;
  bool waits = false;    // not a regular file, and open for writing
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
  // A descriptor open for reading only never has room (a pipe's read end): its writes fail
  // at once (EBADF), as a closed one's do.
  struct stat st;
  const int flags = ::fcntl(o.fd, F_GETFL);
  o.waits = (flags == -1 || (flags & O_ACCMODE) != O_RDONLY) && (::fstat(o.fd, &st) != 0 || !S_ISREG(st.st_mode));
  FILE* f = fopencookie(&o, "w", cookie_io_functions_t{nullptr, writeOutlet, nullptr, nullptr});
  if (!f) return;
  std::setvbuf(f, nullptr, mode, BUFSIZ);
  std::fflush(*stream);
  *stream = f;
}

}  // namespace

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

void openStreams() {
  // Standard output by lines on a terminal, else by blocks of BUFSIZ bytes; standard error
  // unbuffered.
  replaceStream(&stdout, console, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF);
  replaceStream(&stderr, diagnostics, _IONBF);
}

void reportBegins() { diagnostics.graceEnd = 0; }

int signalTaken() { return interruptedBy.load(); }

const char* signalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
  }
  return "a signal";
}

int outputFailedStatus(int error) { return error == EPIPE ? 128 + SIGPIPE : 1; }

}  // namespace oxle::runner
