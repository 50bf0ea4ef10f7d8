// Event queues, published events, thread-safe callbacks and time conversions.
//
// oxle_eventTrigger calls handlers that may leave by longjmp: every event is taken off its
// queue before its handler runs, and no lock, iterator or object with a destructor is alive
// across a handler or callback call.
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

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
};

struct Events {
  std::unordered_map<int64_t, std::unique_ptr<EventRec>> byId;
  int64_t nextId = 1;
  uint64_t nextSeq = 0;
};

Events& events() {
  static Events e;
  return e;
}

EventRec* lookup(int64_t id) {
  auto& m = events().byId;
  auto it = m.find(id);
  return it == m.end() ? nullptr : it->second.get();
}

}  // namespace

struct oxle_EventQueue {
  std::set<QueueKey> Posted;
  int64_t LastTrigger = 0;
  std::mutex Lock;  // guards Callbacks only
  std::deque<std::pair<oxle_Callback, void*>> Callbacks;
  std::atomic<size_t> PendingCallbacks{0};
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
}

// Pending callbacks make the queue due at its last trigger.
int64_t firstTime(oxle_EventQueue* q) {
  int64_t t = q->Posted.empty() ? INT64_MAX : std::get<0>(*q->Posted.begin());
  if (q->PendingCallbacks.load() != 0 && q->LastTrigger < t) t = q->LastTrigger;
  return t;
}

constexpr int64_t saturate(__int128 v) {
  return v > INT64_MAX ? INT64_MAX : v < INT64_MIN ? INT64_MIN : static_cast<int64_t>(v);
}

}  // namespace

extern "C" {

oxle_EventQueue* oxle_allocateEventQueue(void) { return new oxle_EventQueue; }

void oxle_disposeEventQueue(oxle_EventQueue* queue) {
  if (!queue) return;
  while (!queue->Posted.empty()) unschedule(std::get<2>(*queue->Posted.begin()));
  delete queue;
}

int64_t oxle_eventPublish(const char* name, void* obj, oxle_EventHandler handler) {
  auto& ev = events();
  auto rec = std::make_unique<EventRec>();
  rec->Name = name ? name : "";
  rec->Ev = {rec->Name.c_str(), obj, handler};
  int64_t id = ev.nextId++;
  ev.byId.emplace(id, std::move(rec));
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
  EventRec* e = lookup(id);
  if (!e || !queue) {
    oxle_logError(nullptr, "post of unknown event %lld", static_cast<long long>(id));
    return;
  }
  post(queue, e, cycle);
}

void oxle_eventStackPostInternal(oxle_EventQueue* queue, int64_t id) {
  EventRec* e = lookup(id);
  if (!e || !queue) {
    oxle_logError(nullptr, "stack post of unknown event %lld", static_cast<long long>(id));
    return;
  }
  post(queue, e, queue->LastTrigger);
}

int64_t oxle_eventGetFirstTime(oxle_EventQueue* queue) { return queue ? firstTime(queue) : INT64_MAX; }

int64_t oxle_eventTrigger(oxle_EventQueue* queue, int64_t cycles) {
  if (!queue) return INT64_MAX;
  if (cycles > queue->LastTrigger) queue->LastTrigger = cycles;

  // Callbacks posted before this trigger, one at a time, called without the lock.
  for (size_t n = queue->PendingCallbacks.load(); n > 0; --n) {
    oxle_Callback cb = nullptr;
    void* arg = nullptr;
    {
      std::lock_guard<std::mutex> guard(queue->Lock);
      if (queue->Callbacks.empty()) break;
      cb = queue->Callbacks.front().first;
      arg = queue->Callbacks.front().second;
      queue->Callbacks.pop_front();
      queue->PendingCallbacks.store(queue->Callbacks.size());
    }
    if (cb) cb(arg);
  }

  // Rounds at one cycle: the events due there, then those that their handlers posted
  // there, and so on. Time only moves on when a later cycle comes due, so a round count
  // that reaches the bound is an event that keeps posting itself, or others, at the cycle.
  int64_t at = INT64_MIN;
  uint64_t roundEnd = events().nextSeq;
  int rounds = 0;
  while (!queue->Posted.empty()) {
    EventRec* e = std::get<2>(*queue->Posted.begin());
    const int64_t time = std::get<0>(e->Key);
    if (time > cycles) break;
    if (time > at) {
      at = time;
      rounds = 0;
      roundEnd = events().nextSeq;
    } else if (std::get<1>(e->Key) >= roundEnd) {
      roundEnd = events().nextSeq;
      if (++rounds == oxle::host::MaxRoundsPerCycle) {
        oxle_logError(e->Ev.Object, "event %s keeps posting at cycle %lld: descheduled after %d rounds there",
                      e->Name.c_str(), static_cast<long long>(at), rounds);
        unschedule(e);
        oxle::host::endRunsOn(queue);
        break;
      }
    }
    unschedule(e);
    e->Ev.Handler(&e->Ev);
  }
  return firstTime(queue);
}

void oxle_postCallbackInQueue(oxle_EventQueue* queue, oxle_Callback cb, void* arg) {
  std::lock_guard<std::mutex> guard(queue->Lock);
  queue->Callbacks.emplace_back(cb, arg);
  queue->PendingCallbacks.store(queue->Callbacks.size());
}

void oxle_removeCallbackInQueue(oxle_EventQueue* queue, oxle_Callback cb, void* arg) {
  std::lock_guard<std::mutex> guard(queue->Lock);
  auto& list = queue->Callbacks;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first == cb && it->second == arg) {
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
  std::erase_if(events().byId, [obj](const auto& entry) {
    if (entry.second->Ev.Object != obj) return false;
    unschedule(entry.second.get());
    return true;
  });
}

}  // namespace oxle::host
