// libFuzzer target: what the modem hands the handset. First the firmware file "/gsm/gsm.raw"
// (raw or zipped) is loaded into code memory and the image file "/gsm/backup.ffs" (plain or
// enciphered) is taken as the held image; then the modem's mailbox messages are served as the
// mailbox thread serves them: abort reports with their dump of modem memory, command replies,
// the image request with its offset and size, and the channel notifications.
//
// Input: u16 firmware length, the firmware, u16 image length, the image, then records of 17
// bytes (the mailbox, its four message words). Code memory is a 4 MB area of which only what
// was allocated is addressable, so that a dump or an image copy beyond the firmware's code
// memory faults. What a dump wrote must equal modem memory, and an image request answered as
// restored must have put the held image at its offset.
#include <sanitizer/asan_interface.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/time/timer.h"
#include "tests/support/host_kernel.h"

namespace {

constexpr u32 kMb = 1u << 20, kCodeArea = 4 * kMb;
constexpr u32 kRefused = 0x80000001u; // an error code
alignas(1 << 20) u8 g_code[kCodeArea];
u32 g_code_allocated; // bytes of g_code handed out, 0 when free

u16 g_mailbox_regs[0x800 / 2];

// The files the code opens, by path; a written file collects what was written.
struct HostFile {
    std::string path;
    std::vector<u8> bytes;
    u32 read;
    bool open;
};
std::vector<HostFile> g_files;
HostFile* g_last_dump;

struct Restore {
    bool sent;
    u8 restored; // the message's byte 4: the image was put into modem memory
};
Restore g_restore;

jmp_buf g_stop;
bool g_stopping;

HostFile* find_file(const std::string& path) {
    for (HostFile& f : g_files)
        if (f.path == path) return &f;
    return nullptr;
}

void add_file(const char* path, const u8* data, u32 length) {
    g_files.push_back({path, std::vector<u8>(data, data + length), 0, false});
}

u32 take16(const u8*& p, size_t& left) {
    if (left < 2) {
        left = 0;
        return 0;
    }
    u32 v = u32(p[0]) | u32(p[1]) << 8;
    p += 2, left -= 2;
    return v;
}

bool branch_table(const u8* p) {
    for (u32 i = 0; i < 8; i++)
        if (p[4 * i + 3] != 0xEA || p[4 * i + 2] != 0x00) return false;
    return true;
}

void check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_gsm_mbox: %s\n%s", what, host_kernel::take_output().c_str());
    abort();
}

void post(u32 n, const u8 words[16]) {
    for (u32 i = 0; i < 8; i++)
        g_mailbox_regs[(MB_FROM_MODEM + MB_SLOT_STRIDE * n) / 2 + i] =
            u16(words[2 * i] | words[2 * i + 1] << 8);
    g_mailbox_regs[MB_PENDING / 2] |= u16(1u << n);
}

u32 word(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

void serve_record(u32 n, const u8* w) {
    g_last_dump = nullptr;
    g_restore = {};
    bool held = gsm.held_image != nullptr;
    std::vector<u8> image;
    if (held)
        image.assign(static_cast<u8*>(gsm.held_image),
                     static_cast<u8*>(gsm.held_image) + gsm.held_length);
    post(n, w);
    if (setjmp(g_stop) == 0) {
        g_stopping = true;
        gsm_mbox_serve_pending();
        g_stopping = false;
        check(!(n == 0 && word(w) == 1), "an abort report did not stop the system");
    } else {
        g_stopping = false;
        check(n == 0 && word(w) == 1, "the system stopped on a message that is no abort report");
        // The dump, when written, holds the modem memory the report named.
        u32 offset = word(w + 8), length = word(w + 12);
        if (g_last_dump) {
            u32 at = gsm_modem_memory(offset, length);
            check(at != 0, "a dump was written of memory the modem does not have");
            check(g_last_dump->bytes.size() == length &&
                      (length == 0 ||
                       memcmp(g_last_dump->bytes.data(), word_ptr<u8>(at), length) == 0),
                  "the dump differs from modem memory");
        }
    }
    check((g_mailbox_regs[MB_PENDING / 2] & (1u << n)) == 0, "a message was left pending");
    if (n == 1 && u16(word(w)) == 0x1020) {
        check(g_restore.sent, "the image request was not answered");
        u32 offset = word(w + 4), size = word(w + 8);
        if (g_restore.restored) {
            check(held && image.size() == size, "an image of another length was restored");
            u8* at = word_ptr<u8>(gsm_modem_memory(offset, size));
            check(at != nullptr && memcmp(at, image.data(), size) == 0,
                  "the restored image differs from the held one");
        }
    }
}

} // namespace

