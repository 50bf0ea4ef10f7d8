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
// in lock-free atomics, and starts the tick; the board's watch, an event of the run on the
// processor's own thread, finds the record and ends the run at that instruction boundary
// through the processor's forceEarlyExit, and the report and the console bytes follow as
// after any run. The same signal again within RepeatWindow counts once (timeout(1) sends its
// signal to the runner and then to the runner's process group); any other second signal, or
// the same one later, ends the runner at once. The handlers are installed without
// SA_RESTART: a write waiting for room when a signal comes returns (EINTR).
constexpr int64_t RepeatWindow = 200000000;  // nanoseconds
std::atomic<int> interruptedBy{0};
std::atomic<int64_t> interruptedAt{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free);

// After a signal, the tick every TickPeriod: a write waiting for room returns (EINTR) at the
// next tick, one that began just after the signal among them, so that the outlet can keep
// to its wait. The tick is a real-time signal of the runner's own, sent by its timer and
// unblocked whatever mask the runner inherited; SIGALRM is left as the runner found it. The
// same signal from another sender acts as it would without the runner's handler: its
// default action, or nothing where it was ignored or blocked when the runner started.
constexpr long TickPeriod = 10000000;  // nanoseconds
timer_t tick;
bool tickIgnored = false;  // the tick's signal was ignored or blocked when the runner started
bool ticking = false;      // the timer exists

int64_t monotonicNanos() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// From a handler: the signal's default action, taken once the handler returns and unblocks
// the signal.
void takeDefaultAction(int sig) {
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

extern "C" void onTick(int sig, siginfo_t* info, void*) {
  if ((info->si_code == SI_TIMER && info->si_value.sival_ptr == &tick) || tickIgnored) return;
  const int savedErrno = errno;
  takeDefaultAction(sig);
  errno = savedErrno;
}

extern "C" void onSignal(int sig) {
  const int savedErrno = errno;
  const int64_t now = monotonicNanos();
  const int first = interruptedBy.load();
  if (!first) {
    interruptedAt = now;
    interruptedBy = sig;
    if (ticking) {
      const struct itimerspec period = {{0, TickPeriod}, {0, TickPeriod}};
      timer_settime(tick, 0, &period, nullptr);  // async-signal-safe
    }
    errno = savedErrno;
    return;
  }
  if (sig == first && now - interruptedAt.load() < RepeatWindow) return;
  takeDefaultAction(sig);
}

// Standard output and standard error as the runner's own streams, in place of stdout and
// stderr: the device model, the log and the report write to them as to any stream. A write
// to a pipe, a socket or a terminal waits for room while no signal has come, in
// non-blocking mode too (a flag of the open file, which the processes sharing it may have
// set: left as found); after one, each stream waits OutputGrace at most in all, and the
// report on standard error as long again, counted from its first line (log lines after the
// signal cannot use up its wait), so that a reader that keeps up still gets every byte and
// one that stalls (a pager left open on both streams) does not hold the runner. The bytes
// that find no room then are dropped and the write fails (EINTR): on standard output that
// ends the run at an instruction boundary.
// A regular file never waits for a reader: its writes go straight through, as do those to a
// descriptor open for reading only, which fail.
constexpr int64_t OutputGrace = 500000000;  // nanoseconds

struct Outlet {
  int fd;
  bool waits = false;    // not a regular file, and open for writing
  int64_t graceEnd = 0;  // after a signal, when waiting ends; 0 until then
  bool stalled = false;  // past its grace a write found no room
};
Outlet console{STDOUT_FILENO}, diagnostics{STDERR_FILENO};

// After a signal: the outlet's wait, started by the first call, has passed.
bool graceOver(Outlet& o) {
  const int64_t now = monotonicNanos();
  if (!o.graceEnd) o.graceEnd = now + OutputGrace;
  return now >= o.graceEnd;
}

// After a signal: room on the outlet, or an error there that a write reports, within what is
// left of its wait; false once that has passed with no room.
bool roomOn(Outlet& o) {
  struct pollfd fd = {o.fd, POLLOUT, 0};
  for (;;) {
    graceOver(o);
    const int64_t left = o.graceEnd - monotonicNanos();
    const int timeoutMs = left > 0 ? static_cast<int>((left + 999999) / 1000000) : 0;
    const int n = ::poll(&fd, 1, timeoutMs);
    if (n < 0 && errno != EINTR) return true;
    if (n > 0) return true;
    if (timeoutMs == 0) return false;
  }
}

// fopencookie's write: all of size, or what was written before the failure (errno says why).
// A write is one system call while the outlet has room, before a signal and after. After a
// signal the tick ends a write's wait for room (EINTR): it is tried again while the outlet's
// grace lasts; past it the outlet has stalled, and from then on takes only room found at once.
// Without the tick a poll bounds the wait. On a non-blocking descriptor a write that finds no
// room fails at once (EAGAIN), and a poll waits for room in its place.
ssize_t writeOutlet(void* cookie, const char* buf, size_t size) {
  Outlet& o = *static_cast<Outlet*>(cookie);
  size_t done = 0;
  while (done < size) {
    size_t chunk = size - done;
    if (o.waits) {
      // Room on a pipe is room for PIPE_BUF bytes: the write does not block.
      chunk = std::min<size_t>(chunk, PIPE_BUF);
      if (interrupted() && (!ticking || o.stalled) && !roomOn(o)) {
        errno = EINTR;
        break;
      }
    }
    const ssize_t n = ::write(o.fd, buf + done, chunk);
    if (n < 0 && errno == EINTR) {
      if (o.waits && interrupted() && graceOver(o)) o.stalled = true;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && o.waits) {
      // Before a signal as long as the write would have waited: a signal, and the tick after
      // it, end the poll (EINTR); after one within the outlet's grace.
      if (!interrupted()) {
        struct pollfd fd = {o.fd, POLLOUT, 0};
        ::poll(&fd, 1, -1);
      } else if (!roomOn(o)) {
        o.stalled = true;
        errno = EINTR;
        break;
      }
      continue;
    }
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
  // The tick: its signal's handler, the timer that sends it, then the signal unblocked.
  // Without the timer the signal is left as found.
  const int tickSignal = SIGRTMIN;
  struct sigaction found = {}, onTickSignal = {};
  onTickSignal.sa_sigaction = onTick;
  onTickSignal.sa_flags = SA_SIGINFO;
  struct sigevent event = {};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = tickSignal;
  event.sigev_value.sival_ptr = &tick;
  sigset_t inherited;
  if (sigaction(tickSignal, nullptr, &found) == 0 && sigprocmask(SIG_BLOCK, nullptr, &inherited) == 0) {
    tickIgnored = found.sa_handler == SIG_IGN || sigismember(&inherited, tickSignal) == 1;
    ticking = sigaction(tickSignal, &onTickSignal, nullptr) == 0 && timer_create(CLOCK_MONOTONIC, &event, &tick) == 0;
    if (!ticking) sigaction(tickSignal, &found, nullptr);
  }
  if (ticking) {
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, tickSignal);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  }
  struct sigaction sa = {};
  sa.sa_handler = onSignal;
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

void reportBegins() {
  diagnostics.graceEnd = 0;
  diagnostics.stalled = false;
}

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
