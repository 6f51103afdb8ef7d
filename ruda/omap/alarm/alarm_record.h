// The alarm clock's settings as the alarm file holds them: a 4096-byte block of paths and texts
// and the numbers beside it, with the file's text form read and written by alarm_text.cpp.
#pragma once

#include "ruda/port/types.h"

constexpr u32 kAlarmTextBytes = 4096;
constexpr u32 kAlarmFieldBytes = 256; // each field: at most 255 characters and a zero
constexpr u32 kAlarmSnoozePictures = 10;
// Field offsets in the text block.
constexpr u32 kAlarmBackground = 0;
constexpr u32 kAlarmSnoozeFirst = 256; // picture i at 256 + 256 * i
constexpr u32 kAlarmOverdue = 2816;
constexpr u32 kAlarmSound = 3072;
constexpr u32 kAlarmAction = 3328;
constexpr u32 kAlarmMimeType = 3584;
constexpr u32 kAlarmSoundUri = 3840;

// The directory of the alarm file, before every file name the file gives.
constexpr char kAlarmDir[] = "/veltra/alarmClock/";

struct AlarmRecord {
    char text[kAlarmTextBytes];
    u32 when;     // seconds after midnight
    u32 snoozing; // 0 or 1
    u32 interval; // snooze interval in seconds
    u32 pictures; // snooze pictures given
    s32 x, y;     // where the snooze picture goes
    s32 drift;    // the real-time clock's drift in seconds
};

inline char* alarm_field(AlarmRecord* r, u32 offset) {
    return r->text + offset;
}
inline const char* alarm_field(const AlarmRecord* r, u32 offset) {
    return r->text + offset;
}

// Clears the record and reads the file's text into it. Lines end with a line feed (carriage
// returns before it are dropped); lines starting with '#', lines without '=' and a last line
// without line feed are ignored, as are unknown keys and values that do not parse. True when the
// text gave a valid "WHEN" (four digits HHMM of a time of day); without one the text is no alarm.
bool alarm_parse(const char* text, u32 length, AlarmRecord* r);

// The record as the file's text, with "SNOOZEINDEX" = snooze_index when snoozing. Returns the
// length; the text is cut at size - 1 and always ends with a zero (size > 0).
u32 alarm_format(const AlarmRecord* r, u32 snooze_index, char* out, u32 size);

// The part of the path after the last '/', or the whole path without one; "." when that part is
// empty.
const char* alarm_path_basename(const char* path);
