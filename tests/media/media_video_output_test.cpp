// The video output component on the graphics library and the LCD model: frames ffmpeg made and
// decoded to YUV 4:2:0 are drawn into a screen component's surface, which the screen update
// brings to the LCD; the screenshots, read through the control socket, are compared with
// ffmpeg's own RGB565 conversion of the same frames (tests/media/frame_check.py): turned by 270
// degrees on the whole screen, centred in a smaller target, at an explicit place, and the
// private copy repainted after the end of data. Also the frame records (a third frame written
// before Run, nothing drawn after Stop) and bad input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ruda/grl/surface/screen_update.h"
#include "ruda/grl/surface/surface.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/input/input.h"
#include "ruda/pvmedia/mio/audio_output.h"
#include "ruda/pvmedia/mio/video_output.h"
#include "sim/control.h"
#include "tests/media/media_output_node.h"
#include "tests/media/media_screen.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

std::string sh(const std::string& cmd) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    char b[512];
    while (p && fgets(b, sizeof b, p))
        out += b;
    int status = p ? pclose(p) : -1;
    return status == 0 ? out : "failed (" + std::to_string(status) + "): " + out;
}

std::vector<u8> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

constexpr u32 W = 176, H = 144, FRAME = W * H * 3 / 2;

void screenshot(const std::string& path) {
    std::string reply = sim::control_command("lcd screenshot " + path);
    if (reply != "ok 176x220") fail("%s", reply.c_str());
}

const char* const kSizeKeys[] = {"x-pvmf/video/render/width;valtype=uint32_value",
                                 "x-pvmf/video/render/height;valtype=uint32_value",
                                 "x-pvmf/video/render/display_width;valtype=uint32_value",
                                 "x-pvmf/video/render/display_height;valtype=uint32_value"};

struct Video {
    VeltraVideoPlaybackPvmi* c;
    MioTransfer* t;
    MioCapConfig* cap;
    void* h;
};

Video set_up(TestNode* node) {
    Video v{};
    VeltraVideoPlaybackPvmi::ResetTargetRequest();
    v.c = new VeltraVideoPlaybackPvmi();
    KCHECK(v.c);
    v.c->ThreadLogon();
    KCHECK(v.c->Control()->connect(&v.h, node) == MIO_SUCCESS);
    void* cap = nullptr;
    v.c->Control()->QueryInterface(MIO_CAP_CONFIG_UUID, &cap);
    KCHECK(run_until([&] { return node->count(MIO_CMD_QUERY_INTERFACE) == 1; }));
    v.cap = static_cast<MioCapConfig*>(cap);
    v.c->Control()->Init();
    KCHECK(run_until([&] { return node->count(MIO_CMD_INIT) == 1; }));
    v.t = v.c->Control()->openTransfer(v.h);
    KCHECK(v.t && v.cap);
    v.t->bindPeer(node);
    PvmiKvp keys[] = {
        kvp(kSizeKeys[0], W), kvp(kSizeKeys[1], H), kvp(kSizeKeys[2], W), kvp(kSizeKeys[3], H),
        kvp("x-pvmf/video/render/media_format;valtype=pChar_value", ptr_word("X-YUV-420"))};
    PvmiKvp* failed = nullptr;
    v.cap->setParametersSync(v.h, keys, 5, &failed);
    KCHECK(failed == nullptr);
    v.c->Control()->Start();
    KCHECK(run_until([&] { return node->count(MIO_CMD_START) == 1; }));
    KCHECK(v.c->State() == VIDEO_ST_STARTED);
    return v;
}

u32 write(Video& v, const u8* frame, u32 length = FRAME, u8 type = 1, u32 index = 1) {
    u32 stamp = 0, id = 0;
    s32 left = kit_trap_do(
        [&] { id = v.t->writeAsync(type, index, frame, length, 0, &stamp, 0, nullptr); });
    return left ? u32(left) : id;
}

u32 id_of(const u8* p) {
    return ptr_word(p) & 0x7FFFFFFF;
}

std::vector<u8> g_frames;
std::string g_shots;

