// Fuzzers without the push application: a push over a WSP session goes to no application and
// only the proxy reference its block holds is given back; the service loading's queue is not
// here, so running, suspending and resuming it does nothing.
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/push/push_receive.h"
#include "browser/engine/framework/push/push_sl_run.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"

void PushFromWsp(NqMID* block) {
    NqNetPushBlock head{};
    if (!block || NqMidGetSize(block) < int32_t(sizeof head)) return;
    NqMidRead(block, 0, int32_t(sizeof head), &head);
    if (head.proxy) ProxyRelease(head.proxy);
}

void SlQueueRun() {}
void SlQueueSuspend() {}
void SlQueueResume() {}
