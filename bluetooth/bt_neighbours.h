// What the start-up calls of the service's other parts: the event queues, the device store, the
// profile records and the service's stack handlers.
#pragma once

#include "ruda/port/types.h"

struct Semaphore;

void bt_evq_reset();                         // the Bluetooth event-queue set back to zeros
void bt_set_link_semaphore(Semaphore* sem);  // signalled when the link to the chip comes up
void bt_store_start();                       // the directories, then the store loaded
bool bt_any_link_up();                       // a link record (kind 0) with its link up
// The stack is up: the service's layers, event handlers and mode byte.
void bt_service_stack_started(u8 mode);
