// Event queues, published events, thread-safe callbacks and time conversions.
//
// oxle_eventTrigger calls handlers that may leave by longjmp: every event is taken off its
// queue before its handler runs, and no lock, iterator or object with a destructor is alive
// across a handler or callback call. The record a queue names as running may be left stale
// so: it only marks records for the round bound, under marks that no later dispatch uses.
//
// A handler may destroy objects, the queue's owner or its own event's object among them.
// Queues and event records are therefore never freed, only reused: a disposed queue starts
// a new generation, which ends a dispatch still walking it, and an unpublished record keeps
// its fields until a later publish takes it, so a handler may still read the record it was
// handed. A callback posted to a queue while it lies disposed is dropped, so that one never
// reaches the queue's next owner; once the queue is allocated again, a post through the old
// pointer is a post to the new owner's queue, and runs there.
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "oxle-c/Support/Events.h"
#include "oxle-c/Support/Objsys.h"
#include "oxle-host/Host.h"

namespace {

struct EventRec;
using QueueKey = std::tuple<int64_t, uint64_t, EventRec*>;  // time, posting order, event

struct EventRec {
  oxle_Event Ev;
  std::string Name;
  oxle_EventQueue* Queue = nullptr;  // null when not scheduled
  QueueKey Key;
  // The handler that posted it due at the cycle of a dispatch, and that dispatch's mark.
  EventRec* PostedBy = nullptr;
  uint64_t PostedMark = 0;
};

struct Events {
  std::unordered_map<int64_t, EventRec*> byId;
  std::deque<EventRec> records;       // every record ever made, at a fixed address
  std::deque<EventRec*> unpublished;  // records to reuse, the longest unpublished first
  std::vector<std::unique_ptr<oxle_EventQueue>> queues;  // every queue ever made
  std::vector<oxle_EventQueue*> disposed;                // queues to reuse
  int64_t nextId = 1;
  uint64_t nextSeq = 0;
  uint64_t nextMark = 0;
};

// Never destroyed: objects may be disposed at exit.
Events& events() {
  static auto* e = new Events;
  return *e;
}

EventRec* lookup(int64_t id) {
  auto& m = events().byId;
  auto it = m.find(id);
  return it == m.end() ? nullptr : it->second;
}

}  // namespace

struct oxle_EventQueue {
  std::set<QueueKey> Posted;
  int64_t LastTrigger = 0;
  std::mutex Lock;  // guards Callbacks and CallbacksPosted, and Disposed for other threads
  struct Pending {
    oxle_Callback Cb;
    void* Arg;
    uint64_t Number;  // in posting order
  };
  std::deque<Pending> Callbacks;
  uint64_t CallbacksPosted = 0;
  std::atomic<size_t> PendingCallbacks{0};
  uint64_t Generation = 0;  // a dispose starts the next one
  bool Disposed = false;  // written under Lock
  // The dispatch at work: the record whose handler runs, at which cycle, under which mark.
  EventRec* Running = nullptr;
  int64_t At = 0;
  uint64_t Mark = 0;
};

namespace {

void unschedule(EventRec* e) {
  if (!e->Queue) return;
  e->Queue->Posted.erase(e->Key);
  e->Queue = nullptr;
}

void post(oxle_EventQueue* q, EventRec* e, int64_t time) {
  unschedule(e);
  e->Key = {time, events().nextSeq++, e};
  e->Queue = q;
  q->Posted.insert(e->Key);
  const bool byHandler = q->Running && time <= q->At;
  e->PostedBy = byHandler ? q->Running : nullptr;
  e->PostedMark = byHandler ? q->Mark : 0;
}

// The record of id when it may go to queue; null, logged, otherwise.
EventRec* postable(oxle_EventQueue* queue, int64_t id, const char* what) {
  EventRec* e = lookup(id);
  if (!e)
    oxle_logError(nullptr, "%s of unknown event %lld", what, static_cast<long long>(id));
  else if (!queue || queue->Disposed)
    oxle_logError(e->Ev.Object, "%s of event %s to no queue", what, e->Name.c_str());
  else
    return e;
  return nullptr;
}

// Pending callbacks make the queue due at its last trigger.
int64_t firstTime(oxle_EventQueue* q) {
  int64_t t = q->Posted.empty() ? INT64_MAX : std::get<0>(*q->Posted.begin());
  if (q->PendingCallbacks.load() != 0 && q->LastTrigger < t) t = q->LastTrigger;
  return t;
}

// The events due at cycle at whose posters there lead back to them, themselves or through
// others, keep the rounds going: each is descheduled with an error naming it. An event that
// one of them posted on the way is left, whatever it posted there before. Were there none,
// a chain of events each posted by the one before kept them going, and the next one, first,
// is descheduled.
void stopRounds(oxle_EventQueue* queue, EventRec* first, int64_t at, uint64_t mark) {
  auto poster = [mark](const EventRec* e) { return e->PostedMark == mark ? e->PostedBy : nullptr; };
  // Each walk follows the posters from one event due there; one that meets itself has
  // closed a loop, and every record on it keeps posting.
  std::unordered_map<const EventRec*, size_t> walkOf;
  std::unordered_set<const EventRec*> looping;
  std::vector<EventRec*> posting;
  size_t walk = 0;
  for (const QueueKey& key : queue->Posted) {
    if (std::get<0>(key) > at) break;
    EventRec* e = std::get<2>(key);
    ++walk;
    const EventRec* x = e;
    while (x && walkOf.emplace(x, walk).second) x = poster(x);
    if (x && walkOf[x] == walk)
      for (const EventRec* y = x; looping.insert(y).second;) y = poster(y);
    if (looping.count(e)) posting.push_back(e);
  }
  if (posting.empty()) posting.push_back(first);
  for (EventRec* e : posting) {
    oxle_logError(e->Ev.Object, "event %s keeps posting at cycle %lld: descheduled after %d rounds there",
                  e->Name.c_str(), static_cast<long long>(at), oxle::host::MaxRoundsPerCycle);
    unschedule(e);
  }
  oxle::host::endRunsOn(queue);
}

constexpr int64_t saturate(__int128 v) {
  return v > INT64_MAX ? INT64_MAX : v < INT64_MIN ? INT64_MIN : static_cast<int64_t>(v);
}

}  // namespace

