// The alarm clock that survives power-off: the alarm file "/veltra/alarmClock/alarmClock.dat" on
// the user volume, the real-time clock's alarm programmed from it before the handset powers off,
// and the alarm screen that an alarm start-up runs before the Java platform starts.
#pragma once

#include "ruda/omap/alarm/alarm_record.h"
#include "ruda/port/errors/errors.h"

struct Semaphore;

constexpr char kAlarmFile[] = "/veltra/alarmClock/alarmClock.dat";
constexpr char kAlarmNewFile[] = "/veltra/alarmClock/alarmClock.new";

// Keys of the alarm screen.
constexpr u32 kAlarmKeyStop = 0xE0A7, kAlarmKeyStopToo = 0xE0C4, kAlarmKeySnooze = 0xE0C1,
              kAlarmKeyStart = 0xE0AF;
// How long the screen waits for a key before the handset powers off again (60 s).
constexpr u64 kAlarmScreenTicks = 390000000ull;

// The alarm code's state: the record read last, the clock read last, the snooze intervals
// elapsed, and the key the watcher saw last.
struct AlarmState {
    AlarmRecord* record; // null when no file is loaded
    u32 now;             // true seconds, as alarm_now read them last
    u32 snooze_count;
    volatile u32 key;
};
extern AlarmState alarm_state;

// Reads the file (the ".new" file when there is no ".dat") into a fresh record that replaces
// alarm_state.record. 1 when the file was read whole and holds an alarm, else 0 (the loaded
// record, if any, stays).
u32 alarm_read();
// Writes alarm_state.record to the ".new" file, deletes the ".dat" file and renames the new one
// to it. The rename's result, the open error, or the write error (then nothing is deleted).
ErrorCode alarm_write();
// Frees the loaded record.
void alarm_forget();

// The alarm screen, when forced or when the real-time clock's alarm started the handset: 1 when
// it ran and the start-up is to go on, else 0.
u32 alarm_boot(u32 force);
// The start-up sequence's call: the alarm screen when the clock's alarm started the handset.
void alarm_start(u32 force);
// 1 after the real-time clock's alarm is set from the file, 0 without a file.
u32 alarm_arm_for_poweroff();
// The power manager's last step before the modem cuts the power.
void alarm_power_off_prepare();
// The same through the clock's waiting alarm, which it waits for: 1 when the wait ended (the
// alarm came, or the wait was cancelled), 0 when it was interrupted or refused, or without a file.
u32 alarm_arm_and_wait();

// Times: true seconds (the clock plus the drift); a day is 86400 s.
u32 alarm_today();
u32 alarm_next_time(u32 time_of_day);
u32 alarm_snooze_count(u32 time_of_day, u32 interval);
u32 alarm_snooze_next(u32 time_of_day, u32 interval);
u32 alarm_now();
// Thread body: console keys one by one into alarm_state.key, each signalling the semaphore (its
// argument); ends with 0 after the key 0xE0AF.
u32 alarm_key_watch(u32 semaphore);
