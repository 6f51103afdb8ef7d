// Posting to the engine: the routing of events between the main and the key queue, the flags
// that absorb repaint, refresh and timer requests, the navigation idle event, and the queues'
// head operations.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "ruda/arm/cpu.h"

namespace {

EventQueue* queue_of(uint32_t word) {
    return word_ptr<EventQueue>(word);
}

// Keys that act at once: they go to the main queue and empty the key queue first.
bool urgent_key(uint32_t code) {
    return (code >= 195 && code <= 204) || code == 209 || code == 225 || code == 228 ||
           code == 229 || code == 235 || code == 238;
}

bool work_pending(const BrowserGlobals* g) {
    if (!g->mainQueue || !g->keyQueue) return false; // stopping: the queues are gone
    return queue_of(g->mainQueue)->count || queue_of(g->keyQueue)->count || g->timerDue ||
           (g->displayActive && (g->refresh || g->repaint));
}

} // namespace

int32_t BrowserIsIdle() {
    BrowserGlobals* g = browser_globals_ptr;
    return !g || !work_pending(g) ? 1 : 0;
}

int32_t BrowserQueuesEmpty() {
    BrowserGlobals* g = browser_globals_ptr;
    if (!g || !g->mainQueue || !g->keyQueue) return 1;
    return !queue_of(g->mainQueue)->count && !queue_of(g->keyQueue)->count ? 1 : 0;
}

void BrowserClearKeyQueue() {
    if (browser_globals_ptr && browser_globals_ptr->keyQueue)
        queue_of(browser_globals_ptr->keyQueue)->count = 0;
}

int16_t BrowserPostEvent(uint16_t type, uint32_t code) {
    return int16_t(BrowserPostEventEx(type, code, 1));
}

int32_t BrowserPostEventEx(uint16_t type, uint32_t code, int32_t flag) {
    BrowserGlobals* g = browser_globals_ptr;
    if (!NQ_CHECK_MSG(g != nullptr, "browser_globals_ptr != NULL")) return -1;
    if (!g->mainQueue || !g->keyQueue) return -1;
    if (!work_pending(g)) TVWakeApplication();
    EventQueue* queue;
    if (type == kEvKey && urgent_key(code)) {
        queue_of(g->keyQueue)->count = 0;
        queue = queue_of(g->mainQueue);
    } else if (type == kEvRefresh) {
        g->refresh = 1;
        return 0;
    } else if (type == kEvTimersDue) {
        g->timerDue = 1;
        return 0;
    } else if (type == kEvRepaint) {
        g->repaint = 1;
        return 0;
    } else if (type == kEvText || (type == kEvKey && (code < 144 || code > 191))) {
        queue = queue_of(g->keyQueue);
    } else {
        queue = queue_of(g->mainQueue);
    }
    if (queue->count >= kEventQueueSlots) return -1;
    queue->events[queue->count++] = {type, uint16_t(flag ? 0 : 1), code};
    return 0;
}

void BrowserPostNavIdle() {
    BrowserGlobals* g = browser_globals_ptr;
    if (!g || g->navIdlePending) return;
    g->navIdlePending = 1;
    if (BrowserPostEvent(kEvNavIdle, 0) != 0) g->navIdleNotPostedYet = 1;
}

void BrowserNavIdleReceived() {
    if (browser_globals_ptr) browser_globals_ptr->navIdlePending = 0;
}

BrowserEvent* EventQueuePeek(EventQueue* queue) {
    return queue && queue->count > 0 ? &queue->events[0] : nullptr;
}

void EventQueueRemoveHead(EventQueue* queue) {
    if (!queue || queue->count <= 0) return;
    queue->count--;
    nq_memmove(&queue->events[0], &queue->events[1], size_t(queue->count) * sizeof(BrowserEvent));
}
