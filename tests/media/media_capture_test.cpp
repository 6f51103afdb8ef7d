// The camera capture component against the camera frame dispatch (a camera record with
// recording operations and frames put in by the test): time stamps from the first frame,
// frames without pixels, the oldest stored frame first, four frames in flight and a fifth
// dropped without blocking the dispatch, the overflow when the node refuses a frame and its
// recovery, the camera client withdrawn before the component goes; and the 4:2:2 to 4:2:0
// conversion against a direct computation. The microphone component against the audio model's
// capture: buffer stamps, buffers given back, the sound up to a pause kept and nothing after it,
// a pause without buffers, and the capability keys.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kits/mediakit/kit_leave.h"
#include "kits/mediakit/kit_sched.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/camera-crvl/camdispatch.h"
#include "ruda/omap/3.2/camera-crvl/camera_internal.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/pvmedia/capture/audio_capture.h"
#include "ruda/pvmedia/capture/video_capture.h"
#include "sim/control.h"
#include "tests/threads/kernel_fixture.h"

using sim::testing::fail;
using sim::testing::run_kernel;
using sim::testing::RunResult;

namespace {

CamDevice cam;
u32 nothing(CamDevice*, u32) {
    return 0;
}
u32 nothing1(CamDevice*) {
    return 0;
}
u32 rate(CamDevice* c, u32 index) {
    c->frame_rate.current = u8(index);
    return 1;
}

void wait_ms(u32 ms) {
    sleep_ticks(u64(ms) * 6500);
}

void boot() {
    kt::boot(true);
    camera_record_init(&cam);
    cam.set_frame_rate = rate;
    cam.set_stream_mode = nothing;
    cam.stream_on = nothing1;
    cam.stream_off = nothing1;
    cam.recorder_notice = nothing;
    cam.flags_a |= CAM_A_POWERED;
    KCHECK(camdispatch_start(&cam) == 1);
    wait_ms(1);
}

u8 pixels[176 * 144 * 2];

// A frame from the capture path at a time in ms; its first luma byte marks it.
void frame(u64 ms, u8 mark) {
    static CamImage img;
    pixels[0] = mark;
    img = CamImage{ptr_word(&cam_sizes[0]), 0, sizeof pixels, ptr_word(pixels), ms};
    cam.frame_sink(&cam, &img);
    wait_ms(2); // the dispatch thread hands it to the component
}

// The node's side: command reports, and the writes it is given (kept or refused).
struct Node : MioObserver, MioTransfer {
    struct Write {
        u32 stamp;
        u8 mark;
        void* context;
        u32 length;
    };
    std::vector<u32> reports;
    std::vector<Write> writes;
    bool refuse = false;
    void commandCompleted(const MioCommandResponse& r) override { reports.push_back(r.command_id); }
    void bindPeer(MioTransferPeer*) override {}
    void offerAllocators() override {}
    u32 length_wanted = VIDEO_CAPTURE_FRAME_BYTES;
    u32 writeAsync(u8, u32, const u8* data, u32 length, u32, const u32* ts, u32,
                   void* context) override {
        if (refuse) kit_leave(KIT_LEAVE_BUSY);
        // Only the sound kept from a closed queue (no queue buffer) may be shorter.
        if (length != length_wanted && (context || length > length_wanted))
            fail("a write of %u bytes", length);
        writes.push_back({*ts, data[0], context, length});
        return u32(writes.size());
    }
    void writeComplete(s32, u32, void*) override {}
    u32 readRequest() override { return 0; }
    void readDone() override {}
    void statusUpdate(u32) override {}
    void cancelTransfer(u32) override {}
    void cancelAllTransfers() override {}
};

// The component connected to node on this thread's scheduler and started.
VeltraVideoCapturePvmi* started(Node* node, bool open_transfer) {
    KitScheduler* s = kit_sched_install("capture test");
    KCHECK(s);
    auto* c = new VeltraVideoCapturePvmi(&cam);
    KCHECK(c && c->ConstructionComplete());
    void* h = nullptr;
    KCHECK(c->Control()->connect(&h, node) == MIO_SUCCESS);
    if (open_transfer) KCHECK(c->Control()->openTransfer(h) == c->Transfer());
    c->Transfer()->bindPeer(node);
    c->Control()->ThreadLogon();
    c->Control()->Init();
    kit_sched_run(s, true);
    c->Control()->Init(); // a second Init is reported too
    c->Control()->Start();
    kit_sched_run(s, true);
    if (node->reports.size() != 3 || node->reports[2] != MIO_CMD_START)
        fail("%zu reports, state %u", node->reports.size(), c->State());
    KCHECK(c->State() == CAPTURE_VIDEO_CAPTURING);
    KCHECK(camdispatch_client_callback(&cam, VIDEO_CAPTURE_CLIENT_SLOT) != nullptr);
    return c;
}

void run(u32 passes = 3) {
    for (u32 i = 0; i < passes; i++)
        kit_sched_run(kit_sched_current(), true);
}

// The frame that a helper thread hands to the component, and the result.
struct Handed {
    VeltraVideoCapturePvmi* c;
    CamFrame frame;
    volatile u32 result, done;
};

u32 hand(u32 argument) {
    Handed* h = word_ptr<Handed>(argument);
    h->result = h->c->Receive(&h->frame);
    h->done = 1;
    return 0;
}

TEST(VideoCapture, StampsFromTheFirstFrameAndOldestFirst) {
    RunResult r = run_kernel([] {
        boot();
        Node node;
        // The transfer is not open: stored frames stay and the dispatch goes on.
        VeltraVideoCapturePvmi* c = started(&node, false);
        // A frame without pixels is refused and changes no slot.
        CamFrame none{ptr_word(&cam_sizes[0]), 0, sizeof pixels, 0, 7};
        KCHECK(c->Receive(&none) == 0 && !c->Slot(0).filled);
        // Two frames stamped 5 and then 3 by two threads: both stored.
        static Handed a, b;
        a = {c, {ptr_word(&cam_sizes[0]), 0, sizeof pixels, ptr_word(pixels), 5}, 0, 0};
        b = {c, {ptr_word(&cam_sizes[0]), 0, sizeof pixels, ptr_word(pixels), 3}, 0, 0};
        pixels[0] = 50;
        thr_set_priority(thr_create(nullptr, hand, ptr_word(&a)), 20);
        wait_ms(2);
        run();
        KCHECK(a.done && a.result == 1);
        pixels[0] = 30;
        thr_set_priority(thr_create(nullptr, hand, ptr_word(&b)), 20);
        wait_ms(2);
        run();
        KCHECK(b.done && b.result == 1 && node.writes.empty());
        KCHECK(c->Slot(0).filled && c->Slot(0).stamp == 5 && c->Slot(1).stamp == 3);
        // With the transfer open, each newly stored frame wakes the engine, which hands on
        // the oldest waiting one: the stamp-3 frame first, then the stamp-5 one. Stamps count
        // from the first frame ever received (stamp 5); the earlier one never wraps below it.
        void* h = c;
        KCHECK(c->Control()->openTransfer(h) == c->Transfer());
        static Handed more[2];
        for (u32 i = 0; i < 2; i++) {
            more[i] = {
                c, {ptr_word(&cam_sizes[0]), 0, sizeof pixels, ptr_word(pixels), 9 + 2 * i}, 0, 0};
            pixels[0] = u8(90 + i);
            thr_set_priority(thr_create(nullptr, hand, ptr_word(&more[i])), 20);
            wait_ms(2);
            run(1);
        }
        if (node.writes.size() != 2 || node.writes[0].mark != 30 || node.writes[0].stamp != 0 ||
            node.writes[1].mark != 50 || node.writes[1].stamp != 0)
            fail("%zu writes, first %u", node.writes.size(),
                 node.writes.empty() ? 0 : node.writes[0].mark);
        run(2);
        KCHECK(node.writes.size() == 2); // the stamp-9 and stamp-11 frames wait for a wake
        c->Transfer()->writeComplete(1, 1, node.writes[0].context);
        c->Transfer()->writeComplete(1, 2, node.writes[1].context);
        // A dispatch frame stamped 0 is older than the two waiting: it goes first.
        frame(0, 1);
        run();
        KCHECK(node.writes.size() == 3 && node.writes[2].mark == 1 && node.writes[2].stamp == 0);
        node.writes.clear();
        c->Control()->Stop();
        run();
        KCHECK(c->State() == MIO_ST_STOPPED);
        KCHECK(camdispatch_client_callback(&cam, VIDEO_CAPTURE_CLIENT_SLOT) == nullptr);
        c->Control()->Stop(); // a second Stop is reported and stays stopped
        run();
        KCHECK(c->State() == MIO_ST_STOPPED && node.reports.back() == MIO_CMD_STOP);
        delete c;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The node keeps every frame: four go out, the fifth finds no slot and is dropped at once.
TEST(VideoCapture, FourInFlightDropTheFifthWithoutBlocking) {
    RunResult r = run_kernel([] {
        boot();
        Node node;
        VeltraVideoCapturePvmi* c = started(&node, true);
        for (u32 i = 0; i < 4; i++) {
            frame(i * 125, u8(10 + i));
            run();
        }
        KCHECK(node.writes.size() == 4 && c->Dropped() == 0);
        // Stamps count from the first frame: 0, 125, 250, 375.
        for (u32 i = 0; i < 4; i++)
            if (node.writes[i].stamp != i * 125 || node.writes[i].mark != 10 + i)
                fail("write %u: stamp %u mark %u", i, node.writes[i].stamp, node.writes[i].mark);
        for (u32 i = 4; i < 6; i++) {
            frame(i * 125, u8(10 + i));
            run();
        }
        KCHECK(node.writes.size() == 4 && c->Dropped() == 2);
        // The node gives one back: the next frame goes out in that slot.
        c->Transfer()->writeComplete(1, 1, node.writes[1].context);
        frame(6 * 125, 16);
        run();
        KCHECK(node.writes.size() == 5 && node.writes[4].mark == 16 &&
               node.writes[4].context == node.writes[1].context);
        // Withdrawn before the component goes: the dispatch calls nothing any more.
        delete c;
        KCHECK(camdispatch_client_callback(&cam, VIDEO_CAPTURE_CLIENT_SLOT) == nullptr);
        frame(7 * 125, 17);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("no free buffers in receiveVideo"), std::string::npos) << r.output;
}

// A refused frame: overflow state, client withdrawn, the frame dropped; statusUpdate restarts
// the camera and reports Start again.
TEST(VideoCapture, OverflowAndRecovery) {
    RunResult r = run_kernel([] {
        boot();
        Node node;
        VeltraVideoCapturePvmi* c = started(&node, true);
        node.refuse = true;
        frame(0, 1);
        run(1);
        KCHECK(c->State() == CAPTURE_VIDEO_OVERFLOW && node.writes.empty());
        KCHECK(camdispatch_client_callback(&cam, VIDEO_CAPTURE_CLIENT_SLOT) == nullptr);
        KCHECK(!c->Slot(0).filled && !c->Slot(0).in_flight);
        node.refuse = false;
        size_t reports = node.reports.size();
        c->Transfer()->statusUpdate(1);
        run();
        KCHECK(c->State() == CAPTURE_VIDEO_CAPTURING && node.reports.size() == reports + 1 &&
               node.reports.back() == MIO_CMD_START);
        KCHECK(camdispatch_client_callback(&cam, VIDEO_CAPTURE_CLIENT_SLOT) != nullptr);
        frame(125, 2);
        run();
        KCHECK(node.writes.size() == 1 && node.writes[0].mark == 2);
        delete c;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("entered PV_OVERFLOW state"), std::string::npos) << r.output;
}

// Every luma sample in order; the chroma of even rows only.
TEST(VideoCapture, PackedToPlanarConversion) {
    std::vector<u8> src(176 * 144 * 2), dst(VIDEO_CAPTURE_FRAME_BYTES);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = u8(i * 7 + i / 352);
    VeltraVideoCapturePvmi::convertYuyvToI420(src.data(), dst.data(), 176, 144);
    for (u32 y = 0; y < 144; y++)
        for (u32 x = 0; x < 176; x++) {
            u8 want = src[(y * 176 + x) * 2];
            ASSERT_EQ(dst[y * 176 + x], want) << x << "," << y;
        }
    for (u32 y = 0; y < 72; y++)
        for (u32 x = 0; x < 88; x++) {
            const u8* group = &src[(2 * y * 176 + 2 * x) * 2];
            ASSERT_EQ(dst[25344 + y * 88 + x], group[1]);
            ASSERT_EQ(dst[25344 + 6336 + y * 88 + x], group[3]);
        }
}

} // namespace

namespace {

void boot_microphone() {
    kt::boot(true);
    cache_ops_init();
    devicemgr_init();
    dma_init();
    osEventInit();
    audio_init();
    eac_init();
    KCHECK(sim::control_command("audio capture tone 440 16000").rfind("ok", 0) == 0);
    eac_set_state(3, 0, 0, 80);
}

VeltraAudioCapturePvmi* microphone(Node* node) {
    KCHECK(kit_sched_install("microphone test"));
    auto* c = new VeltraAudioCapturePvmi;
    void* h = nullptr;
    KCHECK(c->Control()->connect(&h, node) == MIO_SUCCESS);
    KCHECK(c->Control()->openTransfer(h) == c->Transfer());
    c->Transfer()->bindPeer(node);
    node->length_wanted = 4000; // 250 ms of 8000 Hz mono
    c->Control()->Init();
    run();
    c->Control()->Start();
    run();
    KCHECK(c->State() == CAPTURE_ST_CAPTURING && node->reports.size() == 2);
    return c;
}

// Runs the engine side until the node holds n writes (or 3 s pass).
void run_until(Node* node, size_t n) {
    for (int i = 0; i < 300 && node->writes.size() < n; i++) {
        run(1);
        wait_ms(10);
    }
}

// The first buffer is stamped 0 and the later ones by the queue's time since it; buffers go
// back to the queue when the node completes them, except those written before the queue
// closed.
TEST(AudioCapture, StampsFromTheFirstBufferAndReturnedBuffers) {
    RunResult r = run_kernel([] {
        boot_microphone();
        Node node;
        VeltraAudioCapturePvmi* c = microphone(&node);
        AudioQueue* q = aq_capture_queue();
        for (size_t n = 1; n <= 4; n++) {
            run_until(&node, n);
            KCHECK(node.writes.size() == n);
            c->Transfer()->writeComplete(1, u32(n - 1), node.writes[n - 1].context);
        }
        if (node.writes[0].stamp != 0 || node.writes[1].stamp != 250 || node.writes[3].stamp != 750)
            fail("stamps %u %u %u", node.writes[0].stamp, node.writes[1].stamp,
                 node.writes[3].stamp);
        run_until(&node, 5); // held: the queue has one buffer left to fill
        c->Control()->Pause();
        run();
        KCHECK(c->State() == MIO_ST_PAUSED && c->ReleaseThreshold() == c->WritesIssued());
        // Written before the close: not given back to the closed queue.
        u32 free_before = q->free_list.count;
        c->Transfer()->writeComplete(1, 4, node.writes[4].context);
        KCHECK(q->free_list.count == free_before);
        c->Control()->Stop();
        run();
        KCHECK(c->State() == MIO_ST_STOPPED);
        delete c; // ends the capture thread
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// What was recorded up to a pause reaches the node, and nothing after it: the capture thread
// sees the pause only when the buffer being filled is full, and that buffer is handed on up to
// the pause's moment, as one more write that names no queue buffer.
TEST(AudioCapture, APauseKeepsTheSoundBeforeItAndNothingAfter) {
    RunResult r = run_kernel([] {
        boot_microphone();
        Node node;
        u64 t0 = time_now_ms();
        VeltraAudioCapturePvmi* c = microphone(&node);
        size_t completed = 0;
        while (time_now_ms() < t0 + 1100) {
            run(1);
            for (; completed < node.writes.size(); completed++)
                c->Transfer()->writeComplete(1, u32(completed), node.writes[completed].context);
            wait_ms(5);
        }
        u64 paused = time_now_ms();
        c->Control()->Pause();
        run();
        KCHECK(c->State() == MIO_ST_PAUSED && c->ReleaseThreshold() == c->WritesIssued());
        u64 bytes = 0;
        for (const Node::Write& w : node.writes)
            bytes += w.length;
        const Node::Write& last = node.writes.back();
        u64 want = (paused - t0) * 16; // 8000 samples of 2 bytes a second
        if (bytes + 160 < want || bytes > want + 160 || last.context || last.length >= 4000 ||
            last.stamp != 250 * (node.writes.size() - 1))
            fail("%zu writes of %llu bytes for %llu ms, the last %u bytes at %u",
                 node.writes.size(), (unsigned long long)bytes, (unsigned long long)(paused - t0),
                 last.length, last.stamp);
        c->Control()->Stop();
        run();
        KCHECK(c->State() == MIO_ST_STOPPED && node.writes.size() == 5);
        delete c;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The node keeps the first buffer, and the codec, which fills one buffer while it queues the
// other, has none left: no buffer comes. A pause ends through the watchdog
// within about a second, capture does not come back with a later start, and the stop after it
// completes instead of waiting for a thread that captures no more.
TEST(AudioCapture, PauseWithoutBuffersEndsThroughTheWatchdog) {
    RunResult r = run_kernel([] {
        boot_microphone();
        Node node;
        VeltraAudioCapturePvmi* c = microphone(&node);
        run_until(&node, 2);
        if (node.writes.size() != 1) fail("%zu writes", node.writes.size());
        u64 t0 = time_now_ms();
        c->Control()->Pause();
        run();
        u64 took = time_now_ms() - t0;
        if (c->State() != MIO_ST_PAUSED || took > 1300)
            fail("pause took %llu ms", (unsigned long long)took);
        c->Control()->Pause(); // a second pause is reported, its state left as requested
        run();
        KCHECK(c->State() == MIO_ST_PAUSE_REQUESTED && node.reports.back() == MIO_CMD_PAUSE);
        c->Control()->Start();
        run();
        wait_ms(600);
        run();
        KCHECK(node.writes.size() == 1);
        c->Control()->Pause();
        run();
        c->Control()->Stop();
        run();
        KCHECK(c->State() == MIO_ST_STOPPED);
        c->Control()->Stop(); // twice: the message, and still reported
        run();
        KCHECK(node.reports.back() == MIO_CMD_STOP);
        delete c;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("waitForAudioDataThrFunc audioQTimer expired"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Why is exit being called twice????"), std::string::npos) << r.output;
}

// The capability keys: PCM16 at 8000 Hz, one channel; a key without its parameter is refused.
TEST(AudioCapture, CapabilityKeys) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        KCHECK(kit_sched_install("keys"));
        VeltraAudioCapturePvmi c;
        struct Case {
            const char* key;
            const char* record;
            u32 value;
        };
        const Case kCases[] = {
            {"x-pvmf/media/input_formats;attr=cap", "x-pvmf/media/input_formats;valtype=uint32", 3},
            {"x-pvmf/audio/output/sampling_rate;attr=cur",
             "x-pvmf/audio/output/sampling_rate;valtype=uint32", 8000},
            {"x-pvmf/audio/output/num_channels;attr=cur",
             "x-pvmf/audio/output/num_channels;valtype=uint32", 1},
        };
        for (const Case& k : kCases) {
            PvmiKvp* kvp = nullptr;
            s32 count = 0;
            KCHECK(c.CapConfig()->getParametersSync(nullptr, k.key, &kvp, &count, nullptr) == 1);
            KCHECK(count == 1 && kvp && strcmp(word_ptr<char>(kvp->key), k.record) == 0 &&
                   kvp->value[0] == k.value);
            c.CapConfig()->releaseParameters(nullptr, kvp, count);
        }
        PvmiKvp* kvp = nullptr;
        s32 count = 0;
        KCHECK(c.CapConfig()->getParametersSync(nullptr, "x-pvmf/audio/output/sampling_rate", &kvp,
                                                &count, nullptr) == -1 &&
               count == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
