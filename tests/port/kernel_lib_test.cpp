// Kernel-side parts of the library on the simulated handset: kprintf through the debug-print
// system call, stdio_printf through the standard output device, panic texts, the hash table,
// the binary heap and UTF-16 copies on the kernel heap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ruda/arm/cpu.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/sched/group.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/port/board/debug_print.h"
#include "ruda/port/dev/console.h"
#include "ruda/port/lib/bheap.h"
#include "ruda/port/lib/hashtable.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

TEST(DebugConsole, KprintfIndentsLinesAndSendsCarriageReturns) {
    RunResult r = run_kernel([] {
        boot_memory();
        swi_init();
        con_debug_init();
        kprintf("<a\nb");
        kprintf_indent(2);
        kprintf("\nc\n");
        kprintf("d %R\n", 0x80720005u);
        kprintf_indent(-10); // never below zero
        kprintf("e\n");
        kprintf_indent(1);
        // From user mode the call goes through the supervisor call.
        arm_cpsr_write(PSR_USR | PSR_I | PSR_F);
        int n = kprintf("f%d\n", 42);
        KCHECK(n == 4);
        KCHECK(kprintf("%s", "") == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(
        r.output.find("<a\r\nb\r\n  c\r\n  d No such file or directory (0x5)\r\ne\r\n f42\r\n"),
        std::string::npos)
        << r.output;
}

TEST(DebugConsole, KprintfCutsAtOneKilobyte) {
    RunResult r = run_kernel([] {
        boot_memory();
        swi_init();
        con_debug_init();
        int n = kprintf("[%2000d]", 1);
        KCHECK(n == 1023);
        kprintf("|end|");
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    size_t at = r.output.find('[');
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(r.output.substr(at + 1023, 5), "|end|");
}

TEST(DebugConsole, StdioPrintfWritesToTheStandardOutputDevice) {
    RunResult r = run_kernel([] {
        boot_memory();
        swi_init();
        con_debug_init();
        dbgcon_std_init();
        int n = stdio_printf("out %s\n", "line");
        KCHECK(n == 9);
        KCHECK(group_std_device(1) == ptr_word(&dbgcon_device));
        KCHECK(group_std_device(3) == 0);
        // A direct transfer returns the bytes moved.
        char text[] = "xyz\n";
        IoVector out = {ptr_word(text), 4, 0};
        KCHECK(chardev_transfer(&dbgcon_device, &out, nullptr) == 4);
        KCHECK(chardev_transfer(&dbgcon_device, nullptr, nullptr) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("out line\r\nxyz\r\n"), std::string::npos) << r.output;
}

u32 blocked_reader(u32 result_word) {
    u8 byte;
    IoVector in = {ptr_word(&byte), 1, 0};
    *word_ptr<s32>(result_word) = dbgcon_io(&dbgcon_device, CHARDEV_TRANSFER, nullptr, &in);
    return 0;
}

// The debug console device: other operations refused, every pair of an output list sent (with
// "\r\n" line ends, the USB console being closed), a read that waits for the channel ended by
// an interrupt; the first line of the run is indented too.
TEST(DebugConsole, DeviceListsOperationsAndInterruptedReads) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        kprintf_indent(3);
        kprintf("first\n");
        kprintf_indent(-3);
        char a[] = "one\n", b[] = "two";
        // A list of two (buffer, length) pairs ended by a null buffer.
        u32 list[5] = {ptr_word(a), 4, ptr_word(b), 3, 0};
        IoVector* out = reinterpret_cast<IoVector*>(list);
        KCHECK(dbgcon_io(&dbgcon_device, 0x1000, out, nullptr) == -1);
        KCHECK(dbgcon_io(&dbgcon_device, CHARDEV_TRANSFER, out, nullptr) == 7);
        static s32 result = 12345;
        KernelThread* t = kt::spawn(blocked_reader, ptr_word(&result), 11);
        sleep_ticks(6500 * 1000);
        KCHECK(result == 12345); // still waiting for a byte
        thr_interrupt(t);
        sleep_ticks(6500 * 10);
        KCHECK(u32(result) == 0x80800000u);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("   first\r\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("one\r\ntwo"), std::string::npos) << r.output;
}

// Lines written through the device by one thread and printed by another come out whole: a
// thread switch in the middle of a device write would put the other's line inside it.
constexpr u32 kLongLine = 2000, kLines = 20;
volatile u32 g_writers_done;

u32 device_lines(u32) {
    static char line[kLongLine + 1];
    for (u32 i = 0; i < kLongLine - 1; i++)
        line[i] = 'a';
    line[kLongLine - 1] = '\n';
    for (u32 n = 0; n < kLines; n++) {
        IoVector out = {ptr_word(line), kLongLine, 0};
        KCHECK(chardev_transfer(&dbgcon_device, &out, nullptr) == s32(kLongLine));
    }
    g_writers_done++;
    return 0;
}

u32 printed_lines(u32) {
    for (u32 n = 0; n < kLines * 20; n++) {
        kprintf("b%d\n", int(n));
        sleep_ticks(650); // wakes, and so preempts the other writer, where it happens to be
    }
    g_writers_done++;
    return 0;
}

TEST(DebugConsole, DeviceWritesAndPrintsOfTwoThreadsKeepTheirLinesWhole) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        dbgcon_std_init();
        kt::spawn(device_lines, 0, 11);
        kt::spawn(printed_lines, 0, 12);
        while (g_writers_done < 2)
            sleep_ticks(6500);
        return 0;
    }, [] {
        RunOptions o;
        o.virtual_time = false; // the printer's sleeps end while the other thread writes
        return o;
    }());
    EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 400) << r.errors;
    std::string whole(kLongLine - 1, 'a');
    u32 device = 0, printed = 0;
    size_t at = 0;
    for (size_t end; (end = r.output.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::string line = r.output.substr(at, end - at);
        if (line == whole)
            device++;
        else if (line == "b" + std::to_string(printed))
            printed++;
        else if (line.find_first_of("ab") == 0)
            ADD_FAILURE() << "a line cut by another: " << line.substr(0, 80);
    }
    EXPECT_EQ(device, kLines);
    EXPECT_EQ(printed, kLines * 20);
}

TEST(DebugConsole, PanicTextUsesTheKernelConversions) {
    RunResult r = run_kernel([] {
        boot_memory();
        swi_init();
        panic_swi_register();
        con_debug_init();
        panic("ruda/port/eh", 18, "uncaught exception: %R (pc=%p)", 0x80800000u,
              reinterpret_cast<void*>(0x10401234));
        return 0;
    });
    EXPECT_NE(r.output.find("At: ruda/port/eh:18:\r\n SYSTEM MALFUNCTION:\r\n  => uncaught "
                            "exception: operation interrupted (pc=0x10401234)\r\n"),
              std::string::npos)
        << r.output;
}

// A scripted standard input: reads come from the script, writes (the echo) are collected.
const char* g_script;
char g_echo[512];
u32 g_echo_len;

s32 scripted_transfer(CharDevice*, u32, IoVector* output, IoVector* input) {
    s32 moved = 0;
    if (output) {
        for (u32 i = 0; i < output->length && g_echo_len < sizeof g_echo - 1; i++, moved++)
            g_echo[g_echo_len++] = word_ptr<char>(output->buffer)[i];
    }
    if (input) {
        for (u32 i = 0; i < input->length && *g_script; i++, moved++)
            word_ptr<char>(input->buffer)[i] = *g_script++;
    }
    return moved;
}

void script(const char* text) {
    dbgcon_std_init();
    dbgcon_device.transfer = fn_word(scripted_transfer);
    g_script = text;
    g_echo_len = 0;
    memset(g_echo, 0, sizeof g_echo);
}

TEST(Console, LineEditingAndEcho) {
    RunResult r = run_kernel([] {
        boot_memory();
        script("ab\x08"
               "c\x7f\x7f\x7f"
               "d\n");
        KCHECK(console_getline_char() == 'd');
        KCHECK(console_getline_char() == '\n');
        KCHECK(!strcmp(g_echo, "ab\b \bc\b \b\b \bd\n"));
        script("xyz\x15q\r\xc3\xa9\xe2\x82\xac\xc3"
               "A\x04");
        KCHECK(console_getline_char() == 'q');
        KCHECK(!strcmp(g_echo, "xyz\b \b\b \b\b \bq\n"));
        KCHECK(console_getline_char() == '\n');
        // A broken sequence gives 0x80 and keeps the byte that broke it; control-D ends a line.
        KCHECK(console_getline_char() == 0xE9);
        KCHECK(console_getline_char() == 0x20AC);
        KCHECK(console_getline_char() == 0x80);
        KCHECK(console_getline_char() == 'A');
        KCHECK(console_getline_char() == -1); // the script is used up
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Console, LongLinesAndGets) {
    RunResult r = run_kernel([] {
        boot_memory();
        static char input[400];
        memset(input, 'k', 300);
        strcpy(input + 300, "\nhello world\n\x04");
        script(input);
        u32 n = 0;
        while (console_getline_char() == 'k')
            n++;
        KCHECK(n == 239); // one unit of the buffer is kept for the newline
        char buf[8];
        KCHECK(console_gets(buf, sizeof buf) == buf && !strcmp(buf, "hello w"));
        KCHECK(console_gets(buf, sizeof buf) == buf && !strcmp(buf, "orld"));
        KCHECK(console_gets(buf, sizeof buf) == nullptr && buf[0] == 0);
        KCHECK(console_gets(buf, 0) == nullptr);
        script("\n");
        KCHECK(console_gets(buf, 1) == buf && buf[0] == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(HashTable, SizesArePrimes) {
    RunResult r = run_kernel([] {
        boot_memory();
        struct {
            u32 n, size;
        } cases[] = {{10, 11}, {11, 11}, {24, 29}, {25, 29}, {90, 97}, {120, 127}, {1000, 1009}};
        for (auto c : cases) {
            HashTable* t = hash_create(c.n);
            KCHECK(t && t->size == c.size && t->count == 0);
            KCHECK(hash_next_used(0, t) == -1);
            hash_destroy(t);
        }
        for (u32 n : {0u, 1u, 9u, 0x7FFFFFFFu, 0xFFFFFFFFu})
            KCHECK(hash_create(n) == nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(HashTable, GrowsWhenHalfFullAndRejectsDuplicates) {
    RunResult r = run_kernel([] {
        boot_memory();
        HashTable* t = hash_create(10);
        for (u32 k = 0; k < 5; k++)
            KCHECK(hash_insert(k * 11, k + 100, &t) == 1); // all collide
        KCHECK(t->size == 11 && t->count == 5);
        KCHECK(hash_insert(7, 7, &t) == 1);
        KCHECK(t->size == 23 && t->count == 6);
        KCHECK(hash_insert(22, 0, &t) == 0);
        KCHECK(t->count == 6);
        for (u32 k = 0; k < 5; k++) {
            int i = hash_find_slot(k * 11, t);
            KCHECK(!hash_slot_empty(i, t));
            HashEntry e = hash_get(i, t);
            KCHECK(e.key == k * 11 && e.value == k + 100);
        }
        KCHECK(hash_slot_empty(hash_find_slot(1234, t), t));
        KCHECK(hash_slot_empty(-1, t) && hash_slot_empty(23, t));
        // Many keys, including ones that wrap the unsigned modulo.
        for (u32 k = 0; k < 2000; k++)
            KCHECK(hash_insert(k * 2654435761u, k, &t) == 1 || k == 0);
        u32 seen = 0;
        for (int i = hash_next_used(0, t); i >= 0; i = hash_next_used(i + 1, t))
            seen++;
        KCHECK(seen == t->count && t->count <= t->size / 2 + 1);
        for (u32 k = 1; k < 2000; k++)
            KCHECK(hash_get(hash_find_slot(k * 2654435761u, t), t).value == k);
        hash_destroy(t);
        hash_destroy(nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("Unable to insert element in hash!!\r\n"), std::string::npos);
}

TEST(BinaryHeap, DeletesInKeyOrder) {
    RunResult r = run_kernel([] {
        boot_memory();
        BinaryHeap* h = heap_create(2);
        KCHECK(h && heap_empty(h));
        for (s32 k : {5, 3, 9, 1})
            KCHECK(heap_insert(k, u32(k * 10), h) == 1);
        KCHECK(heap_find_min(h).key == 1 && heap_find_min(h).value == 10);
        for (s32 k : {1, 3, 5, 9}) {
            HeapEntry e = heap_delete_min(h);
            KCHECK(e.key == k && e.value == u32(k * 10));
        }
        KCHECK(heap_empty(h));
        KCHECK(heap_delete_min(h).key == HEAP_SENTINEL_KEY);
        KCHECK(heap_find_min(h).key == HEAP_SENTINEL_KEY);
        // Pseudo-random keys with repeats come out sorted.
        u32 x = 12345;
        for (int i = 0; i < 500; i++) {
            x = x * 1103515245 + 12345;
            KCHECK(heap_insert(s32((x >> 8) % 1000) - 500, u32(i), h) == 1);
        }
        s32 last = -32768;
        for (int i = 0; i < 500; i++) {
            HeapEntry e = heap_delete_min(h);
            KCHECK(e.key >= last);
            last = e.key;
        }
        KCHECK(heap_empty(h));
        heap_insert(4, 0, h);
        heap_clear(h);
        KCHECK(heap_empty(h));
        heap_destroy(h);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(BinaryHeap, EmptyCapacityAndKeysBelowTheSentinel) {
    RunResult r = run_kernel([] {
        boot_memory();
        BinaryHeap* h = heap_create(0);
        KCHECK(h);
        for (s32 k : {7, -40000, 2, -32767, 0})
            KCHECK(heap_insert(k, 0, h) == 1);
        KCHECK(h->capacity >= h->count);
        for (s32 k : {-40000, -32767, 0, 2, 7})
            KCHECK(heap_delete_min(h).key == k);
        heap_destroy(h);
        KCHECK(heap_create(0xFFFFFFFFu) == nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Utf16, CopiesOnTheKernelHeap) {
    RunResult r = run_kernel([] {
        boot_memory();
        u16* w = wstrdup_utf8("a\xC3\xA9z");
        KCHECK(w && wstrlen(w) == 3 && w[1] == 0xE9 && w[2] == 'z');
        efree(w);
        u16* e = wstrdup_utf8("");
        KCHECK(e && e[0] == 0);
        efree(e);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
