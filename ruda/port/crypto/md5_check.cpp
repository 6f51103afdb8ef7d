// The image check: the build writes the MD5 digests of .text (from the image start to the end of
// .text) and of .rodata into .text.md5 and .rodata.md5; a thread at priority 2 recomputes them
// when the system is otherwise idle, stops the system on a mismatch and logs a match.
#include "ruda/port/crypto/md5_check.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/board/md5_digest.h"
#include "ruda/port/print/print.h"

// The stored digests, written into the linked image by md5stamp. Read through volatile so that
// their build-time zeros are never folded into the comparison.
extern "C" {
__attribute__((section(".md5.text"), used)) const volatile u8 text_md5[16] = {};
__attribute__((section(".md5.rodata"), used)) const volatile u8 rodata_md5[16] = {};
// Bounds that the image's layout defines; absent (0) in executables without it.
extern char __md5_text_end[] __attribute__((weak));
extern char __md5_rodata_start[] __attribute__((weak));
extern char __md5_rodata_end[] __attribute__((weak));
}

namespace {

constexpr u32 kImageStart = 0x10400000u;

bool has_digests() {
    return __md5_text_end && __md5_rodata_start && __md5_rodata_end &&
           ptr_word(__md5_text_end) > kImageStart &&
           ptr_word(__md5_rodata_end) >= ptr_word(__md5_rodata_start);
}

bool matches(u32 start, u32 end, const volatile u8* stored) {
    u8 digest[16];
    md5_digest(digest, word_ptr<const void>(start), end - start);
    u8 differ = 0;
    for (u32 i = 0; i < 16; i++)
        differ |= digest[i] ^ stored[i];
    return differ == 0;
}

u32 check_thread(u32) {
    thr_yield();
    if (!md5_check_sections())
        panic(__FILE__, __LINE__, "MD5 hash verification failed - kernel corrupt");
    kprintf("MD5 hash verification ok\n");
    return 0;
}

} // namespace

u32 md5_check_sections() {
    if (!has_digests()) return 1;
    bool text = matches(kImageStart, ptr_word(__md5_text_end), text_md5);
    bool rodata = matches(ptr_word(__md5_rodata_start), ptr_word(__md5_rodata_end), rodata_md5);
    return text && rodata ? 1 : 0;
}

void md5_check_start() {
    if (!has_digests()) return;
    KernelThread* t = thr_create(nullptr, check_thread, 0);
    if (is_error_ptr(t))
        panic(__FILE__, __LINE__, "no thread for the image check: %R", ptr_word(t));
    thr_set_priority(t, 2);
}