extern "C" {

oxle_EventQueue* oxle_allocateEventQueue(void) {
  auto& ev = events();
  if (ev.disposed.empty()) return ev.queues.emplace_back(std::make_unique<oxle_EventQueue>()).get();
  oxle_EventQueue* q = ev.disposed.back();
  ev.disposed.pop_back();
  std::lock_guard<std::mutex> guard(q->Lock);
  q->Disposed = false;
  return q;
}

void oxle_disposeEventQueue(oxle_EventQueue* queue) {
  if (!queue || queue->Disposed) return;
  while (!queue->Posted.empty()) unschedule(std::get<2>(*queue->Posted.begin()));
  {
    std::lock_guard<std::mutex> guard(queue->Lock);
    queue->Callbacks.clear();
    queue->PendingCallbacks.store(0);
    queue->Disposed = true;
  }
  queue->LastTrigger = 0;
  queue->Running = nullptr;
  ++queue->Generation;
  events().disposed.push_back(queue);
}

// An event without a handler would make a dispatch call address 0: none is published, and
// 0 is no event's id.
int64_t oxle_eventPublish(const char* name, void* obj, oxle_EventHandler handler) {
  if (!handler) {
    oxle_logError(obj, "publish of event %s without a handler", name ? name : "");
    return 0;
  }
  auto& ev = events();
  EventRec* rec;
  if (ev.unpublished.empty()) {
    rec = &ev.records.emplace_back();
  } else {
    rec = ev.unpublished.front();
    ev.unpublished.pop_front();
  }
  rec->Name = name ? name : "";
  rec->Ev = {rec->Name.c_str(), obj, handler};
  rec->PostedBy = nullptr;
  rec->PostedMark = 0;
  int64_t id = ev.nextId++;
  ev.byId.emplace(id, rec);
  return id;
}

int oxle_eventIsScheduled(int64_t id) {
  EventRec* e = lookup(id);
  return e && e->Queue;
}

oxle_Event* oxle_eventPtrNS(int64_t id) {
  EventRec* e = lookup(id);
  return e ? &e->Ev : nullptr;
}

void oxle_eventDeschedule(int64_t id) {
  if (EventRec* e = lookup(id)) unschedule(e);
}

void oxle_eventPostAbsoluteInQueueInternal(oxle_EventQueue* queue, int64_t id, int64_t cycle) {
  if (EventRec* e = postable(queue, id, "post")) post(queue, e, cycle);
}

void oxle_eventStackPostInternal(oxle_EventQueue* queue, int64_t id) {
  if (EventRec* e = postable(queue, id, "stack post")) post(queue, e, queue->LastTrigger);
}

int64_t oxle_eventGetFirstTime(oxle_EventQueue* queue) { return queue ? firstTime(queue) : INT64_MAX; }

int64_t oxle_eventTrigger(oxle_EventQueue* queue, int64_t cycles) {
  if (!queue || queue->Disposed) return INT64_MAX;
  const uint64_t generation = queue->Generation;
  if (cycles > queue->LastTrigger) queue->LastTrigger = cycles;

  // Callbacks posted before this trigger, one at a time, called without the lock; those posted
  // meanwhile (by a callback, by another thread) wait for the next one.
  if (queue->PendingCallbacks.load() != 0) {
    uint64_t end;
    {
      std::lock_guard<std::mutex> guard(queue->Lock);
      end = queue->CallbacksPosted;
    }
    for (;;) {
      oxle_Callback cb;
      void* arg;
      {
        std::lock_guard<std::mutex> guard(queue->Lock);
        if (queue->Callbacks.empty() || queue->Callbacks.front().Number >= end) break;
        cb = queue->Callbacks.front().Cb;
        arg = queue->Callbacks.front().Arg;
        queue->Callbacks.pop_front();
        queue->PendingCallbacks.store(queue->Callbacks.size());
      }
      cb(arg);
      if (queue->Generation != generation) return INT64_MAX;
    }
  }

  // Rounds at one cycle: the events due there, then those that their handlers posted
  // there, and so on. Time only moves on when a later cycle comes due, so a round count
  // that reaches the bound is an event that keeps posting itself, or others, at the cycle.
  int64_t at = INT64_MIN;
  uint64_t roundEnd = events().nextSeq;
  uint64_t mark = 0;
  int rounds = 0;
  while (!queue->Posted.empty()) {
    EventRec* e = std::get<2>(*queue->Posted.begin());
    const int64_t time = std::get<0>(e->Key);
    if (time > cycles) break;
    if (time > at) {
      at = time;
      rounds = 0;
      roundEnd = events().nextSeq;
      mark = ++events().nextMark;
    } else if (std::get<1>(e->Key) >= roundEnd) {
      roundEnd = events().nextSeq;
      if (++rounds == oxle::host::MaxRoundsPerCycle) {
        stopRounds(queue, e, at, mark);
        break;
      }
    }
    unschedule(e);
    queue->Running = e;
    queue->At = at;
    queue->Mark = mark;
    e->Ev.Handler(&e->Ev);
    if (queue->Generation != generation) return INT64_MAX;
    queue->Running = nullptr;
  }
  return firstTime(queue);
}

// Another thread may post to a queue the simulation has just disposed: until the queue is
// allocated again the callback is dropped, not kept for the queue's next owner.
void oxle_postCallbackInQueue(oxle_EventQueue* queue, oxle_Callback cb, void* arg) {
  if (!queue) {
    oxle_logError(nullptr, "callback posted to no queue: dropped");
    return;
  }
  if (!cb) {
    oxle_logError(nullptr, "null callback posted: dropped");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(queue->Lock);
    if (!queue->Disposed) {
      queue->Callbacks.push_back({cb, arg, queue->CallbacksPosted++});
      queue->PendingCallbacks.store(queue->Callbacks.size());
      return;
    }
  }
  oxle_logError(nullptr, "callback posted to a disposed queue: dropped");
}

void oxle_removeCallbackInQueue(oxle_EventQueue* queue, oxle_Callback cb, void* arg) {
  if (!queue) {
    oxle_logError(nullptr, "callback removed from no queue");
    return;
  }
  std::lock_guard<std::mutex> guard(queue->Lock);
  auto& list = queue->Callbacks;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->Cb == cb && it->Arg == arg) {
      list.erase(it);
      break;
    }
  }
  queue->PendingCallbacks.store(list.size());
}

