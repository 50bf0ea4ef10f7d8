// The stand-in event queue, callbacks and time conversions.
#include <gtest/gtest.h>

#include <csetjmp>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "oxle-c/Support/Events.h"
#include "oxle-host/Host.h"

namespace {

std::vector<std::string> fired;
oxle_EventQueue* queue;
int64_t chainedId;
std::jmp_buf escape;

void record(oxle_Event* ev) { fired.push_back(ev->Name); }

void postsChained(oxle_Event* ev) {
  record(ev);
  oxle_eventPostAbsoluteInQueueInternal(queue, chainedId, 15);
}

void stacksChained(oxle_Event* ev) {
  record(ev);
  oxle_eventStackPostInternal(queue, chainedId);
}

void repostsItself(oxle_Event* ev) {
  record(ev);
  oxle_eventPostAbsoluteInQueueInternal(queue, chainedId, 1000);  // chainedId is this event
}

// The cycle at which the handler posts its event again for the n-th time; none when negative.
std::function<int64_t(int)> repostAt;
int reposts;
void repostsAt(oxle_Event* ev) {
  const int64_t t = repostAt(reposts++);
  if (t >= 0) oxle_eventPostAbsoluteInQueueInternal(queue, chainedId, t);
  (void)ev;
}

std::function<void(const std::string&)> onFire;
void fires(oxle_Event* ev) {
  record(ev);
  onFire(ev->Name);
}

void leaves(oxle_Event* ev) {
  record(ev);
  std::longjmp(escape, 1);
}

class EventQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    fired.clear();
    queue = oxle_allocateEventQueue();
  }
  void TearDown() override { oxle_disposeEventQueue(queue); }
  int64_t publish(const char* name, oxle_EventHandler handler = record) {
    return oxle_eventPublish(name, this, handler);
  }
  void post(int64_t id, int64_t t) { oxle_eventPostAbsoluteInQueueInternal(queue, id, t); }
  using Names = std::vector<std::string>;
};

TEST_F(EventQueue, RunsByTimeThenPostingOrder) {
  int64_t a = publish("a"), b = publish("b"), c = publish("c"), d = publish("d");
  EXPECT_NE(a, b);
  EXPECT_EQ(oxle_eventPtrNS(a)->Object, this);
  post(c, 20);
  post(a, 10);
  post(b, 10);
  post(d, 5);
  EXPECT_EQ(oxle_eventGetFirstTime(queue), 5);
  EXPECT_EQ(oxle_eventTrigger(queue, 9), 10);
  EXPECT_EQ(fired, Names({"d"}));
  EXPECT_FALSE(oxle_eventIsScheduled(d));
  EXPECT_EQ(oxle_eventTrigger(queue, 100), INT64_MAX);
  EXPECT_EQ(fired, Names({"d", "a", "b", "c"}));
}

TEST_F(EventQueue, RepostingMovesAndDescheduleRemoves) {
  int64_t a = publish("a"), b = publish("b"), c = publish("c");
  post(a, 10);
  post(b, 20);
  post(c, 25);
  post(a, 30);  // moves a behind b
  oxle_eventDeschedule(c);
  oxle_eventDeschedule(c);
  EXPECT_FALSE(oxle_eventIsScheduled(c));
  EXPECT_EQ(oxle_eventGetFirstTime(queue), 20);
  EXPECT_EQ(oxle_eventTrigger(queue, 25), 30);
  EXPECT_EQ(fired, Names({"b"}));
  EXPECT_TRUE(oxle_eventIsScheduled(a));
  oxle_eventTrigger(queue, 30);
  EXPECT_EQ(fired, Names({"b", "a"}));
  EXPECT_EQ(oxle_eventGetFirstTime(queue), INT64_MAX);
}

TEST_F(EventQueue, HandlersPostOtherEventsAndThemselves) {
  int64_t a = publish("a", postsChained);
  chainedId = publish("chained");
  post(a, 10);
  EXPECT_EQ(oxle_eventTrigger(queue, 20), INT64_MAX);  // chained at 15 is due in the same trigger
  EXPECT_EQ(fired, Names({"a", "chained"}));

  fired.clear();
  chainedId = publish("self", repostsItself);
  post(chainedId, 50);
  EXPECT_EQ(oxle_eventTrigger(queue, 60), 1000);
  EXPECT_EQ(fired, Names({"self"}));
  EXPECT_TRUE(oxle_eventIsScheduled(chainedId));
}

