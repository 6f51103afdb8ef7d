// The recorder handle on a booted kernel with the audio model: its event queue (128 kept in
// order, the 129th lost, interrupted reads), its states through open, start, pause, resume,
// stop and close with the engine thread and the microphone capture component, the recorded
// duration across pauses, and the faults of its operations (a stop after the capture ended, a
// second open, an output name too long, a card that goes away while recording).
#include <gtest/gtest.h>

#include <string>

#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/pvmedia/file/veltra_file.h"
#include "ruda/pvmedia/recorder/author_interface.h"
#include "ruda/pvmedia/recorder/recorder_handle.h"
#include "ruda/pvmedia/recorder/veltra_recorder.h"
#include "sim/control.h"
#include "tests/media/media_volumes.h"

using mediavol::Wide;
using sim::testing::fail;
using sim::testing::run_kernel;

namespace {

void boot_audio(const std::string& card = "") {
    mediavol::start(card);
    if (card.empty()) dma_init(); // the card's start makes it otherwise
    devicemgr_init();
    osEventInit();
    audio_init();
    eac_init();
    KCHECK(sim::control_command("audio capture tone 440 16000").rfind("ok", 0) == 0);
    eac_set_state(3, 0, 0, 80);
}

// Every pending event, in order, up to the end event.
std::string drain(VeltraRecorder* r) {
    veltra_recorder_end_events(r);
    std::string codes;
    for (;;) {
        RecorderEvent e = veltra_recorder_next_event(r);
        if (e.code == RECORDER_EVENT_END) return codes;
        codes += std::to_string(e.code) + " ";
    }
}

TEST(MediaRecorder, EventPoolKeepsTheFirst128InOrder) {
    auto r = run_kernel([] {
        boot_audio();
        VeltraRecorder* s = veltra_recorder_create(nullptr);
        KCHECK(veltra_recorder_open(s, true, false) == RECORDER_OK);
        // Opening again changes nothing.
        KCHECK(veltra_recorder_start_engine(s, true, false) == RECORDER_OK);
        KCHECK(veltra_recorder_open_engine(s) == RECORDER_OK);
        KCHECK(veltra_recorder_open(s, true, false) == RECORDER_BAD_STATE);
        KCHECK(veltra_recorder_public_state(s) == RECORDER_PUBLIC_OPENED);
        for (s32 i = 0; i < 129; i++)
            veltra_recorder_queue_event(s, 100 + i, i * 1000);
        for (s32 i = 0; i < 128; i++) {
            RecorderEvent e = veltra_recorder_next_event(s);
            if (e.code != 100 + i || e.value != i * 1000) fail("event %d was %d", i, e.code);
        }
        // The 129th was lost: the next one is the end queued now.
        veltra_recorder_end_events(s);
        KCHECK(veltra_recorder_next_event(s).code == RECORDER_EVENT_END);
        // The state changes that engine events make, and which of them Java is told.
        veltra_recorder_engine_event(s, 3, 0); // not told
        veltra_recorder_engine_event(s, RECORDER_EVENT_STARTED, 5);
        KCHECK(s->state == RECORDER_RECORDING && s->public_state == RECORDER_PUBLIC_RECORDING);
        veltra_recorder_engine_event(s, RECORDER_EVENT_SIZE_LIMIT, 6);
        veltra_recorder_engine_event(s, RECORDER_EVENT_PAUSED, 7);
        KCHECK(s->state == RECORDER_LIMITED && s->public_state == RECORDER_PUBLIC_PAUSED);
        KCHECK(drain(s) == "9 6 10 ");
        // A pause after the size limit queues the duration without asking the engine.
        KCHECK(veltra_recorder_pause(s) == RECORDER_OK);
        KCHECK(drain(s) == "10 ");
        s->state = RECORDER_OPENED;
        s->public_state = RECORDER_PUBLIC_OPENED;
        // An interrupted wait for an event: 7 while open, 2 once closed.
        thr_interrupt(thr_current());
        KCHECK(veltra_recorder_next_event(s).code == RECORDER_EVENT_ERROR);
        KCHECK(veltra_recorder_close(s) == RECORDER_OK);
        KCHECK(s->state == RECORDER_GONE && s->engine_thread == nullptr);
        thr_interrupt(thr_current());
        KCHECK(veltra_recorder_next_event(s).code == RECORDER_EVENT_END);
        veltra_recorder_destroy(s);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Recording 600 ms, paused 1500 ms, resumed for 900 ms: the handle's duration is the time
// between each start or resume and the pause that ended it (the pause itself left out), the
// events say started, paused, started and paused, and the AMR file holds about the recorded
// time.
TEST(MediaRecorder, DurationAcrossAPauseAndTheFile) {
    auto r = run_kernel([] {
        boot_audio();
        VeltraRecorder* s = veltra_recorder_create(nullptr);
        KCHECK(veltra_recorder_open(s, true, false) == RECORDER_OK);
        Wide name("ramfs/p.amr");
        KCHECK(veltra_recorder_set_output(s, name.units, u32(name.length)) == RECORDER_OK);
        // Start in the opened state prepares first.
        KCHECK(veltra_recorder_start(s) == RECORDER_OK);
        s64 started = s64(time_now_ms());
        KCHECK(s->public_state == RECORDER_PUBLIC_RECORDING);
        mediavol::wait_ms(600);
        // The pause ends once the capture thread has closed the queue (up to a buffer later).
        KCHECK(veltra_recorder_pause(s) == RECORDER_OK);
        s64 paused_at = s64(time_now_ms());
        KCHECK(s->state == RECORDER_PAUSED);
        s64 paused = veltra_recorder_get_duration(s);
        mediavol::wait_ms(1500);
        KCHECK(veltra_recorder_get_duration(s) == paused);
        KCHECK(veltra_recorder_start(s) == RECORDER_OK); // resumes
        s64 resumed = s64(time_now_ms());
        mediavol::wait_ms(900);
        KCHECK(veltra_recorder_pause(s) == RECORDER_OK);
        s64 total = veltra_recorder_get_duration(s);
        s64 recorded = (paused_at - started) + (s64(time_now_ms()) - resumed);
        if (paused < 600 || paused > paused_at - started || total > recorded ||
            total < recorded - 4)
            fail("durations %lld then %lld, recorded %lld", (long long)paused, (long long)total,
                 (long long)recorded);
        KCHECK(veltra_recorder_stop(s) == RECORDER_OK);
        KCHECK(s->state == RECORDER_OPENED);
        // A second stop is refused at once.
        KCHECK(veltra_recorder_stop(s) == RECORDER_BAD_STATE);
        KCHECK(drain(s) == "9 10 9 10 ");
        VeltraFile* f = veltra_file_open(name.units, name.length, "r", false);
        KCHECK(veltra_file_is_open(f));
        KCHECK(veltra_file_seek(f, 0, 2) == 0);
        s32 bytes = veltra_file_tell(f);
        veltra_file_close(f);
        // "#!AMR\n" and 32-byte frames of 20 ms; the capture buffers are 250 ms each.
        s32 ms = (bytes - 6) / 32 * 20;
        if (ms < 1000 || ms > 1800) fail("the file holds %d ms", ms);
        veltra_recorder_close(s);
        veltra_recorder_destroy(s);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The size limit reaches the composer when the recording starts; 0x7FFFFFFF switches it off.
TEST(MediaRecorder, MaximumSizeReachesTheComposer) {
    auto r = run_kernel([] {
        boot_audio();
        VeltraRecorder* s = veltra_recorder_create(nullptr);
        KCHECK(veltra_recorder_open(s, true, false) == RECORDER_OK);
        Wide name("ramfs/m.amr");
        KCHECK(veltra_recorder_set_output(s, name.units, u32(name.length)) == RECORDER_OK);
        for (s32 limit : {5000, RECORDER_MAX_SIZE_OFF}) {
            KCHECK(veltra_recorder_set_max_size(s, limit) == RECORDER_OK);
            KCHECK(veltra_recorder_start(s) == RECORDER_OK);
            u32 kept = s->engine->Engine()->MaxFileSize();
            if (kept != (limit == RECORDER_MAX_SIZE_OFF ? 0u : u32(limit)))
                fail("limit %d kept as %u", limit, kept);
            KCHECK(veltra_recorder_stop(s) == RECORDER_OK);
        }
        veltra_recorder_close(s);
        veltra_recorder_destroy(s);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A prepare whose wait is interrupted answers 5; the answer that comes later is not taken for
// the next request's, so the next prepare and the start wait for their own answers.
TEST(MediaRecorder, InterruptedWaitLeavesNoStaleAnswer) {
    auto r = run_kernel([] {
        boot_audio();
        VeltraRecorder* s = veltra_recorder_create(nullptr);
        KCHECK(veltra_recorder_open(s, true, false) == RECORDER_OK);
        thr_interrupt(thr_current());
        KCHECK(veltra_recorder_prepare(s) == RECORDER_INTERRUPTED);
        KCHECK(s->state == RECORDER_OPENED);
        // The source asked for then stays; this prepare keeps it.
        KCHECK(veltra_recorder_prepare(s) == RECORDER_OK && s->abandoned_replies == 0);
        PVAuthorEngine* engine = s->engine->Engine();
        Wide name("ramfs/i.amr");
        KCHECK(veltra_recorder_set_output(s, name.units, u32(name.length)) == RECORDER_OK);
        // Start returns once the engine records, not on an earlier request's answer.
        KCHECK(veltra_recorder_start(s) == RECORDER_OK);
        KCHECK(engine->GetState() == AUTHOR_RECORDING);
        // No answer is left over on the reply semaphore for a later request to take.
        KCHECK(s->reply->count == 0);
        mediavol::wait_ms(600);
        KCHECK(veltra_recorder_stop(s) == RECORDER_OK);
        veltra_recorder_close(s);
        veltra_recorder_destroy(s);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The codec's capture ends under a recording (the audio route leaves the recording mode, and
// the queue's producer closes it): the capture thread captures no more, and stop, close and
// destroy still complete, leaving an AMR file of what came before.
TEST(MediaRecorder, StoppedCaptureQueue) {
    auto r = run_kernel([] {
        boot_audio();
        VeltraRecorder* s = veltra_recorder_create(nullptr);
        KCHECK(veltra_recorder_open(s, true, false) == RECORDER_OK);
        Wide name("ramfs/q.amr");
        KCHECK(veltra_recorder_set_output(s, name.units, u32(name.length)) == RECORDER_OK);
        KCHECK(veltra_recorder_start(s) == RECORDER_OK);
        mediavol::wait_ms(600);
        eac_set_state(1, 0, 0, 80);
        mediavol::wait_ms(1500);
        u64 t0 = time_now_ms();
        KCHECK(veltra_recorder_stop(s) == RECORDER_OK);
        if (time_now_ms() - t0 > 1200)
            fail("the stop took %llu ms", (unsigned long long)(time_now_ms() - t0));
        KCHECK(veltra_recorder_close(s) == RECORDER_OK);
        veltra_recorder_destroy(s);
        VeltraFile* f = veltra_file_open(name.units, name.length, "r", false);
        KCHECK(veltra_file_is_open(f) && veltra_file_seek(f, 0, 2) == 0);
        s32 ms = (veltra_file_tell(f) - 6) / 32 * 20;
        veltra_file_close(f);
        if (ms < 250 || ms > 800) fail("the file holds %d ms", ms);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaRecorder, RefusedOperations) {
    auto r = run_kernel([] {
        boot_audio();
        VeltraRecorder* s = veltra_recorder_create(nullptr);
        // Before open: nothing but close and destroy.
        KCHECK(veltra_recorder_prepare(s) == RECORDER_BAD_STATE);
        KCHECK(veltra_recorder_start(s) == RECORDER_BAD_STATE);
        KCHECK(veltra_recorder_pause(s) == RECORDER_BAD_STATE);
        KCHECK(veltra_recorder_stop(s) == RECORDER_BAD_STATE);
        KCHECK(veltra_recorder_open_engine(s) == RECORDER_BAD_STATE);
        KCHECK(veltra_recorder_open(s, true, false) == RECORDER_OK);
        // An output name longer than a media path is refused before it is copied.
        static u16 long_name[RECORDER_OUTPUT_MAX + 1];
        for (u16& c : long_name)
            c = 'a';
        KCHECK(veltra_recorder_set_output(s, long_name, RECORDER_OUTPUT_MAX + 1) ==
               RECORDER_FAILED);
        KCHECK(s->output_name == nullptr);
        // No output name: start fails with event 205 and the handle stays prepared.
        KCHECK(veltra_recorder_start(s) == RECORDER_FAILED);
        KCHECK(drain(s) == "205 ");
        KCHECK(veltra_recorder_reset(s) == RECORDER_OK); // the last reply status
        KCHECK(s->state == RECORDER_OPENED);
        veltra_recorder_close(s);
        veltra_recorder_destroy(s);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace

namespace {

// The card goes away while a recording writes to it: an error event reaches Java, the file is
// closed, and stop and close still complete.
TEST(MediaRecorderCard, CardRemovedWhileRecording) {
    if (!mediavol::have_tools())
        FAIL() << "mtools or dosfstools missing: ./handset setup installs them";
    mediavol::Card card;
    ASSERT_TRUE(card.ok);
    std::string img = card.image;
    auto r = run_kernel([img] {
        boot_audio(img);
        VeltraRecorder* s = veltra_recorder_create(nullptr);
        KCHECK(veltra_recorder_open(s, true, false) == RECORDER_OK);
        Wide name("cf0/gone.amr");
        KCHECK(veltra_recorder_set_output(s, name.units, u32(name.length)) == RECORDER_OK);
        KCHECK(veltra_recorder_start(s) == RECORDER_OK);
        mediavol::wait_ms(1000);
        sim::sd_remove();
        // The writer fails its next writes; the engine tells of it within a few buffers.
        RecorderEvent e{};
        for (int i = 0; i < 2; i++) {
            e = veltra_recorder_next_event(s);
            if (e.code == RECORDER_EVENT_ERROR || e.code == RECORDER_EVENT_INFO) break;
        }
        if (e.code != RECORDER_EVENT_ERROR) fail("event %d after the card went", e.code);
        s32 stopped = veltra_recorder_stop(s);
        KCHECK(stopped == RECORDER_OK || stopped == RECORDER_FAILED);
        KCHECK(s->state == RECORDER_OPENED);
        KCHECK(veltra_recorder_close(s) == RECORDER_OK && s->state == RECORDER_GONE);
        veltra_recorder_destroy(s);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("HandleErrorEvent"), std::string::npos) << r.output;
}

} // namespace