// The mailbox registers: a pending bit is cleared by writing it.
extern "C" u16 reg_read16(u32 addr) {
    u32 off = addr - ptr_word(g_mailbox_regs);
    if (off >= sizeof g_mailbox_regs) abort();
    return g_mailbox_regs[off / 2];
}
extern "C" void reg_write16(u32 addr, u16 v) {
    u32 off = addr - ptr_word(g_mailbox_regs);
    if (off >= sizeof g_mailbox_regs) abort();
    if (off == MB_PENDING)
        g_mailbox_regs[off / 2] &= u16(~v);
    else
        g_mailbox_regs[off / 2] = v;
}

// Code memory.
u32 vm_paging_on;
u32 vm_allocphys_aligned(u32 size, u32) {
    if (g_code_allocated || size > kCodeArea) return kRefused;
    g_code_allocated = size;
    ASAN_UNPOISON_MEMORY_REGION(g_code, size);
    return ptr_word(g_code);
}
void vm_freephys(u32 pa, u32 length) {
    if (pa != ptr_word(g_code) || length != g_code_allocated) abort();
    ASAN_POISON_MEMORY_REGION(g_code, kCodeArea);
    g_code_allocated = 0;
}
u32 vmem_map_physical(u32, u32 pa, u32, u32) {
    return pa;
}
void dcache_clean_all() {}

// The modem's files on the flash.
u32 ffs_mountall() {
    return 0;
}
FfsFile* ffs_open(u32, const char* path, const char* mode) {
    HostFile* f = find_file(path);
    if (mode[0] == 'w') {
        if (!f) {
            g_files.push_back({path, {}, 0, false});
            f = &g_files.back();
        }
        f->bytes.clear();
        if (std::string(path).rfind("/gsm/dump.", 0) == 0) g_last_dump = f;
    }
    if (!f || f->open) return word_ptr<FfsFile>(kRefused);
    f->open = true;
    f->read = 0;
    return reinterpret_cast<FfsFile*>(f);
}
FfsFile* ffs_open_w(u32 volume, const u16* path, u32 count, const char* mode) {
    std::string narrow;
    for (u32 i = 0; i < count; i++)
        narrow += char(path[i]);
    return ffs_open(volume, narrow.c_str(), mode);
}
ErrorCode ffs_close(FfsFile* f) {
    reinterpret_cast<HostFile*>(f)->open = false;
    return 0;
}
u32 ffs_size(FfsFile* f) {
    return u32(reinterpret_cast<HostFile*>(f)->bytes.size());
}
u32 fs_read(void* buffer, u32 size, u32 count, FfsFile* f) {
    HostFile& h = *reinterpret_cast<HostFile*>(f);
    u32 n = size * count, left = u32(h.bytes.size()) - h.read;
    if (n > left) n = left;
    if (n) memcpy(buffer, h.bytes.data() + h.read, n);
    h.read += n;
    return n / (size ? size : 1);
}
u32 ffs_write(const void* buffer, u32 size, u32 count, FfsFile* f) {
    HostFile& h = *reinterpret_cast<HostFile*>(f);
    const u8* p = static_cast<const u8*>(buffer);
    h.bytes.insert(h.bytes.end(), p, p + size * count);
    return count;
}
ErrorCode ffs_delete(u32, const char* path) {
    for (size_t i = 0; i < g_files.size(); i++)
        if (g_files[i].path == path) {
            if (g_last_dump == &g_files[i]) g_last_dump = nullptr;
            g_files.erase(g_files.begin() + long(i));
            return 0;
        }
    return kRefused;
}
ErrorCode ffs_create(u32, const char*) {
    return 0;
}

