// The network layer's fuzzer runs no service loading: the push service's start and stop have no
// queue to make or empty.
#include "browser/engine/framework/push/push.h"

void PushModuleStart() {}
void PushModuleStop() {}
