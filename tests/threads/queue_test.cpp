// Message queues and the OS event queue.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel_fixture.h"
#include "ruda/port/queue/msgq.h"
#include "ruda/port/queue/osevent.h"

using namespace sim::testing;
using namespace kt;

namespace {

struct Item {
    u32 next, prev;
    u32 value;
};

MsgQueue g_q;
Item g_items[8];
volatile u32 g_put_rc[4];
volatile u32 g_got[4];
volatile u32 g_released[8];
volatile u32 g_nreleased;

u32 putter(u32 i) {
    g_put_rc[i] = msgq_put(&g_q, &g_items[i]);
    return g_put_rc[i];
}

u32 getter(u32 i) {
    auto* it = static_cast<Item*>(msgq_get(&g_q));
    g_got[i] = it ? it->value : 0xFFFFFFFFu;
    return 0;
}

void release_item(void* p) {
    g_released[g_nreleased++] = static_cast<Item*>(p)->value;
}

TEST(MsgQueues, CapacityOrderAndClose) {
    RunResult r = run_kernel([] {
        boot();
        for (u32 i = 0; i < 8; i++)
            g_items[i].value = 100 + i;
        KCHECK(msgq_init(&g_q, 2) == 0 && msgq_is_empty(&g_q));
        // Capacity 2: the third put blocks until a get frees a place.
        KCHECK(msgq_put(&g_q, &g_items[0]) == 0 && msgq_put(&g_q, &g_items[1]) == 0);
        spawn(putter, 2, 11);
        thr_yield();
        KCHECK(g_put_rc[2] == 0 && g_q.last == ptr_word(&g_items[1]));
        KCHECK(static_cast<Item*>(msgq_get(&g_q))->value == 100);
        thr_yield();
        KCHECK(g_q.last == ptr_word(&g_items[2]));
        // Head and tail variants.
        KCHECK(static_cast<Item*>(msgq_get_tail(&g_q))->value == 102);
        KCHECK(msgq_put_head(&g_q, &g_items[3]) == 0);
        KCHECK(static_cast<Item*>(msgq_get(&g_q))->value == 103);
        KCHECK(static_cast<Item*>(msgq_get(&g_q))->value == 101 && msgq_is_empty(&g_q));

        // Close with blocked readers: each get returns 0.
        spawn(getter, 0, 11);
        spawn(getter, 1, 11);
        thr_yield();
        msgq_close(&g_q, nullptr);
        thr_yield();
        KCHECK(g_got[0] == 0xFFFFFFFFu && g_got[1] == 0xFFFFFFFFu);
        KCHECK(msgq_put(&g_q, &g_items[0]) == ERR_QUEUE_CLOSED && msgq_get(&g_q) == nullptr);

        // Close with blocked writers: they fail with the closed code; the queued items go to
        // the release function once each, head to tail.
        KCHECK(msgq_init(&g_q, 2) == 0);
        msgq_put(&g_q, &g_items[4]);
        msgq_put(&g_q, &g_items[5]);
        spawn(putter, 0, 11);
        spawn(putter, 1, 11);
        thr_yield();
        msgq_close(&g_q, release_item);
        thr_yield();
        KCHECK(g_put_rc[0] == ERR_QUEUE_CLOSED && g_put_rc[1] == ERR_QUEUE_CLOSED);
        KCHECK(g_nreleased == 2 && g_released[0] == 104 && g_released[1] == 105);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

u32 event_reader(u32) {
    char buf[32];
    return u32(osEventNext(buf, sizeof buf));
}

TEST(OsEvents, TextOrderLimitAndDrops) {
    RunResult r = run_kernel([] {
        boot();
        osEventInit();
        char buf[128];
        osEventPost("uart", "OSAdd", 2);
        int n = osEventNext(buf, sizeof buf);
        KCHECK(n == 12 && strcmp(buf, "uart OSAdd 2") == 0);
        osEventPost("uart", "OSAdd", 2);
        KCHECK(osEventNext(buf, 5) == 4 && strcmp(buf, "uart") == 0);
        // 32 records: the 33rd post is dropped and counted; after one read a post succeeds.
        for (int i = 0; i < 33; i++)
            osEventPost("net", "OSDel", -i);
        KCHECK(osEventDropped() == 1);
        KCHECK(osEventNext(buf, sizeof buf) == 11 && strcmp(buf, "net OSDel 0") == 0);
        osEventPost("fs", "OSAdd", 7);
        KCHECK(osEventDropped() == 1);
        for (int i = 1; i < 32; i++) {
            osEventNext(buf, sizeof buf);
            char want[32];
            snprintf(want, sizeof want, "net OSDel %d", -i);
            KCHECK(strcmp(buf, want) == 0);
        }
        osEventWaitRemove("fs ");
        // Over-long names are cut so that the number still fits.
        char longname[200];
        memset(longname, 'k', sizeof longname - 1);
        longname[sizeof longname - 1] = 0;
        osEventPost(longname, longname, -2147483647 - 1);
        n = osEventNext(buf, sizeof buf);
        KCHECK(n > 0 && n < 120 && strstr(buf, " -2147483648") != nullptr);
        // An interrupted reader gets an empty event.
        KernelThread* t = thr_create(nullptr, event_reader, 0);
        thr_joinable(t);
        thr_set_priority(t, 11);
        thr_yield();
        thr_interrupt(t);
        KCHECK(thr_join(t) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("OS event dropped, queue full: net OSDel -32 (1 dropped)"),
              std::string::npos)
        << r.output;
}

} // namespace
