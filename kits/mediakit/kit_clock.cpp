#include "kits/mediakit/kit_clock.h"

#include "kits/mediakit/oscl.h"

void kit_clock_init(KitClock* c) {
    c->state = KIT_CLOCK_STOPPED;
    c->base_ms = 0;
    c->started_at = 0;
}

u64 kit_clock_now(const KitClock* c) {
    if (c->state != KIT_CLOCK_RUNNING) return c->base_ms;
    return c->base_ms + (oscl_time_now_ms() - c->started_at);
}

void kit_clock_set(KitClock* c, u64 media_ms) {
    c->base_ms = media_ms;
    c->started_at = oscl_time_now_ms();
}

bool kit_clock_start(KitClock* c) {
    if (c->state == KIT_CLOCK_RUNNING) return false;
    c->started_at = oscl_time_now_ms();
    c->state = KIT_CLOCK_RUNNING;
    return true;
}

bool kit_clock_pause(KitClock* c) {
    if (c->state != KIT_CLOCK_RUNNING) return false;
    c->base_ms = kit_clock_now(c);
    c->state = KIT_CLOCK_PAUSED;
    return true;
}

void kit_clock_stop(KitClock* c) {
    kit_clock_init(c);
}

void kit_clock_read(const KitClock* c, u64* clock_us, u64* timebase_us) {
    u64 now = oscl_time_now_ms();
    *timebase_us = now * 1000;
    *clock_us =
        (c->state == KIT_CLOCK_RUNNING ? c->base_ms + (now - c->started_at) : c->base_ms) * 1000;
}

void kit_clock_adjust(KitClock* c, u64, u64 timebase_us, u64 media_us) {
    if (c->state != KIT_CLOCK_RUNNING) {
        c->base_ms = media_us / 1000;
        return;
    }
    c->base_ms = media_us / 1000;
    c->started_at = timebase_us / 1000;
}
