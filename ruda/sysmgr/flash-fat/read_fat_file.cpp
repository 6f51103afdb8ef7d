// Whole FAT files into memory, and waiting for the SD card's volume.
#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"
#include "ruda/sysmgr/condialog.h"
#include "ruda/sysmgr/flash-fat/flash_fat.h"

namespace {
constexpr u32 kPiece = 0x20000;
constexpr u64 kQuietTicks = 32500000; // 5 s
constexpr u64 kRetryTicks = 3185000;  // 490 ms
constexpr ErrorCode kReadFailed = 0x80700000u;
} // namespace

void* readFatFile(const u16* name, u32* size_out) {
    FatFile* file = nullptr;
    FatEntry* entry = fat_open_for_read(name, &file);
    if (is_error_ptr(entry)) return entry;
    s32 size = fat_size(file);
    void* result;
    u8* buffer = static_cast<u8*>(emalloc(u32(size) + 1));
    if (size < 0 || is_error_ptr(buffer) || !buffer) {
        char text[48];
        ksnprintf(text, sizeof text, "Cannot alloc memory: %d", size);
        con_error_code(text, size < 0 ? u32(size) : ptr_word(buffer));
        result = word_ptr<void>(size < 0 ? u32(size) : kReadFailed);
    } else {
        u32 got = 0;
        while (got < u32(size)) {
            con_progress_show("Reading file ...", s32(got), size);
            u32 piece = u32(size) - got < kPiece ? u32(size) - got : kPiece;
            s32 n = fat_read_upto(file, buffer + got, piece);
            if (n <= 0) break;
            got += u32(n);
        }
        con_progress_done();
        if (got == u32(size)) {
            *size_out = got;
            result = buffer;
        } else {
            char narrow[128];
            u32 i = 0;
            for (; name[i] && i + 1 < sizeof narrow; i++)
                narrow[i] = char(name[i]);
            narrow[i] = 0;
            char text[160];
            ksnprintf(text, sizeof text, "File read failed: %s", narrow);
            con_error(text);
            efree(buffer);
            result = word_ptr<void>(kReadFailed);
        }
    }
    fat_file_close(file);
    fat_file_release(file);
    fat_entry_put(entry);
    return result;
}

void wait_for_fat_volume() {
    u64 start = ticks_now();
    for (;;) {
        static const u16 kRoot[1] = {0};
        FatEntry* root = fat_lookup(nullptr, kRoot, 0);
        if (!is_error_ptr(root)) {
            fat_entry_put(root);
            return;
        }
        // After 5 s every try asks for the card; the tries stay 490 ms apart either way, so that
        // a box answered at once does not turn the wait into a busy loop.
        if (ticks_now() - start >= kQuietTicks) con_error_code("Insert SD card", ptr_word(root));
        sleep_ticks(kRetryTicks);
    }
}