TEST(MediaVideoOutput, FramesReachTheLcdAsFfmpegConvertsThem) {
    std::string base = "/tmp/media_video_" + std::to_string(getpid());
    std::string yuv = base + ".yuv", rgb = base + ".rgb565";
    std::string made =
        sh("ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=10 -frames:v 4"
           " -pix_fmt yuv420p -f rawvideo " +
           yuv + " && ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 176x144 -i " + yuv +
           " -pix_fmt rgb565le -f rawvideo " + rgb);
    ASSERT_EQ(made.rfind("failed", 0), std::string::npos) << made;
    g_frames = read_file(yuv);
    ASSERT_EQ(g_frames.size(), 4 * FRAME);
    g_shots = base;
    RunResult r = run_kernel([] {
        kt::boot(true);
        cache_ops_init();
        input_system_queue_init();
        con_attach();
        grl_set_screen_target(con_surface()->renderer, 0, 0, 0);
        kit_sched_install("engine");
        make_surface();
        u8* frames = static_cast<u8*>(kit_new_block(4 * FRAME));
        KCHECK(frames);
        memcpy(frames, g_frames.data(), 4 * FRAME);
        u8* f[4] = {frames, frames + FRAME, frames + 2 * FRAME, frames + 3 * FRAME};
        TestNode* node = new (kit_new_block(sizeof(TestNode))) TestNode();
        Video v = set_up(node);
        v.c->attachDisplay(&g_target, 0);
        KCHECK(g_target.owner == ptr_word(v.c));
        // The whole 176 x 220 screen at (0, 0): the landscape frame is turned by 270 degrees,
        // centred, anchored on the box's last row.
        KCHECK(write(v, f[0]) == id_of(f[0]));
        KCHECK(run_until([&] { return v.c->Drawn() == 1; }));
        KCHECK(v.c->EffectiveRotation() == 270 && v.c->LastFlags() == 5);
        KCHECK(v.c->LastPosition() == grl_pack(16, 22 + 175));
        KCHECK(node->completed_count == 0); // held while on screen
        screenshot(g_shots + "_turned.png");
        // A 120 x 100 target at (30, 40): unrotated and centred, at origin - 28, - 22.
        g_target.width = 120;
        g_target.height = 100;
        g_target.origin_x = 30;
        g_target.origin_y = 40;
        g_target.changed = 1;
        write(v, f[1]);
        KCHECK(run_until([&] { return v.c->Drawn() == 2; }));
        KCHECK(v.c->EffectiveRotation() == 0 && v.c->LastFlags() == 0);
        KCHECK(v.c->LastPosition() == grl_pack(2, 18));
        KCHECK(node->completed_count == 1 && node->contexts[0] == f[0]);
        screenshot(g_shots + "_centred.png");
        // At an explicit place.
        v.c->attachDisplay(&g_target, 1);
        v.c->setPosition(10, 12);
        write(v, f[2]);
        KCHECK(run_until([&] { return v.c->Drawn() == 3; }));
        KCHECK(v.c->LastPosition() == grl_pack(40, 52));
        screenshot(g_shots + "_placed.png");
        // Three frames before Run: the first displaced one comes back at once, the second at
        // Run, both undrawn; the third is drawn and the one on screen before it comes back.
        u32 before = node->completed_count;
        write(v, f[0]);
        write(v, f[1]);
        write(v, f[3]);
        KCHECK(node->completed_count == before + 1 && node->contexts[before] == f[0]);
        KCHECK(run_until([&] { return node->completed_count == before + 3; }));
        KCHECK(node->contexts[before + 1] == f[1] && node->contexts[before + 2] == f[2]);
        KCHECK(v.c->Drawn() == 4 && v.c->Held()->frame == f[3]);
        // A frame shorter than the frame size is refused.
        KCHECK(write(v, f[1], FRAME - 1) == u32(KIT_LEAVE_FAILED));
        // The end of data: the frame on screen becomes a private copy and comes back, then the
        // end itself. A repaint draws the copy, though the node's buffer now holds other pixels.
        write(v, frames + 4 * FRAME - 1, 0, 3, 3);
        KCHECK(run_until([&] { return node->completed_count == before + 5; }));
        KCHECK(node->contexts[before + 3] == f[3] &&
               node->contexts[before + 4] == frames + 4 * FRAME - 1);
        KCHECK(v.c->Held()->command_id == VIDEO_PRIVATE_COPY && v.c->Held()->frame != f[3]);
        memset(f[3], 0x10, FRAME);
        memset(g_pixels, 0, sizeof g_pixels);
        KCHECK(v.c->redrawHeld(1) == 1 && v.c->Drawn() == 5);
        screenshot(g_shots + "_repainted.png");
        // Stop: nothing is drawn any more, and writes are refused.
        v.c->Control()->Stop();
        KCHECK(run_until([&] { return node->count(MIO_CMD_STOP) == 1; }));
        KCHECK(v.c->State() == MIO_ST_STOPPED);
        KCHECK(v.c->redrawHeld(1) == 1 && v.c->Drawn() == 5);
        KCHECK(write(v, f[1]) == u32(KIT_LEAVE_FAILED));
        v.c->Control()->closeTransfer(v.h, v.t);
        v.c->ThreadLogoff();
        delete v.c;
        KCHECK(g_target.owner == 0);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    struct Shot {
        const char* name;
        int index, rotation, x, y;
    } shots[] = {{"_turned", 0, 270, 16, 22},
                 {"_centred", 1, 0, 2, 18},
                 {"_placed", 2, 0, 40, 52},
                 {"_repainted", 3, 0, 40, 52}};
    for (const Shot& s : shots) {
        std::string check =
            sh(std::string(DEBIAN_PYTHON3 " " MEDIA_TEST_DIR "/frame_check.py ") + base + s.name +
               ".png " + rgb + " 176 144 " + std::to_string(s.index) + " " +
               std::to_string(s.rotation) + " " + std::to_string(s.x) + " " + std::to_string(s.y));
        EXPECT_EQ(check.rfind("ok:", 0), 0u) << s.name << ": " << check;
        printf("%s: %s", s.name, check.c_str());
        unlink((base + s.name + ".png").c_str());
    }
    unlink(yuv.c_str());
    unlink(rgb.c_str());
}

// Geometry and configuration rules without drawing: sizes clipped to the screen, the rotation
// kept to 0, 90 and 270, refused frame sizes, a hidden target, cancellations matching nothing.
TEST(MediaVideoOutput, GeometryKeysAndBadInput) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        kit_sched_install("engine");
        make_surface();
        TestNode* node = new (kit_new_block(sizeof(TestNode))) TestNode();
        Video v = set_up(node);
        v.c->setTargetSize(300, 300);
        KCHECK(v.c->getTargetWidth() == 176 && v.c->getTargetHeight() == 220);
        v.c->setTargetSize(120, 100);
        KCHECK(v.c->getTargetWidth() == 120 && v.c->getTargetHeight() == 100);
        v.c->setRotation(45);
        KCHECK(v.c->getRotation() == 90);
        v.c->setRotation(270);
        KCHECK(v.c->getRotation() == 270);
        v.c->setPosition(-5, 7);
        KCHECK(v.c->getPositionX() == -5 && v.c->getPositionY() == 7);
        // Sizes of 0, odd or beyond the screen are the failed record and change nothing.
        u32 bad[] = {0, 143, 222, 100000};
        for (u32 b : bad) {
            for (const char* key : kSizeKeys) {
                PvmiKvp k = kvp(key, b);
                PvmiKvp* failed = nullptr;
                v.cap->setParametersSync(v.h, &k, 1, &failed);
                KCHECK(failed == &k);
            }
            KCHECK(v.c->FrameWidth() == W && v.c->FrameHeight() == H);
            KCHECK(v.c->getVideoWidth() == W && v.c->getVideoHeight() == H);
        }
        // A key without its value type is not taken.
        PvmiKvp bare = kvp("x-pvmf/video/render/width", 88);
        v.cap->setParametersSync(v.h, &bare, 1, nullptr);
        KCHECK(v.c->FrameWidth() == W);
        // A hidden target: the frame comes back at once, undrawn.
        static u8 frame[FRAME];
        v.c->attachDisplay(&g_target, 0);
        g_target.hidden = 1;
        write(v, frame);
        KCHECK(run_until([&] { return node->completed_count == 1; }));
        KCHECK(v.c->Drawn() == 0 && !v.c->Held()->frame);
        g_target.hidden = 0;
        // An ancestor not shown hides it as well.
        g_top.shown[1] = 0;
        write(v, frame + 2);
        KCHECK(run_until([&] { return node->completed_count == 2; }));
        KCHECK(v.c->Drawn() == 0);
        // Cancellations that match nothing pending leave with 100.
        KCHECK(kit_trap_do([&] { v.c->Control()->CancelCommand(MIO_CMD_START); }) ==
               KIT_LEAVE_NOT_SUPPORTED);
        KCHECK(kit_trap_do([&] { v.c->Control()->CancelAllCommands(); }) ==
               KIT_LEAVE_NOT_SUPPORTED);
        // DiscardData can be cancelled here: -2, then the cancellation's 1.
        v.c->Control()->DiscardData();
        KCHECK(v.c->Control()->CancelCommand(MIO_CMD_DISCARD) == MIO_CMD_CANCEL);
        KCHECK(run_until([&] { return node->count(MIO_CMD_CANCEL) == 1; }));
        KCHECK(node->last(MIO_CMD_DISCARD) == MIO_CANCELLED && v.c->State() == VIDEO_ST_STARTED);
        v.c->Control()->closeTransfer(v.h, v.t);
        v.c->ThreadLogoff();
        delete v.c;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// An allocator that fails from its n-th allocation on and counts the blocks it has out.
struct Counting {
    KitAllocator a;
    u32 fail_from, made, out;
};
void* counting_allocate(KitAllocator* self, u32 size) {
    auto* c = reinterpret_cast<Counting*>(self);
    if (c->made++ >= c->fail_from) return nullptr;
    c->out++;
    return kit_new_block(size);
}
void counting_release(KitAllocator* self, void* block) {
    reinterpret_cast<Counting*>(self)->out--;
    kit_delete_block(block);
}

// A component whose construction could not allocate what it needs fails connect, stores no
// observer and gives back what it did allocate.
TEST(MediaOutputConstruction, FailedAllocationsFailConnect) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        kit_sched_install("engine");
        TestNode node;
        for (u32 fail_from = 0; fail_from < 4; fail_from++) {
            Counting c{{counting_allocate, counting_release}, fail_from, 0, 0};
            auto* v = new VeltraVideoPlaybackPvmi(&c.a);
            KCHECK(c.out == 0); // the records made before the failure are freed
            void* h = nullptr;
            KCHECK(v->Control()->connect(&h, &node) == MIO_FAILURE && !h && !v->Observer());
            delete v;
        }
        Counting c{{counting_allocate, counting_release}, 0, 0, 0};
        auto* a = new VeltraAudioPlaybackPvmi(&c.a);
        void* h = nullptr;
        KCHECK(a->Control()->connect(&h, &node) == MIO_FAILURE && !h && !a->Observer());
        delete a;
        KCHECK(c.out == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
