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
void oxle_eventStackPostInternal(oxle_EventQueue* queue, int64_t id);
/* Cycle of the earliest posted event; INT64_MAX when none is. */
int64_t oxle_eventGetFirstTime(oxle_EventQueue* queue);
/* Dispatches the events due by cycles; answers the cycle of the next one. */
int64_t oxle_eventTrigger(oxle_EventQueue* queue, int64_t cycles);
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
