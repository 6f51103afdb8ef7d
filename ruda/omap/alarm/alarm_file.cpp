// The alarm file on the user volume: read whole into the record, written to the ".new" file that
// then replaces the ".dat" file.
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/alarm/alarm.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 kMaxFile = 16384; // the longest text the record can give is far below this

// The whole file in a heap block with a zero after it; null when it does not open, is too long
// or does not read whole.
char* read_whole(u32 volume, const char* path, u32* size) {
    FfsFile* f = ffs_open(volume, path, "r");
    if (!f || is_error_ptr(f)) return nullptr;
    u32 n = ffs_size(f);
    char* text = nullptr;
    if (!is_error(n) && n <= kMaxFile) {
        text = static_cast<char*>(emalloc(n + 1));
        if (is_error_ptr(text)) text = nullptr;
    }
    if (text && (n ? fs_read(text, 1, n, f) : 0) != n) {
        efree(text);
        text = nullptr;
    }
    ffs_close(f);
    if (text) {
        text[n] = 0;
        *size = n;
    }
    return text;
}

} // namespace

void alarm_forget() {
    if (alarm_state.record) efree(alarm_state.record);
    alarm_state.record = nullptr;
}

u32 alarm_read() {
    int volume = ffs_user_volume();
    if (volume < 0) return 0;
    u32 size = 0;
    char* text = read_whole(u32(volume), kAlarmFile, &size);
    if (!text) text = read_whole(u32(volume), kAlarmNewFile, &size);
    if (!text) return 0;
    // A fresh record, so that a text that is no alarm leaves the loaded one as it was.
    AlarmRecord* r = static_cast<AlarmRecord*>(emalloc(sizeof(AlarmRecord)));
    if (is_error_ptr(r)) r = nullptr;
    bool ok = r && alarm_parse(text, size, r);
    efree(text);
    if (!ok) {
        if (r) efree(r);
        return 0;
    }
    alarm_forget();
    alarm_state.record = r;
    return 1;
}

ErrorCode alarm_write() {
    AlarmRecord* r = alarm_state.record;
    int volume = ffs_user_volume();
    if (!r || volume < 0) return kFfsErrNotOpen;
    // The index names the snooze picture shown next: the intervals elapsed plus one, within the
    // pictures there are, and never 0 (that would read back as not snoozing).
    u32 index = alarm_state.snooze_count + 1;
    if (r->pictures >= 1 && index > r->pictures - 1) index = r->pictures - 1;
    if (index < 1) index = 1;
    char* text = static_cast<char*>(emalloc(kMaxFile));
    if (is_error_ptr(text)) return kFfsErrNoMemory;
    u32 length = alarm_format(r, index, text, kMaxFile);
    FfsFile* f = ffs_open(u32(volume), kAlarmNewFile, "w");
    if (!f || is_error_ptr(f)) {
        efree(text);
        return f ? ptr_word(f) : kFfsErrGeneric;
    }
    u32 written = ffs_write(text, 1, length, f);
    efree(text);
    ErrorCode closed = ffs_close(f);
    // A short or failed write keeps the old file: the new one goes, and nothing else changes.
    if (written != length || closed != 0) {
        ffs_delete(u32(volume), kAlarmNewFile);
        return is_error(written) ? written : closed ? closed : kFfsErrNoSpace;
    }
    ffs_delete(u32(volume), kAlarmFile);
    return ffs_rename(u32(volume), kAlarmNewFile, kAlarmFile);
}
