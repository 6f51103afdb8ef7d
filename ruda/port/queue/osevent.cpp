// The OS event queue: records from the zone "OSEvent" on a circular list under a lock word, and a
// semaphore that follows the number of posts.
#include "ruda/port/queue/osevent.h"

#include <cstring>

#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/zone.h"
#include "ruda/port/print/print.h"

namespace {

struct OsEvent {
    u32 next, prev;
    char text[OS_EVENT_TEXT];
};
static_assert(sizeof(OsEvent) == OS_EVENT_RECORD);

Zone* event_zone;
u32 list[2]; // {first, last}: circular, oldest first; points at itself when empty
LockWord list_lock;
Semaphore* event_sem;
u32 dropped;

OsEvent* E(u32 w) {
    return word_ptr<OsEvent>(w);
}
u32 head() {
    return ptr_word(list);
}

u32 bounded_copy(char* to, u32 at, u32 limit, const char* s) {
    while (s && *s && at < limit)
        to[at++] = *s++;
    return at;
}

void unlink(OsEvent* e) {
    u32 w = ptr_word(e);
    u32* prev_next = e->prev == head() ? &list[0] : &E(e->prev)->next;
    u32* next_prev = e->next == head() ? &list[1] : &E(e->next)->prev;
    *prev_next = e->next;
    *next_prev = e->prev;
    (void)w;
}

bool has_prefix(const OsEvent* e, const char* prefix) {
    return strncmp(e->text, prefix, strlen(prefix)) == 0;
}

// Waits (under the lock word, released while blocked) for a record that matches, and returns it
// with the lock word held; 0 when the wait was interrupted and `interruptible`.
OsEvent* wait_for(const char* prefix, bool interruptible) {
    for (;;) {
        lock_acquire(&list_lock);
        for (u32 w = list[0]; w != head(); w = E(w)->next)
            if (!prefix || has_prefix(E(w), prefix)) return E(w);
        sem_wait_prepare(event_sem);
        lock_release(&list_lock);
        if (sem_wait_complete() && interruptible) return nullptr;
    }
}

} // namespace

void osEventInit() {
    event_zone = zone_create(OS_EVENT_RECORD, "OSEvent");
    zone_set_max(event_zone, OS_EVENT_MAX);
    event_sem = sem_create();
    list[0] = list[1] = head();
    list_lock = 0;
    dropped = 0;
}

void osEventPost(const char* kind, const char* event, int number) {
    auto* e = static_cast<OsEvent*>(zone_alloc_raw(event_zone));
    if (is_error_ptr(e)) {
        u32 n = __atomic_add_fetch(&dropped, 1, __ATOMIC_RELAXED);
        kprintf("OS event dropped, queue full: %s %s %d (%ud dropped)\n", kind ? kind : "",
                event ? event : "", number, n);
        return;
    }
    // Kind and event are cut where they would leave no room for the number.
    char digits[16];
    u32 room = OS_EVENT_TEXT - 2 - u32(ksnprintf(digits, sizeof digits, "%d", number));
    u32 at = bounded_copy(e->text, 0, room - 1, kind);
    e->text[at++] = ' ';
    at = bounded_copy(e->text, at, room, event);
    e->text[at++] = ' ';
    ksnprintf(e->text + at, int(OS_EVENT_TEXT - at), "%s", digits);
    lock_acquire(&list_lock);
    e->next = head();
    e->prev = list[1];
    if (list[1] == head())
        list[0] = ptr_word(e);
    else
        E(list[1])->next = ptr_word(e);
    list[1] = ptr_word(e);
    sem_signal(event_sem);
    lock_release(&list_lock);
}

int osEventNext(char* buffer, int size) {
    OsEvent* e = wait_for(nullptr, true);
    if (!e) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    unlink(e);
    lock_release(&list_lock);
    int n = 0;
    if (buffer && size > 0) {
        int len = int(strnlen(e->text, OS_EVENT_TEXT));
        n = len < size - 1 ? len : size - 1;
        memcpy(buffer, e->text, size_t(n));
        buffer[n] = 0;
    }
    zone_free(event_zone, e);
    return n;
}

void osEventWait(const char* prefix) {
    wait_for(prefix ? prefix : "", false);
    lock_release(&list_lock);
}

void osEventWaitRemove(const char* prefix) {
    OsEvent* e = wait_for(prefix ? prefix : "", false);
    unlink(e);
    lock_release(&list_lock);
    zone_free(event_zone, e);
}

u32 osEventDropped() {
    return dropped;
}
