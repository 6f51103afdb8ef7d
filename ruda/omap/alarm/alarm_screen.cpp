// The alarm screen of an alarm start-up: the alarm's pictures and its sound, then a key stops
// the alarm, snoozes it or lets the start-up go on; without a key the handset powers off again.
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/grl/splash/splash.h"
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"
#include "ruda/omap/alarm/alarm.h"
#include "ruda/omap/board_services/board_services.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/power/vibrator.h"
#include "ruda/port/sound/ksound.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr s32 kThreadPriority = 10;
constexpr u64 kSoundDelayTicks = 6500000; // 1 s
constexpr s32 kVolume = 100;
constexpr u32 kMaxFile = 0x400000; // 4 MB: a larger picture or sound is not read

struct Player {
    KernelSound* sound;
    KernelThread* thread;
    Semaphore* done;
    LockWord lock;
    volatile bool playing;
};
Player g_player;

u8* read_whole(const char* path, u32* size) {
    int volume = ffs_user_volume();
    if (volume < 0) return nullptr;
    FfsFile* f = ffs_open(u32(volume), path, "r");
    if (!f || is_error_ptr(f)) return nullptr;
    u32 n = ffs_size(f);
    u8* data = nullptr;
    if (!is_error(n) && n <= kMaxFile) {
        data = static_cast<u8*>(emalloc(n ? n : 1));
        if (is_error_ptr(data)) data = nullptr;
    }
    if (data && (n ? fs_read(data, 1, n, f) : 0) != n) {
        efree(data);
        data = nullptr;
    }
    ffs_close(f);
    if (data) *size = n;
    return data;
}

// Plays the sound again and again while it is on.
u32 player_thread(u32) {
    Player& p = g_player;
    lock_acquire(&p.lock);
    while (p.playing) {
        bool started = sound_play(p.sound, kVolume, p.done);
        lock_release(&p.lock);
        // A sound the engine does not take is tried again a second later.
        u32 r = started ? sem_wait(p.done) : sleep_ticks(kSoundDelayTicks);
        lock_acquire(&p.lock);
        if (r != 0) break;
    }
    lock_release(&p.lock);
    return 0;
}

void start_sound(const AlarmRecord* r) {
    u32 size = 0;
    u8* data = read_whole(alarm_field(r, kAlarmSound), &size);
    if (!data) return;
    KernelSound* sound = wav_sound_create(data, size);
    efree(data);
    if (!sound || is_error_ptr(sound)) return;
    Semaphore* done = sem_create();
    if (is_error_ptr(done)) {
        sound_release(sound);
        return;
    }
    sleep_ticks(kSoundDelayTicks);
    Player& p = g_player;
    p.sound = sound;
    p.done = done;
    p.playing = true;
    KernelThread* t = thr_create(nullptr, player_thread, 0);
    if (is_error_ptr(t)) {
        p.thread = nullptr;
        return;
    }
    thr_joinable(t);
    p.thread = t;
    thr_set_priority(t, kThreadPriority);
}

void stop_sound() {
    Player& p = g_player;
    lock_acquire(&p.lock);
    p.playing = false;
    if (p.sound) sound_stop(p.sound);
    lock_release(&p.lock);
    if (!p.sound) return;
    vibrate_stop();
    // The stop above ended the play it waits for (or it sleeps a second before trying again).
    if (p.thread) thr_join(p.thread);
    sound_release(p.sound);
    sem_destroy(p.done);
    p = Player{};
}

// Shows the background, or the overdue picture once the snoozes have used up their pictures,
// and the snooze picture of this interval; false when a picture does not open.
bool show_pictures(const AlarmRecord* r, u32 count) {
    bool overdue = count >= r->pictures;
    u32 size = 0;
    u8* main = read_whole(alarm_field(r, overdue ? kAlarmOverdue : kAlarmBackground), &size);
    if (!main) return false;
    u8* snooze = nullptr;
    u32 snooze_size = 0;
    if (!overdue) {
        snooze = read_whole(alarm_field(r, kAlarmSnoozeFirst + kAlarmFieldBytes * count),
                            &snooze_size);
        if (!snooze) {
            efree(main);
            return false;
        }
    }
    grl_put_image_centered(main, size);
    efree(main);
    if (snooze) {
        grl_put_image_at(snooze, snooze_size, r->x, r->y);
        efree(snooze);
    }
    return true;
}

void clear_snoozing(AlarmRecord* r) {
    if (!r->snoozing) return;
    r->snoozing = 0;
    alarm_write();
}

enum class Outcome { PowerOff, Start };

// Waits for the timer or a key that ends the screen.
Outcome wait_for_end(AlarmRecord* r, KernelTimer* timer, Semaphore* wake) {
    for (;;) {
        sem_wait(wake);
        if (timer_has_fired(timer)) {
            stop_sound();
            clear_snoozing(r);
            return Outcome::PowerOff;
        }
        u32 key = alarm_state.key;
        alarm_state.key = 0;
        if (key == kAlarmKeyStop || key == kAlarmKeyStopToo) {
            stop_sound();
            clear_snoozing(r);
            rtc_set_alarm(alarm_next_time(r->when));
            return Outcome::PowerOff;
        }
        if (key == kAlarmKeySnooze) {
            stop_sound();
            r->snoozing = 1;
            alarm_write();
            rtc_set_alarm(alarm_snooze_next(r->when, r->interval));
            return Outcome::PowerOff;
        }
        if (key == kAlarmKeyStart) return Outcome::Start;
    }
}

} // namespace

u32 alarm_boot(u32 force) {
    if (!force && !rtc_alarm_flag) return 0;
    if (!alarm_read()) return 0;
    AlarmRecord* r = alarm_state.record;
    alarm_now();
    alarm_state.snooze_count = r->snoozing ? alarm_snooze_count(r->when, r->interval) : 0;
    if (rtc_alarm_flag) alarm_screen_loaded = 1;
    // The pictures come before the watcher and the timer, so that a screen that cannot show
    // leaves no thread behind that would take the start-up's keys.
    if (!show_pictures(r, alarm_state.snooze_count)) {
        alarm_forget();
        return 0;
    }
    Semaphore* wake = sem_create();
    if (is_error_ptr(wake)) {
        alarm_forget();
        return 0;
    }
    KernelTimer* timer = timer_create(wake);
    if (is_error_ptr(timer)) {
        sem_destroy(wake);
        alarm_forget();
        return 0;
    }
    alarm_state.key = 0;
    KernelThread* watcher = thr_create(nullptr, alarm_key_watch, ptr_word(wake));
    if (is_error_ptr(watcher)) {
        timer_destroy(timer);
        sem_destroy(wake);
        alarm_forget();
        return 0;
    }
    thr_joinable(watcher);
    thr_set_priority(watcher, kThreadPriority);
    timer_start(timer, kAlarmScreenTicks);
    start_sound(r);
    if (wait_for_end(r, timer, wake) == Outcome::PowerOff) {
        timer_destroy(timer);
        alarm_forget();
        pmgr_power_off();
        // Only a power-off that failed comes back here; the start-up goes on without the screen.
        return 0;
    }
    stop_sound();
    grl_put_image_centered(splash_picture, splash_picture_size);
    clear_snoozing(r);
    timer_destroy(timer);
    thr_join(watcher);
    sem_destroy(wake);
    alarm_forget();
    return 1;
}

void alarm_start(u32 force) {
    alarm_boot(force);
}
