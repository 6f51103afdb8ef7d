// The service-loading queue's runs: the request manager runs it when a bearer comes up, the
// network sink suspends and resumes it.
#pragma once

#include "browser/engine/framework/push/push_sl_queue.h"

void SlQueueRun();
void SlQueueSuspend();
void SlQueueResume();
void SlQueueStart();
void SlQueueStop();
const SlQueue* SlQueueState(); // the waiting entries
