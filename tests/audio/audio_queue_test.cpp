// The audio queues between a producer and a consumer thread: the state changes, blocking for
// buffers, the data and time stamps handed over, and the two-sided close in every order.
#include <gtest/gtest.h>

#include <cstring>

#include "ruda/port/audio/audio_queue.h"
#include "tests/threads/kernel_fixture.h"

using sim::testing::fail;
using sim::testing::run_kernel;
using sim::testing::RunResult;

namespace {

AudioQueue* q;
volatile u32 g_step;          // how far the producer thread got
volatile u32 g_result;        // what its last call returned
volatile u32 g_rounds;        // buffers the producer should fill
constexpr u32 kFilled = 1000; // bytes of the first buffer; each next one 300 more

bool closed(const AudioBuffer* b) {
    return ptr_word(b) == AQ_CLOSED;
}

void boot() {
    kt::boot(true);
    audio_init();
    q = aq_playback_queue();
    KCHECK(q->state == AQ_IDLE && q->free_list.count == AQ_BUFFERS);
}

u8 pattern(u32 round, u32 i) {
    return u8(round * 37 + i * 11 + 5);
}

// Fills g_rounds buffers with their pattern, then ends the queue.
u32 producer(u32) {
    for (u32 round = 0; round < g_rounds; round++) {
        u32 len = 0;
        AudioBuffer* b = aq_get_empty(q, &len);
        if (!b || closed(b)) {
            g_result = ptr_word(b);
            break;
        }
        if (len != AQ_BUFFER_BYTES || b->guard != AQ_GUARD || b->held != 1) fail("buffer state");
        u32 n = kFilled + 300 * round;
        for (u32 i = 0; i < n; i++)
            b->data[i] = pattern(round, i);
        aq_put_full(q, b, n);
        g_step = round + 1;
        sleep_ticks(6500 * 3); // time stamps move on
    }
    aq_end(q);
    g_step = 1000;
    return 0;
}

// Takes every full buffer, compares it with what the producer wrote, until the queue closes.
u32 consume_all() {
    u32 round = 0;
    u64 last_stamp = 0;
    while (aq_wait_full(q) == 0) {
        u32 len = 0;
        u64 stamp = 0;
        AudioBuffer* b = aq_get_full_ts(q, &len, &stamp);
        if (len != kFilled + 300 * round) fail("round %u: length %u", round, len);
        for (u32 i = 0; i < len; i++)
            if (b->data[i] != pattern(round, i)) fail("round %u: byte %u", round, i);
        if (stamp < last_stamp)
            fail("stamp %llu after %llu", (unsigned long long)stamp,
                 (unsigned long long)last_stamp);
        last_stamp = stamp;
        aq_release(q, b);
        round++;
    }
    return round;
}

} // namespace

// Idle → started → idle without a full buffer (no wait in aq_end); a third buffer asked for
// without one coming back blocks until one does.
TEST(AudioQueue, StartIdleAndBlockingForABuffer) {
    RunResult r = run_kernel([] {
        boot();
        u32 len = 0;
        AudioBuffer* a = aq_get_empty(q, &len);
        KCHECK(a && !closed(a) && q->state == AQ_STARTED && len == AQ_BUFFER_BYTES);
        aq_return_empty(q, a);
        KCHECK(a->held == 0);
        aq_end(q); // no full buffer was queued: back to idle at once
        KCHECK(q->state == AQ_IDLE && q->free_list.count == 2);

        static AudioBuffer* held[2];
        held[0] = aq_get_empty(q, &len);
        held[1] = aq_get_empty(q, &len);
        KCHECK(held[0] && held[1] && held[0] != held[1] && q->free_list.count == 0);
        g_step = 0;
        kt::spawn(
            [](u32) -> u32 {
                u32 n = 0;
                AudioBuffer* b = aq_get_empty(q, &n);
                g_result = ptr_word(b);
                g_step = 1;
                return 0;
            },
            0, 12);
        sleep_ticks(6500 * 50);
        KCHECK(g_step == 0); // still waiting
        aq_return_empty(q, held[1]);
        sleep_ticks(6500 * 5);
        KCHECK(g_step == 1 && g_result == ptr_word(held[1]));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A producer fills more buffers than the queue holds; the consumer reads every byte back in
// order with non-decreasing stamps, gets the closed result after the last buffer, and its stop
// releases the producer's end. The queue then runs a second time.
TEST(AudioQueue, DataInOrderThenEndAndStop) {
    RunResult r = run_kernel([] {
        boot();
        for (u32 pass = 0; pass < 2; pass++) {
            g_rounds = 7;
            g_step = 0;
            kt::spawn(producer, 0, 12);
            u32 rounds = consume_all();
            KCHECK(rounds == 7);
            KCHECK(q->state == AQ_SHUT && g_step == 7); // the producer waits in aq_end
            aq_stop(q);
            sleep_ticks(6500);
            KCHECK(g_step == 1000 && q->state == AQ_IDLE);
            KCHECK(q->free_list.count == AQ_BUFFERS && q->full_list.count == 0 &&
                   q->in_use.count == 0);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The consumer stops while the producer waits for an empty buffer: the producer gets the closed
// result, its end completes the handshake and every buffer is back on the free list. The same
// with the consumer still holding a buffer it took.
TEST(AudioQueue, StopWhileTheProducerWaits) {
    RunResult r = run_kernel([] {
        boot();
        for (u32 hold = 0; hold < 2; hold++) {
            g_rounds = 3; // the third buffer waits: the consumer releases none
            g_step = 0;
            g_result = 0;
            kt::spawn(producer, 0, 12);
            sleep_ticks(6500 * 50);
            KCHECK(g_step == 2 && q->full_list.count == 2 && q->state == AQ_RUNNING);
            if (hold) {
                KCHECK(aq_wait_full(q) == 0);
                u32 len;
                AudioBuffer* b = aq_get_full(q, &len);
                KCHECK(len == kFilled && b->data[0] == pattern(0, 0) && q->in_use.count == 1);
            }
            aq_stop(q);
            sleep_ticks(6500);
            KCHECK(g_result == AQ_CLOSED && g_step == 1000);
            KCHECK(q->state == AQ_IDLE && q->free_list.count == AQ_BUFFERS &&
                   q->full_list.count == 0 && q->in_use.count == 0);
            // The semaphores' counts match the lists again for the next user.
            KCHECK(aq_free_semaphore(q)->count >= s32(AQ_BUFFERS));
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Both queues are separate records with their own buffers; the rate belongs to playback.
TEST(AudioQueue, TwoQueuesAndTheRate) {
    RunResult r = run_kernel([] {
        boot();
        AudioQueue* p = aq_playback_queue();
        AudioQueue* c = aq_capture_queue();
        KCHECK(p != c && aq_full_semaphore(p) != aq_full_semaphore(c));
        KCHECK(p->free_list.head != c->free_list.head);
        KCHECK(aq_get_rate() == 0);
        aq_set_rate(8000);
        KCHECK(aq_get_rate() == 8000 && p->rate == 8000 && c->rate == 0);
        // Buffers lie in physically contiguous memory, as the DMA needs.
        AudioBuffer* b = word_ptr<AudioBuffer>(c->free_list.head);
        KCHECK(vm_phys_contiguous(ptr_word(b), sizeof(AudioBuffer)));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