// Rounds at one cycle are bounded, not events: a handler that keeps posting at the cycle
// (or back and forth below it) is descheduled with an error; many events due at one cycle,
// or a chain that moves on a cycle at a time, all run.
TEST_F(EventQueue, DispatchAtOneCycleStopsAfterTheRoundBound) {
  constexpr int Max = oxle::host::MaxRoundsPerCycle;
  struct Case {
    const char* name;
    std::function<int64_t(int)> repostAt;
    int events;  // posted at cycle 10 before the trigger
    int fired;
    int64_t next;
    size_t errors;
  };
  const Case cases[] = {
      {"at its cycle", [](int) { return 10; }, 1, Max, INT64_MAX, 1},
      {"back and forth", [](int n) { return 10 - n % 2; }, 1, Max, INT64_MAX, 1},
      {"a cycle later each time", [](int n) { return n < 3 * Max ? 11 + n : -1; }, 1, 3 * Max + 1, INT64_MAX, 0},
      {"many events due at one cycle", [](int) { return -1; }, 2 * Max, 2 * Max, INT64_MAX, 0},
  };
  int owner;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oxle::host::clearLogs();
    repostAt = c.repostAt;
    reposts = 0;
    for (int i = 0; i < c.events; ++i) post(chainedId = oxle_eventPublish("loop", &owner, repostsAt), 10);
    EXPECT_EQ(oxle_eventTrigger(queue, 1000000), c.next);
    EXPECT_EQ(reposts, c.fired);
    EXPECT_EQ(oxle::host::countLogs(oxle::host::LogLevel::Error), c.errors);
    if (c.errors) {
      EXPECT_EQ(oxle::host::logRecords().back().text,
                "event loop keeps posting at cycle 10: descheduled after " + std::to_string(Max) + " rounds there");
    }
    oxle::host::dropEvents(&owner);
  }
}

