// The media framework's log file: text gathered in a 32 KiB buffer and appended to
// "pvdebug.log" in the FAT root when more than half of it is used and at close; without a FAT
// volume the text goes to the thread group's standard output. After the file could not be made
// or opened once, the text goes to standard output too.
#include <cstdarg>

#include "kits/mediakit/kit_log.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/print/print.h"
#include "ruda/pvmedia/file/veltra_file.h"

namespace {

char g_buffer[FKPRINT_BUFFER + 1];
u32 g_position;
FatFile* g_file;
LockWord g_lock;

const u16 kName[] = {'p', 'v', 'd', 'e', 'b', 'u', 'g', '.', 'l', 'o', 'g'};
constexpr u32 kNameLength = sizeof kName / sizeof kName[0];
constexpr u32 kPiece = 512;

bool failed_ptr(const void* p) {
    return !p || is_error_ptr(p);
}

void report_unopened() {
    char line[100];
    ksnprintf(line, sizeof line, "Unable to open logging file %ls\n", u"pvdebug.log");
    kprintf("vesk/ruda/pvmedia/fkprint:%d: %s", 33, line);
}

void open_log() {
    FatEntry* root = fat_lookup(nullptr, nullptr, 0);
    if (failed_ptr(root)) {
        kprintf("No FAT filesystems present");
        return;
    }
    FatEntry* entry = fat_lookup(root, kName, kNameLength);
    if (is_error_ptr(entry) && (ptr_word(entry) & 0xFFFF0000u) == VFILE_E_NOT_FOUND)
        entry = fat_create(root, kName, kNameLength);
    fat_entry_put(root);
    if (failed_ptr(entry)) {
        report_unopened();
        return;
    }
    FatFile* file = fat_entry_open(entry, kFatWrite);
    u32 size = fat_entry_size(entry);
    fat_entry_put(entry);
    if (is_error_ptr(file)) {
        kprintf("debug file is a directory?? <%E>", ptr_word(file));
        report_unopened();
        return;
    }
    if (!file) {
        kprintf("nil mypos");
        report_unopened();
        return;
    }
    fat_seek(file, s32(size));
    g_file = file;
}

void flush_locked() {
    if (!g_file) open_log();
    if (g_position == 0) return;
    if (g_file) {
        fat_write(g_file, g_buffer, s32(g_position));
    } else {
        // Standard output formats into 1 KB: the text goes in pieces that fit.
        for (u32 at = 0; at < g_position; at += kPiece) {
            u32 end = at + kPiece < g_position ? at + kPiece : g_position;
            char kept = g_buffer[end];
            g_buffer[end] = 0;
            stdio_printf("%s", g_buffer + at);
            g_buffer[end] = kept;
        }
    }
    g_position = 0;
}

} // namespace

void fkprint_printf(const char* format, ...) {
    lock_acquire(&g_lock);
    va_list ap;
    va_start(ap, format);
    int room = int(FKPRINT_BUFFER - g_position);
    if (room > 1) {
        int n = kvsnprintf(g_buffer + g_position, room, format, ap);
        // Cut at the end of the buffer (the formatter keeps one byte for its terminator).
        if (n > room - 1) n = room - 1;
        if (n > 0) g_position += u32(n);
    }
    va_end(ap);
    if (g_position > FKPRINT_BUFFER / 2) flush_locked();
    lock_release(&g_lock);
}

void fkprint_close() {
    lock_acquire(&g_lock);
    flush_locked();
    if (g_file) {
        fat_file_close(g_file);
        fat_file_release(g_file);
    }
    g_file = nullptr;
    lock_release(&g_lock);
}

namespace {

void kit_line(const char* line) {
    fkprint_printf("%s", line);
}

} // namespace

void fkprint_attach_kit_log(bool on) {
    kit_log_set_sink(on ? kit_line : nullptr);
}

u32 fkprint_buffered() {
    return g_position;
}
