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

/* Event interface of a machine or a processor. */
typedef struct oxle_EventIface {
  void (*postCallback)(void* obj, oxle_Callback cb, void* arg);
  void (*removeCallback)(void* obj, oxle_Callback cb, void* arg);
  void (*postAbsolute)(void* obj, int64_t id, int64_t cycle);
  void (*postRelative)(void* obj, int64_t id, int64_t delta);
  void (*postOnStack)(void* obj, int64_t id);
} oxle_EventIface;

oxle_EventQueue* oxle_allocateEventQueue(void);
void oxle_disposeEventQueue(oxle_EventQueue* queue);
int64_t oxle_eventPublish(const char* name, void* obj, oxle_EventHandler handler);
int oxle_eventIsScheduled(int64_t id);
oxle_Event* oxle_eventPtrNS(int64_t id);
void oxle_eventDeschedule(int64_t id);
void oxle_eventPostAbsoluteInQueueInternal(oxle_EventQueue* queue, int64_t id, int64_t cycle);
/* A stack post: the event is due at once, at the cycle the queue stands at (that of its last
   dispatch), and runs at the queue's next dispatch. */
void oxle_eventStackPostInternal(oxle_EventQueue* queue, int64_t id);
/* Cycle of the earliest posted event, a stack post counted as due at the cycle the queue
   stands at; INT64_MAX when none is. The processor runs without dispatching until its cycle
   count reaches this. */
int64_t oxle_eventGetFirstTime(oxle_EventQueue* queue);
/* Dispatches the events due by cycles; answers the cycle of the next one, INT64_MAX when
   nothing is posted. */
int64_t oxle_eventTrigger(oxle_EventQueue* queue, int64_t cycles);
/* Callbacks may be posted from any thread; they run in a dispatch of the queue. A processor
   with no machine attached dispatches its queue only when an event is due, so a callback
   posted to it runs at its next event check that finds one due: at the latest within the
   period of its null event (100,000,000 cycles) while it runs. */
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