// At the bound the events that keep posting are descheduled and named, not an event one of
// them posted on the way, which the next trigger runs once (with the events it posts), even
// when it ran and posted at that cycle before; the loop does not come back.
TEST_F(EventQueue, TheRoundBoundBlamesTheEventsThatKeepPosting) {
  constexpr int Max = oxle::host::MaxRoundsPerCycle;
  std::map<std::string, int64_t> id;
  for (const char* name : {"loop", "innocent", "ping", "pong", "chain", "link"}) id[name] = publish(name, fires);
  int loops = 0;  // runs of the loop's events
  // chain posts link at the cycle, once per run.
  auto chainPostsLink = [&](const std::string& self) {
    if (self == "chain") post(id["link"], 10);
  };
  struct Case {
    const char* name;
    Names first;  // posted at cycle 10 before the trigger
    std::function<void(const std::string&)> posts;
    const char* blamed;
    Names next;  // what the next trigger runs
  };
  const Case cases[] = {
      {"itself, and an innocent event in its last round", {"loop"},
       [&](const std::string& self) {
         if (self != "loop") return;
         if (++loops == Max) post(id["innocent"], 10);
         post(id["loop"], 10);
       },
       "loop", {"innocent"}},
      {"two events, each posting the other", {"ping"},
       [&](const std::string& self) { post(id[self == "ping" ? "pong" : "ping"], 10); }, "ping", {}},
      {"itself, and in its last round a chain that ran in the first", {"chain", "loop"},
       [&](const std::string& self) {
         chainPostsLink(self);
         if (self != "loop") return;
         if (++loops == Max) post(id["chain"], 10);
         post(id["loop"], 10);
       },
       "loop", {"chain", "link"}},
      {"two events, each posting the other, and in their last round a chain that ran in the first",
       {"chain", "ping"},
       [&](const std::string& self) {
         chainPostsLink(self);
         if (self != "ping" && self != "pong") return;
         if (++loops == Max) post(id["chain"], 10);
         post(id[self == "ping" ? "pong" : "ping"], 10);
       },
       "ping", {"chain", "link"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oxle::host::clearLogs();
    onFire = c.posts;
    loops = 0;
    for (const std::string& name : c.first) post(id[name], 10);
    oxle_eventTrigger(queue, 100);
    ASSERT_EQ(oxle::host::countLogs(oxle::host::LogLevel::Error), 1u);
    EXPECT_EQ(oxle::host::logRecords().back().text, std::string("event ") + c.blamed +
                                                         " keeps posting at cycle 10: descheduled after " +
                                                         std::to_string(Max) + " rounds there");
    EXPECT_FALSE(oxle_eventIsScheduled(id[c.blamed]));
    fired.clear();
    EXPECT_EQ(oxle_eventTrigger(queue, 100), INT64_MAX);
    EXPECT_EQ(fired, c.next);
    EXPECT_EQ(oxle::host::countLogs(oxle::host::LogLevel::Error), 1u);
  }
}

TEST_F(EventQueue, StackPostRunsAtTheLastTrigger) {
  int64_t s = publish("s");
  oxle_eventStackPostInternal(queue, s);
  EXPECT_EQ(oxle_eventGetFirstTime(queue), 0);
  oxle_eventTrigger(queue, 50);
  EXPECT_EQ(fired, Names({"s"}));

  oxle_eventStackPostInternal(queue, s);
  EXPECT_EQ(oxle_eventGetFirstTime(queue), 50);

  // From a handler: runs in the same trigger, after the events already due at that time.
  fired.clear();
  chainedId = publish("chained");
  int64_t a = publish("a", stacksChained), b = publish("b");
  post(a, 70);
  post(b, 80);
  oxle_eventTrigger(queue, 80);
  EXPECT_EQ(fired, Names({"s", "a", "b", "chained"}));
}

TEST_F(EventQueue, HandlerLeavingByLongjmpLeavesTheQueueConsistent) {
  int64_t a = publish("a", leaves), b = publish("b");
  post(a, 10);
  post(b, 20);
  if (setjmp(escape) == 0) {
    oxle_eventTrigger(queue, 100);
    FAIL() << "the handler should have left";
  }
  EXPECT_EQ(fired, Names({"a"}));
  EXPECT_FALSE(oxle_eventIsScheduled(a));
  EXPECT_TRUE(oxle_eventIsScheduled(b));
  EXPECT_EQ(oxle_eventGetFirstTime(queue), 20);
  EXPECT_EQ(oxle_eventTrigger(queue, 100), INT64_MAX);
  EXPECT_EQ(fired, Names({"a", "b"}));
}

TEST_F(EventQueue, DisposeUnschedulesAndEmptyQueueAnswersMax) {
  EXPECT_EQ(oxle_eventGetFirstTime(queue), INT64_MAX);
  oxle_EventQueue* other = oxle_allocateEventQueue();
  int64_t a = publish("a");
  oxle_eventPostAbsoluteInQueueInternal(other, a, 10);
  oxle_disposeEventQueue(other);
  EXPECT_FALSE(oxle_eventIsScheduled(a));
  post(a, 5);  // the event lives on and can go to another queue
  oxle_eventTrigger(queue, 5);
  EXPECT_EQ(fired, Names({"a"}));
}

std::vector<intptr_t> calls;
void callback(void* arg) { calls.push_back(reinterpret_cast<intptr_t>(arg)); }
void callbackPostsAnother(void* arg) {
  callback(arg);
  oxle_postCallbackInQueue(queue, callback, reinterpret_cast<void*>(-1));
}
void callbackRemovesOneAndPostsAnother(void* arg) {
  callback(arg);
  oxle_removeCallbackInQueue(queue, callback, reinterpret_cast<void*>(8));
  oxle_postCallbackInQueue(queue, callback, reinterpret_cast<void*>(-1));
}

TEST_F(EventQueue, CallbacksFromAnotherThreadRunInPostingOrder) {
  calls.clear();
  std::thread poster([] {
    for (intptr_t i = 1; i <= 1000; ++i) oxle_postCallbackInQueue(queue, callback, reinterpret_cast<void*>(i));
  });
  poster.join();
  oxle_removeCallbackInQueue(queue, callback, reinterpret_cast<void*>(500));
  EXPECT_TRUE(calls.empty());
  oxle_eventTrigger(queue, 0);
  ASSERT_EQ(calls.size(), 999u);
  EXPECT_EQ(calls.front(), 1);
  EXPECT_EQ(calls[498], 499);
  EXPECT_EQ(calls[499], 501);
  EXPECT_EQ(calls.back(), 1000);

  // A callback posted by a callback waits for the next trigger; the queue is due meanwhile.
  calls.clear();
  oxle_postCallbackInQueue(queue, callbackPostsAnother, reinterpret_cast<void*>(7));
  EXPECT_EQ(oxle_eventTrigger(queue, 40), 40);
  EXPECT_EQ(calls, std::vector<intptr_t>({7}));
  EXPECT_EQ(oxle_eventTrigger(queue, 41), INT64_MAX);
  EXPECT_EQ(calls, std::vector<intptr_t>({7, -1}));

  // So it does where a callback before it removed one that was pending.
  calls.clear();
  oxle_postCallbackInQueue(queue, callbackRemovesOneAndPostsAnother, reinterpret_cast<void*>(7));
  oxle_postCallbackInQueue(queue, callback, reinterpret_cast<void*>(8));
  EXPECT_EQ(oxle_eventTrigger(queue, 50), 50);
  EXPECT_EQ(calls, std::vector<intptr_t>({7}));
  EXPECT_EQ(oxle_eventTrigger(queue, 51), INT64_MAX);
  EXPECT_EQ(calls, std::vector<intptr_t>({7, -1}));
}

// A callback another thread posts to a queue while it lies disposed is dropped with an
// error; the next owner of the queue record (allocated again, the same record) never runs
// it. A post through the old pointer after that is a post to the next owner's queue.
TEST_F(EventQueue, CallbackPostedWhileTheQueueLiesDisposedIsDropped) {
  calls.clear();
  oxle::host::clearLogs();
  oxle_EventQueue* old = oxle_allocateEventQueue();
  oxle_disposeEventQueue(old);
  std::thread poster([old] { oxle_postCallbackInQueue(old, callback, reinterpret_cast<void*>(1)); });
  poster.join();
  EXPECT_EQ(oxle::host::countLogs(oxle::host::LogLevel::Error), 1u);
  oxle_EventQueue* next = oxle_allocateEventQueue();
  ASSERT_EQ(next, old) << "the disposed record is reused";
  oxle_postCallbackInQueue(next, callback, reinterpret_cast<void*>(2));
  EXPECT_EQ(oxle_eventTrigger(next, 10), INT64_MAX);
  EXPECT_EQ(calls, std::vector<intptr_t>({2}));
  oxle_disposeEventQueue(next);
}

// A null queue, callback or handler is an error, one line each, and nothing is kept that a
// dispatch would later call.
TEST_F(EventQueue, ANullQueueOrHandlerIsAnErrorAndRunsNothing) {
  calls.clear();
  oxle::host::clearLogs();
  oxle_postCallbackInQueue(nullptr, callback, reinterpret_cast<void*>(1));
  oxle_removeCallbackInQueue(nullptr, callback, reinterpret_cast<void*>(1));
  oxle_postCallbackInQueue(queue, nullptr, reinterpret_cast<void*>(1));
  const int64_t id = publish("no.handler", nullptr);
  EXPECT_EQ(id, 0) << "no event's id";
  EXPECT_EQ(oxle_eventPtrNS(id), nullptr);
  post(id, 5);
  EXPECT_EQ(oxle_eventGetFirstTime(queue), INT64_MAX);
  EXPECT_EQ(oxle_eventTrigger(queue, 10), INT64_MAX);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(oxle::host::countLogs(oxle::host::LogLevel::Error), 5u);  // the post of event 0 too
}

TEST(TimeConversions, ConvertSaturateAndRejectZeroFrequency) {
  EXPECT_EQ(oxle_nanosToCycles(1000000000, 50000000), 50000000);
  EXPECT_EQ(oxle_nanosToCycles(1, 50000000), 0);  // truncates
  EXPECT_EQ(oxle_nanosToCycles(UINT64_MAX, 2), 36893488147);  // no 64-bit overflow
  EXPECT_EQ(oxle_nanosToCycles(UINT64_MAX, UINT64_MAX), INT64_MAX);
  EXPECT_EQ(oxle_nanosToCycles(UINT64_MAX, 1000000000), INT64_MAX);
  EXPECT_EQ(oxle_cyclesToNanos(50000000, 50000000), 1000000000u);
  EXPECT_EQ(oxle_cyclesToNanos(INT64_MAX, 1000000000), static_cast<uint64_t>(INT64_MAX));  // no 64-bit overflow
  EXPECT_EQ(oxle_cyclesToNanos(INT64_MAX, 50000000), UINT64_MAX);
  EXPECT_EQ(oxle_cyclesToNanos(-5, 1), 0u);
  EXPECT_EQ(oxle_secsToCycles(1.5, 1000000000), 1500000000);
  EXPECT_EQ(oxle_secsToCycles(1e300, 1000000000), INT64_MAX);
  EXPECT_EQ(oxle_secsToCycles(-1e300, 1000000000), INT64_MIN);
  EXPECT_DOUBLE_EQ(oxle_cyclesToSecs(75000000, 50000000), 1.5);

  oxle::host::clearLogs();
  EXPECT_EQ(oxle_nanosToCycles(10, 0), 0);
  EXPECT_EQ(oxle_secsToCycles(1.0, 0), 0);
  EXPECT_EQ(oxle_cyclesToNanos(10, 0), 0u);
  EXPECT_EQ(oxle_cyclesToSecs(10, 0), 0.0);
  EXPECT_EQ(oxle::host::countLogs(oxle::host::LogLevel::Error), 4u);
}

}  // namespace