// The image's cipher, the die identification and the clock.
u64 chip_die_id() {
    return 0x0123456789ABCDEFull;
}
s32 des_crypt(u32 k0, u32 k1, u32, void* data, u32 length) {
    u8* p = static_cast<u8*>(data);
    for (u32 i = 0; i < length; i++)
        p[i] ^= u8(k0 >> (8 * (i & 3))) ^ u8(k1 >> (8 * (i & 3)));
    return 0;
}
u32 rtc_get_seconds() {
    return 1000;
}
extern const u8 gsm_default_ffs_zip[] = {0};
extern const u32 gsm_default_ffs_zip_size = 0;

// The link's own neighbours: the answer to the image request, the threads it starts.
s32 gsm_mbox_command(u32 code, void* message) {
    if (code == GC_FFS_RESTORE_REQ) {
        g_restore.sent = true;
        g_restore.restored = static_cast<u8*>(message)[4];
    }
    return 0;
}
u32 gsm_audio_profiles_sync(u32) {
    return 0;
}
u32 gsmport_init() {
    return 0;
}
bool at_console_wanted_at_boot() {
    return false;
}
void at_console_start() {}
u32 thr_current_word; // no scheduler: nothing is started
KernelThread* thr_create(ThreadGroup*, ThreadEntry, u32) {
    abort();
}
void thr_set_priority(KernelThread*, s32) {}
u32 mon_enter(volatile Monitor*) {
    return 0;
}
u32 mon_exit(volatile Monitor*) {
    return 0;
}
u32 mon_notify(volatile Monitor*, u32) {
    return 0;
}
void sem_signal_noyield(Semaphore*) {}
// The mailbox thread's own waits and the command side's polls, never reached here.
Semaphore* sem_create() {
    abort();
}
u32 sem_wait(Semaphore*) {
    abort();
}
s32 sem_set_count(Semaphore*, s32) {
    abort();
}
void irq_attach(Semaphore*, u32) {}
void irq_ack(u32) {}
u32 sleep_ticks(u64) {
    abort();
}
void timer_start(KernelTimer*, u64) {}
void timer_disarm(KernelTimer*) {}
// A pointer above 4 GB stored in a word: a fault of the code under test.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
void panic(const char*, int, const char*, ...) {
    if (!g_stopping) abort();
    longjmp(g_stop, 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        ASAN_POISON_MEMORY_REGION(g_code, kCodeArea);
        return true;
    }();
    (void)ready;
    const u8* p = data;
    size_t left = size;
    u32 firmware = take16(p, left);
    if (firmware > left) firmware = u32(left);
    add_file("/gsm/gsm.raw", p, firmware);
    p += firmware, left -= firmware;
    u32 image = take16(p, left);
    if (image > left) image = u32(left);
    add_file("/gsm/backup.ffs", p, image);
    p += image, left -= image;

    gsm = GsmLink{};
    gsm.mbox = ptr_word(g_mailbox_regs);
    memset(g_mailbox_regs, 0, sizeof g_mailbox_regs);
    if (gsmLoadCodeImage()) {
        check(gsm.code_virt == ptr_word(g_code) && gsm.code_size <= kCodeArea &&
                  gsm_code_size_round(gsm.code_size) == g_code_allocated,
              "the firmware's code memory does not match its size");
        check(branch_table(g_code), "firmware without its vector table was taken");
    } else {
        check(g_code_allocated == 0, "a refused firmware kept its code memory");
    }
    omap_run_mode = gsm_choose_image();
    if (gsm.held_image)
        check(gsm.held_length >= 4 && memcmp(gsm.held_image, "Ffs#", 4) == 0,
              "an image without its magic is held");

    for (; left >= 17; p += 17, left -= 17)
        serve_record(p[0] % GSM_MAILBOXES, p + 1);

    gsm_drop_held_image();
    if (gsm.code_phys) vm_freephys(gsm.code_phys, gsm_code_size_round(gsm.code_size));
    g_files.clear();
    host_kernel::take_output();
    return 0;
}
