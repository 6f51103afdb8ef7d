// The Self Test "Sound" menu: tone sweeps on each output, a 4 s recording from the handset or
// headset microphone, its playback on each output, and the 3250 Hz tone; a thread shows the
// headset jack's state.
#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/3.2/factory-crvl/screen_menu.h"
#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/test-pa/selftest_screens.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/sound/tone.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kMs = 6500;
constexpr u32 kRecordingBytes = 64000;
constexpr s32 kFactoryPriority = 10;
constexpr u32 kSelect = 0xE0A5, kRight = 0xE0B5, kLeft = 0xE0B4, kUp = 0xE0B2, kDown = 0xE0B3,
              kEnd = 0xE0A7, kHeadsetKey = 0xE0AB;
constexpr u32 kItemCount = 10, kBurnItems = 9;

u8* g_recording;           // kRecordingBytes once the first recording was made
volatile u8 g_recorded;    // a whole or partial recording is held
volatile u8 g_monitor_run; // the headset monitor's run flag
volatile s32 g_headset_shown;
KernelThread* g_sound; // the running sound thread, or null

KernelThread* start(u32 (*body)(u32)) {
    sound_stop = 0;
    KernelThread* t = thr_create(nullptr, body, 0);
    if (is_error_ptr(t)) return nullptr;
    thr_joinable(t);
    thr_set_priority(t, kFactoryPriority);
    return t;
}

u32 sweep_thread(u32) {
    static const u16 kBase[] = {110, 117, 123, 131, 139, 147, 156, 165, 175, 185, 196, 208};
    static const u16 kMultiplier[] = {2, 4, 16};
    for (u16 m : kMultiplier) {
        for (u16 f : kBase) {
            if (sound_stop) return 0;
            tone_create(u32(f) * m, 200, 100, 0, nullptr);
            sleep_ticks(200 * kMs); // the tone
            sleep_ticks(200 * kMs); // and the pause after it
        }
    }
    return 0;
}

// Copies the capture queue's buffers into the recording until it is full or a wait fails.
void record() {
    AudioQueue* q = aq_capture_queue();
    if (!g_recording) {
        void* p = emalloc(kRecordingBytes);
        if (!p || is_error_ptr(p)) {
            kprintf("no memory for the recording\n");
            return;
        }
        g_recording = static_cast<u8*>(p);
    }
    eac_apply_route(0);
    if (pcm_capture_start() != 0) {
        kprintf("the capture did not start\n");
        return;
    }
    u64 started = time_now_ms();
    u32 held = aq_read_full(q, g_recording, kRecordingBytes);
    kprintf("Got %ud ms of data\n", u32(time_now_ms() - started));
    aq_stop(q);
    if (held) g_recorded = 1;
    if (held < kRecordingBytes) memset(g_recording + held, 0, kRecordingBytes - held);
}

// The recording is mono and the playback queue carries stereo frames: each sample goes to both
// channels, so that the playback lasts as long as the recording.
u32 playback_thread(u32) {
    AudioQueue* q = aq_playback_queue();
    aq_set_rate(8000);
    audioDeviceOpen();
    u32 sent = 0;
    while (sent < kRecordingBytes && !sound_stop) {
        u32 size = 0;
        AudioBuffer* b = aq_get_empty(q, &size);
        if (!b || ptr_word(b) == AQ_CLOSED) break;
        if (size == 0 || size > AQ_BUFFER_BYTES) size = AQ_BUFFER_BYTES;
        u32 n = kRecordingBytes - sent < size / 2 ? kRecordingBytes - sent : size / 2;
        n &= ~1u;
        const u8* from = g_recording + sent;
        for (u32 i = 0; i < n; i += 2) {
            memcpy(b->data + 2 * i, from + i, 2);
            memcpy(b->data + 2 * i + 2, from + i, 2);
        }
        aq_put_full(q, b, 2 * n);
        sent += n;
    }
    aq_end(q);
    audioDeviceClose();
    kprintf("played %ud bytes of the recording\n", sent);
    return 0;
}