// ---- Time conversions: 128-bit intermediates, results saturate ----

int64_t oxle_nanosToCycles(uint64_t nanos, uint64_t freq) {
  if (freq == 0) {
    oxle_logError(nullptr, "nanosToCycles: zero frequency");
    return 0;
  }
  return saturate(static_cast<unsigned __int128>(nanos) * freq / 1000000000u);
}

int64_t oxle_secsToCycles(double secs, uint64_t freq) {
  if (freq == 0) {
    oxle_logError(nullptr, "secsToCycles: zero frequency");
    return 0;
  }
  long double c = static_cast<long double>(secs) * freq;
  if (std::isnan(c)) return 0;
  if (c >= 0x1p63L) return INT64_MAX;
  if (c <= -0x1p63L) return INT64_MIN;
  return static_cast<int64_t>(c);
}

uint64_t oxle_cyclesToNanos(int64_t cycles, uint64_t freq) {
  if (freq == 0) {
    oxle_logError(nullptr, "cyclesToNanos: zero frequency");
    return 0;
  }
  if (cycles <= 0) return 0;
  unsigned __int128 n = static_cast<unsigned __int128>(cycles) * 1000000000u / freq;
  return n > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(n);
}

double oxle_cyclesToSecs(int64_t cycles, uint64_t freq) {
  if (freq == 0) {
    oxle_logError(nullptr, "cyclesToSecs: zero frequency");
    return 0;
  }
  return static_cast<double>(cycles) / static_cast<double>(freq);
}

}  // extern "C"

namespace oxle::host {

void dropEvents(const void* obj) {
  auto& ev = events();
  std::erase_if(ev.byId, [&](const auto& entry) {
    if (entry.second->Ev.Object != obj) return false;
    unschedule(entry.second);
    ev.unpublished.push_back(entry.second);
    return true;
  });
}

}  // namespace oxle::host
