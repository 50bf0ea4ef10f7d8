/* Event queues, events, thread-safe callbacks and time conversions. */
#ifndef OXLE_SUPPORT_EVENTS_H
#define OXLE_SUPPORT_EVENTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct oxle_EventQueue oxle_EventQueue;
typedef struct oxle_Event oxle_Event;

typedef void (*oxle_EventHandler)(oxle_Event* event);
typedef void (*oxle_Callback)(void* arg);

/* The record of a published event. */
struct oxle_Event {
  const char* Name;
  void* Object;
  oxle_EventHandler Handler;
};

/* Event interface of a machine or a processor. A processor's postAbsolute, postRelative and
   postOnStack always post to its own queue. Its postCallback and removeCallback go to the
   machine's postCallback and removeCallback when a machine is connected (its "machine"
   property, an EventIface reference, set), and to its own queue only when none is; a null
   callback, posted or removed, is refused with an error either way. */
typedef struct oxle_EventIface {
  void (*postCallback)(void* obj, oxle_Callback cb, void* arg);
  void (*removeCallback)(void* obj, oxle_Callback cb, void* arg);
  void (*postAbsolute)(void* obj, int64_t id, int64_t cycle);
  void (*postRelative)(void* obj, int64_t id, int64_t delta);
  void (*postOnStack)(void* obj, int64_t id);
} oxle_EventIface;

oxle_EventQueue* oxle_allocateEventQueue(void);
void oxle_disposeEventQueue(oxle_EventQueue* queue);
/* Answers the new event's id. A null handler is an error (logged): nothing is published, and
   the answer is 0, which is no event's id. */
int64_t oxle_eventPublish(const char* name, void* obj, oxle_EventHandler handler);
int oxle_eventIsScheduled(int64_t id);
oxle_Event* oxle_eventPtrNS(int64_t id);
void oxle_eventDeschedule(int64_t id);
void oxle_eventPostAbsoluteInQueueInternal(oxle_EventQueue* queue, int64_t id, int64_t cycle);
/* A stack post: the event is due at once, at the cycle the queue stands at (that of its last
   dispatch), and runs at the queue's next dispatch. */
void oxle_eventStackPostInternal(oxle_EventQueue* queue, int64_t id);
/* The cycle at which the queue is next due: that of the earliest posted event, a stack post
   counted as due at the cycle the queue stands at (that of its last dispatch); with
   callbacks pending, the cycle of the last dispatch when that is earlier, so that they run at
   the next one; INT64_MAX when no event is posted and no callback pending (and for a null
   queue). The processor runs without dispatching until its cycle count reaches this. */
int64_t oxle_eventGetFirstTime(oxle_EventQueue* queue);
/* Dispatches the queue at cycles: first the callbacks posted before the call, in posting order
   (one posted during the dispatch runs in the next), then the events due by cycles, by time
   and then posting order (those their handlers post due by cycles among them). Answers what
   oxle_eventGetFirstTime answers afterwards: the cycle of the next event, or that of this
   dispatch while callbacks are pending (posted by a callback or by another thread meanwhile),
   INT64_MAX when neither is. A queue that a handler or callback disposes ends the dispatch,
   which answers INT64_MAX, as a call on a null or disposed queue does. */
int64_t oxle_eventTrigger(oxle_EventQueue* queue, int64_t cycles);
/* Callbacks may be posted from any thread; they run in a dispatch of the queue. A processor
   with no machine attached dispatches its queue only when an event is due, so a callback
   posted to it runs at its next event check that finds one due: at the latest within the
   period of its null event (100,000,000 cycles) while it runs. A null queue is an error
   (logged) and nothing is posted or removed; so is a null callback posted, which is not
   stored. */
void oxle_postCallbackInQueue(oxle_EventQueue* queue, oxle_Callback cb, void* arg);
void oxle_removeCallbackInQueue(oxle_EventQueue* queue, oxle_Callback cb, void* arg);

int64_t oxle_nanosToCycles(uint64_t nanos, uint64_t freq);
int64_t oxle_secsToCycles(double secs, uint64_t freq);
uint64_t oxle_cyclesToNanos(int64_t cycles, uint64_t freq);
double oxle_cyclesToSecs(int64_t cycles, uint64_t freq);

#ifdef __cplusplus
}
#endif

#endif