void tones(u32 output, u32 volume) {
    eac_set_state(2, output, 0, volume);
    g_sound = start(sweep_thread);
}

void recording(u32 output, const char* text) {
    con_printat(0, 8, "%s", text);
    con_flush();
    eac_set_state(3, output, 0, 100);
    record();
}

void sound(u32 output) {
    eac_set_state(2, output, 0, 100);
    if (g_recorded) g_sound = start(playback_thread);
}

void tones_ear() {
    tones(0, 100);
}
void tones_speaker() {
    tones(2, 100);
}
void tones_headset() {
    tones(1, 70);
}
void record_handset() {
    recording(0, "Recording from Handset");
}
void record_headset() {
    recording(1, "Recording from Headset");
}
void sound_ear() {
    sound(0);
}
void sound_speaker() {
    sound(2);
}
void sound_headset() {
    sound(1);
}
void tone_3250() {
    eac_set_state(2, 2, 0, burn_mode ? 50 : 100);
    g_sound = test_tone_start();
}

const ScreenMenuItem kItems[kItemCount] = {
    {"Tones to ear piece   ", tones_ear, 1, 1},
    {"Tones to speaker     ", tones_speaker, 1, 2},
    {"Tones to headset     ", tones_headset, 1, 3},
    {"Record from Handset  ", record_handset, 1, 4},
    {"Record from Headset  ", record_headset, 1, 5},
    {"Sound to ear piece   ", sound_ear, 1, 6},
    {"Sound to speaker     ", sound_speaker, 1, 7},
    {"Sound to headset     ", sound_headset, 1, 8},
    {"3250hz to speaker     ", tone_3250, 1, 9},
    {"Return               ", nullptr, 1, 10},
};
ScreenMenu g_menu = {kItems, kItemCount, 0};

void join_sound() {
    if (!g_sound) return;
    sound_stop = 1;
    thr_join(g_sound);
    g_sound = nullptr;
}

u32 headset_monitor(u32) {
    while (g_monitor_run) {
        s32 now = eac_headset_connected() ? 1 : 0;
        if (now != g_headset_shown) {
            g_headset_shown = now;
            con_clearline(21);
            con_setcolor(0);
            con_setbgcolor(7);
            con_printat(1, 21, "%s", now ? "Headset Attached" : "No Headset");
            con_flush();
        }
        sleep_ticks(1000 * kMs);
    }
    return 0;
}

void redraw() {
    con_clear();
    screen_menu_draw(&g_menu);
    g_headset_shown = -1;
}

// A stop flag left over from the menu's last key must not end the pass before it begins; the
// burn-in's own stop also ends its loop, which it tests after this pass.
void burn_in() {
    sound_stop = 0;
    for (u32 i = 0; i < kBurnItems && !sound_stop; i++) {
        con_clear();
        con_printat(1, 1, "%s", kItems[i].label);
        con_flush();
        kItems[i].handler();
        if (g_sound) {
            thr_join(g_sound);
            g_sound = nullptr;
        }
    }
}

} // namespace

void sound_stop_request() {
    sound_stop = 1;
}

void sound_menu() {
    if (burn_mode) {
        burn_in();
        return;
    }
    con_reopen();
    g_menu.selected = 0;
    redraw();
    g_monitor_run = 1;
    sound_stop = 0;
    KernelThread* monitor = start(headset_monitor);
    for (;;) {
        con_flush_input();
        u32 key = con_getkey();
        join_sound();
        if (key == kHeadsetKey) {
            con_printat(1, 22, "Headset Button Press");
            con_flush();
            sleep_ticks(1000 * kMs);
            con_clearline(22);
            con_flush();
            continue;
        }
        if (key != kSelect && key != kRight && key != kUp && key != kDown && key != kLeft &&
            key != kEnd)
            kprintf("%04ux %c\n", key, int(key & 0xFF));
        if (!screen_menu_key(&g_menu, key, redraw)) break;
    }
    g_monitor_run = 0;
    if (monitor) thr_join(monitor);
}
