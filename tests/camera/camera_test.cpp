// The camera driver against the camera model: the sensor's identification, controls that reach
// the sensor at the next configuration, still pictures (a PNG scene as an EXIF JPEG that djpeg
// decodes close to the source and whose fields exiftool reads; uncompressed sizes; the piece
// layout), the JPEG writer's buffer bound, bad scenes, the software path with an overrun, and
// the preview on the LCD.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ruda/omap/3.2/dma-fast-omap/dma_fast.h"
#include "ruda/hw/vid/lcdcore-arm/lcd.h"
#include "ruda/omap/3.2/camera-dma/camdma.h"
#include "ruda/omap/3.2/camera-crvl/camera_exif.h"
#include "sim/devices/devices.h"
#include "tests/camera/camera_fixture.h"

using namespace camtest;
using sim::testing::run_kernel;
using sim::testing::RunResult;

namespace {

// The still-size control's index of a size-table entry.
u32 still_index(u32 width, u32 format) {
    for (u32 i = 0; i < 15; i++)
        if (cam_sizes[2 + i].width == width && cam_sizes[2 + i].format == format) return i;
    return 0;
}

} // namespace

// The sensor answers 0x96/0x52 and the device opens; a sensor that answers 0x97 is named in
// the message and the device stays closed.
TEST(Camera, SensorIdentification) {
    RunResult r = run_kernel([] {
        boot();
        Device* d = word_ptr<Device>(camera_device.device);
        KCHECK(d && !strcmp(word_ptr<const char>(device_descriptor(d)->name), "Camera"));
        KCHECK(device_descriptor(d)->id == 0x79);
        control("camera sensor 97 52");
        KCHECK(camera_open(&camera_device) == CAM_HW_ERROR);
        KCHECK(!(camera_device.flags_a & CAM_A_POWERED) && model("powered") == 0);
        control("camera sensor 96 52");
        deviceOpen(d);
        KCHECK((camera_device.flags_a & CAM_A_POWERED) && model("powered") == 1 && d->level == 100);
        KCHECK(cam_reg_read(OV_PID) == 0x96 && cam_reg_read(OV_VER) == 0x52);
        deviceClose(d);
        KCHECK(!(camera_device.flags_a & CAM_A_POWERED) && model("powered") == 0 && d->level == 0);
        // Without power the sensor does not answer.
        KCHECK(cam_reg_read(OV_PID) == CAM_HW_ERROR && cam_reg_write(OV_AEW, 1) == CAM_HW_ERROR);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("unrecognized camera sensor: pid=97 ver=52"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("io_conf 9: "), std::string::npos);
}

// Controls are stored at once and reach the sensor at the next configuration; the clock
// divider follows the width.
TEST(Camera, ControlsAtTheNextConfiguration) {
    RunResult r = run_kernel([] {
        boot();
        CamDevice* c = &camera_device;
        KCHECK(camera_open(c) == 0);
        KCHECK(camera_control_set(c, CAM_BRIGHTNESS, 4, CAM_CHANGE_BRIGHTNESS) == 1);
        camera_control_set(c, CAM_METERING, 2, CAM_CHANGE_METERING);
        KCHECK(model("aew") == 0x80 && (c->pending & CAM_CHANGE_BRIGHTNESS));
        struct Case {
            u32 width, divider;
        };
        for (Case k : {Case{320, 2}, Case{640, 3}, Case{176, 1}, Case{352, 0}}) {
            camera_control_set(c, CAM_STILL_SIZE, still_index(k.width, 7), CAM_CHANGE_STILL_SIZE);
            const CamSize* s = camera_size(c, CAM_STILL_SIZE);
            u32 phys = 0;
            void* buf = camera_alloc_contiguous(s->width * s->height * 2, &phys);
            KCHECK(buf);
            camera_state.still =
                CamImage{ptr_word(s), 0, s->width * s->height * 2, ptr_word(buf), 0};
            camera_configure(c, CAM_PURPOSE_STILL, 0);
            if (model("divider") != long(k.divider) || model("width") != long(k.width))
                fail("width %u: divider %ld", k.width, model("divider"));
            camera_dma_stop(c);
            camera_free_contiguous(buf, phys, 0);
        }
        KCHECK(model("aew") == 0xB4 && c->pending == 0);
        KCHECK((model("com11") & 0x18) == 0x10); // spot metering
        KCHECK((model("com11") & 0x81) == 0);    // no night or banding bits for stills
        // Closed and opened again (as around a system suspend) the sensor starts from its reset
        // values; the next configuration brings the controls back.
        camera_close(c);
        KCHECK(camera_open(c) == 0);
        KCHECK(model("aew") == 0x80);
        const CamSize* s = camera_size(c, CAM_STILL_SIZE);
        u32 phys = 0;
        void* buf = camera_alloc_contiguous(s->width * s->height * 2, &phys);
        KCHECK(buf);
        camera_state.still = CamImage{ptr_word(s), 0, s->width * s->height * 2, ptr_word(buf), 0};
        camera_configure(c, CAM_PURPOSE_STILL, 0);
        camera_dma_stop(c);
        camera_free_contiguous(buf, phys, 0);
        KCHECK(model("aew") == 0xB4 && (model("com11") & 0x18) == 0x10);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A 640 x 480 PNG scene taken as a JPEG still: through the 80 pieces, djpeg decodes it within
// 30 dB of the source, the APP1 block is 364 bytes and exiftool reads the fields as written.
TEST(CameraStill, JpegOfAPngSceneWithItsExif) {
    TempPath png(".png"), jpg(".jpg"), ppm(".ppm");
    Rgb scene = test_picture(640, 480);
    ASSERT_TRUE(write_png(png.path, scene));
    static std::string jpeg;
    RunResult r = run_kernel([&] {
        boot();
        control("camera source " + png.path);
        CamDevice* c = &camera_device;
        KCHECK(camera_open(c) == 0);
        u8* picture = nullptr;
        u32 length = 0, buffers = 0;
        KCHECK(c->take_picture(c, &picture, &length, &buffers) == 0);
        KCHECK(dma_fast_chunks() == 80);
        KCHECK(picture && length > 1000 &&
               length <= u32(cam_tojpeg(nullptr, 640, 480, nullptr, 0, nullptr)));
        FILE* f = fopen(jpg.path.c_str(), "wb");
        KCHECK(f && fwrite(picture, 1, length, f) == length);
        fclose(f);
        c->release_picture(c, picture);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("cam_tojpeg: 640x480 took "), std::string::npos) << r.output;
    sh("djpeg -pnm -outfile " + ppm.path + " " + jpg.path);
    Rgb back = read_ppm(ppm.path);
    ASSERT_EQ(back.width, 640u);
    ASSERT_EQ(back.height, 480u);
    EXPECT_GT(psnr(back, scene), 30.0);
    // The APP1 block: its length field counts itself, so the payload is 2 bytes less.
    std::string j;
    {
        FILE* f = fopen(jpg.path.c_str(), "rb");
        char b[65536];
        size_t n;
        while (f && (n = fread(b, 1, sizeof b, f)) > 0)
            j.append(b, n);
        if (f) fclose(f);
    }
    size_t app1 = j.find("\xFF\xE1");
    ASSERT_NE(app1, std::string::npos);
    EXPECT_EQ((u8(j[app1 + 2]) << 8 | u8(j[app1 + 3])) - 2, 364);
    EXPECT_EQ(j.compare(app1 + 4, 6, std::string("Exif\0\0", 6)), 0);
    std::string tags = sh("exiftool -s -s -s -f -Make -Model -Orientation# -XResolution "
                          "-YResolution -ResolutionUnit -YCbCrPositioning -ExifVersion "
                          "-ComponentsConfiguration# -FlashpixVersion -ColorSpace# "
                          "-ExifImageWidth -ExifImageHeight -InteropIndex# -InteropVersion " +
                          jpg.path);
    EXPECT_EQ(tags, "Ostrane\nCorvel\n1\n72\n72\ninches\nCentered\n0210\n1 2 3 0\n0100\n1\n640\n"
                    "480\nR98\n0100\n");
    // The three dates, in the EXIF form.
    std::string dates = sh("exiftool -s -s -s -d %Y:%m:%d -ModifyDate -DateTimeOriginal "
                           "-CreateDate " +
                           jpg.path);
    EXPECT_EQ(std::count(dates.begin(), dates.end(), '\n'), 3) << dates;
    EXPECT_EQ(dates.size(), 3u * 11) << dates;
}

// Uncompressed stills come back as captured: 176 x 144 in format 4 is 50688 bytes of RGB565
// colour bars; 1280 x 1024 in format 7 goes through 342 pieces made contiguous.
TEST(CameraStill, UncompressedSizesAndThePieceLayout) {
    RunResult r = run_kernel([] {
        boot();
        control("camera source pattern");
        CamDevice* c = &camera_device;
        KCHECK(camera_open(c) == 0);
        camera_control_set(c, CAM_STILL_SIZE, still_index(176, 4), CAM_CHANGE_STILL_SIZE);
        u8* p = nullptr;
        u32 n = 0, b = 0;
        KCHECK(cameraTakePicture(c, &p, &n, &b) == 0 && n == 50688);
        const u16* px = reinterpret_cast<const u16*>(p);
        // Bars of 22 pixels: white, yellow, cyan, green, magenta, red, blue, black.
        static const u16 kBars[8] = {0xFFFF, 0xFFE0, 0x07FF, 0x07E0, 0xF81F, 0xF800, 0x001F, 0};
        for (u32 y : {0u, 77u, 143u})
            for (u32 bar = 0; bar < 8; bar++)
                if (px[y * 176 + bar * 22 + 11] != kBars[bar])
                    fail("row %u bar %u: %04x", y, bar, px[y * 176 + bar * 22 + 11]);
        c->release_picture(c, p);
        camera_control_set(c, CAM_STILL_SIZE, still_index(1280, 7), CAM_CHANGE_STILL_SIZE);
        KCHECK(cameraTakePicture(c, &p, &n, &b) == 0 && n == 1280 * 1024 * 2);
        KCHECK(dma_fast_chunks() == 342);
        // YUYV of the bars: each 160-pixel bar in every row, the last line too.
        for (u32 y : {0u, 3u, 511u, 1023u})
            for (u32 bar = 0; bar < 8; bar++) {
                const u8* w = p + (y * 1280 + bar * 160 + 80) * 2;
                u8 luma = w[0];
                static const u8 kLuma[8] = {255, 226, 179, 150, 105, 76, 29, 0};
                if (luma + 1 < kLuma[bar] || luma > kLuma[bar] + 1)
                    fail("row %u bar %u: Y %u", y, bar, luma);
            }
        c->release_picture(c, p);
        KCHECK(cameraTakePicture(nullptr, nullptr, &n, &b) != 0); // no place for the picture
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Sensitivity is the sensor's analogue gain: x1, x2, x4 with its automatic gain off, written at
// the next configuration; until one is chosen the sensor's automatic gain stays on.
TEST(Camera, SensitivityIsTheSensorsGain) {
    TempPath grey(".png");
    ASSERT_TRUE(write_png(grey.path, Rgb{176, 144, std::vector<u8>(176 * 144 * 3, 50)}));
    RunResult r = run_kernel([&] {
        boot();
        control("camera source " + grey.path);
        CamDevice* c = &camera_device;
        KCHECK(camera_open(c) == 0);
        camera_control_set(c, CAM_STILL_SIZE, still_index(176, 7), CAM_CHANGE_STILL_SIZE);
        // The luma of the middle pixel of a YUYV still.
        auto luma = [c]() -> long {
            u8* p = nullptr;
            u32 n = 0, b = 0;
            if (cameraTakePicture(c, &p, &n, &b) != 0 || n != 176 * 144 * 2) fail("no still");
            long y = p[(72 * 176 + 88) * 2];
            c->release_picture(c, p);
            return y;
        };
        long base = luma();
        KCHECK(base >= 48 && base <= 52 && model("agc") == 1);
        struct Case {
            u32 index;
            long gain, luma;
        };
        for (Case k : {Case{2, 0x30, 4 * base}, Case{1, 0x10, 2 * base}, Case{0, 0x00, base}}) {
            long before = model("gain");
            camera_control_set(c, CAM_SENSITIVITY, k.index, CAM_CHANGE_SENSITIVITY);
            KCHECK(model("gain") == before); // not before the configuration
            long y = luma();
            if (model("gain") != k.gain || model("agc") != 0 || y < k.luma - 2 || y > k.luma + 2)
                fail("index %u: gain 0x%lx agc %ld luma %ld", k.index, model("gain"), model("agc"),
                     y);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

// The channel that serves the camera interface's FIFO.
unsigned camera_channel() {
    for (unsigned n = 0; n < 16; n++)
        if ((sim::dma_channel_state(n).ccr & 0x1F) == CAMIF_REQUEST) return n;
    fail("no channel on the camera's request line");
    return 0;
}

} // namespace

// A DMA error in the middle of a still starts its transfer again with the next frame: the
// picture is whole and the same as one taken without the error.
TEST(CameraStill, DmaErrorRestartsTheTransfer) {
    RunResult r = run_kernel([] {
        boot();
        control("camera source pattern");
        CamDevice* c = &camera_device;
        KCHECK(camera_open(c) == 0);
        camera_control_set(c, CAM_STILL_SIZE, still_index(176, 4), CAM_CHANGE_STILL_SIZE);
        const CamSize* s = camera_size(c, CAM_STILL_SIZE);
        const u32 bytes = 176 * 144 * 2;
        u32 phys = 0;
        u8* buf = static_cast<u8*>(camera_alloc_contiguous(bytes, &phys));
        static u8 reference[bytes];
        KCHECK(buf);
        for (int round = 0; round < 2; round++) {
            memset(buf, 0, bytes);
            camera_state.still = CamImage{ptr_word(s), 0, bytes, ptr_word(buf), 0};
            camera_configure(c, CAM_PURPOSE_STILL, 0);
            if (round == 1) {
                unsigned ch = camera_channel();
                for (int i = 0; i < 500 && sim::dma_channel_state(ch).elements_moved < bytes / 8;
                     i++)
                    wait_ms(1);
                u32 moved = sim::dma_channel_state(ch).elements_moved;
                KCHECK(moved >= bytes / 8 && moved < bytes / 4);
                control("dma error 20");
            }
            KCHECK(camera_wait_frame() == &camera_state.still);
            camera_dma_stop(c);
            if (round == 0) memcpy(reference, buf, bytes);
        }
        KCHECK(memcmp(buf, reference, bytes) == 0);
        KCHECK(camera_dma_errors() == 1);
        camera_free_contiguous(buf, phys, 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// An error interrupt while no transfer is under way (the still's block has ended) stops the
// system.
TEST(CameraStill, DmaErrorWithoutATransferStopsTheSystem) {
    RunResult r = run_kernel([] {
        boot();
        CamDevice* c = &camera_device;
        KCHECK(camera_open(c) == 0);
        camera_control_set(c, CAM_STILL_SIZE, still_index(176, 4), CAM_CHANGE_STILL_SIZE);
        const CamSize* s = camera_size(c, CAM_STILL_SIZE);
        u32 phys = 0;
        void* buf = camera_alloc_contiguous(176 * 144 * 2, &phys);
        KCHECK(buf);
        camera_state.still = CamImage{ptr_word(s), 0, 176 * 144 * 2, ptr_word(buf), 0};
        camera_configure(c, CAM_PURPOSE_STILL, 0);
        KCHECK(camera_wait_frame() == &camera_state.still);
        control("dma error 20");
        wait_ms(10);
        return 0;
    });
    EXPECT_NE(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("video dma error interrupt"), std::string::npos) << r.output;
}

// The writer's buffer bound: with a buffer smaller than the picture needs, compression fails
// with 0x80F00080 and nothing is written past the buffer.
TEST(CameraStill, JpegBufferBoundIsNeverOverrun) {
    RunResult r = run_kernel([] {
        boot();
        static u32 pixels[320 * 240 / 2];
        u32 seed = 1;
        for (u32& w : pixels) {
            seed = seed * 1103515245 + 12345;
            w = seed;
        }
        static u8 out[4096 + 256];
        const char* dates[3] = {"2024:01:02 03:04:05", "2024:01:02 03:04:05",
                                "2024:01:02 03:04:05"};
        for (u32 size : {600u, 2000u, 4096u}) {
            memset(out, 0xA5, sizeof out);
            s32 n = cam_tojpeg(pixels, 320, 240, out, size, dates);
            if (u32(n) != 0x80F00080u) fail("%u bytes: %d", size, n);
            for (u32 i = size; i < sizeof out; i++)
                if (out[i] != 0xA5) fail("%u bytes: byte %u past the buffer written", size, i);
        }
        // Noise needs more than the estimate too; a smooth picture fits well within it.
        u32 max = u32(cam_tojpeg(nullptr, 320, 240, nullptr, 0, nullptr));
        KCHECK(max == (320 + 256) * (240 + 64) / 4 + 500);
        u8* big = static_cast<u8*>(emalloc(max));
        KCHECK(cam_tojpeg(pixels, 320, 240, big, max, dates) == s32(0x80F00080u));
        for (u32 i = 0; i < 320 * 240 / 2; i++)
            pixels[i] = 0x80408040u + (i % 160) * 0x00010001u; // a luma ramp, grey chroma
        s32 n = cam_tojpeg(pixels, 320, 240, big, max, dates);
        KCHECK(n > 0 && u32(n) <= max && big[0] == 0xFF && big[1] == 0xD8);
        efree(big);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The EXIF block as built: entry layout, offsets of the data area and the 364-byte payload.
TEST(CameraStill, ExifLayout) {
    RunResult r = run_kernel([] {
        static ExifBuilder b;
        const char* d[3] = {"2001:02:03 04:05:06", "2002:02:03 04:05:06", "2003:02:03 04:05:06"};
        KCHECK(cam_exif_build(&b, 640, 480, d) == 364);
        const u8* t = b.area + EXIF_TIFF_AT;
        auto w16 = [&](u32 at) { return u32(t[at] | t[at + 1] << 8); };
        auto w32 = [&](u32 at) { return w16(at) | w16(at + 2) << 16; };
        KCHECK(!memcmp(b.area, "Exif\0\0II\x2a\0\x08\0\0\0", 14));
        KCHECK(w16(8) == 9 && w16(122) == 9 && w16(236) == 2);
        // Make: ASCII 8 at 266; Model at 274; the first resolution at 282.
        KCHECK(w16(10) == 0x010F && w16(12) == 2 && w32(14) == 8 && w32(18) == 266);
        KCHECK(!memcmp(t + 266, "Ostrane\0Corvel\0\0", 16));
        KCHECK(w16(22) == 0x0110 && w32(30) == 274 && w32(54) == 282);
        KCHECK(w32(282) == 72 && w32(286) == 1 && w32(290) == 72 && w32(294) == 1);
        KCHECK(w16(106) == 0x8769 && w32(114) == 122 && w32(118) == 0);
        // The Exif IFD's dimensions and the Interoperability entries held in the field.
        KCHECK(w16(124 + 6 * 12) == 0xA002 && w32(124 + 6 * 12 + 8) == 640);
        KCHECK(w16(124 + 8 * 12) == 0xA005 && w32(124 + 8 * 12 + 8) == 236);
        KCHECK(!memcmp(t + 238 + 8, "R98", 4) && !memcmp(t + 250 + 8, "0100", 4));
        KCHECK(!memcmp(t + 298 + 20, "2002:02:03 04:05:06", 20));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Missing and damaged scene files are refused by the model, which keeps its scene; a still
// still works.
TEST(CameraStill, BadScenesAreRefused) {
    TempPath bad(".png"), cut(".jpg");
    {
        FILE* f = fopen(bad.path.c_str(), "wb");
        fputs("\x89PNG\r\n\x1a\n this is no picture", f);
        fclose(f);
        f = fopen(cut.path.c_str(), "wb");
        fputs("\xFF\xD8\xFF\xE0 cut short", f);
        fclose(f);
    }
    RunResult r = run_kernel([&] {
        boot();
        for (const std::string& p : {std::string("/nonexistent/scene.png"), bad.path, cut.path}) {
            std::string reply = sim::control_command("camera source " + p);
            if (reply.rfind("error", 0) != 0) fail("%s: %s", p.c_str(), reply.c_str());
        }
        KCHECK(model_text("source") == "pattern");
        CamDevice* c = &camera_device;
        KCHECK(camera_open(c) == 0);
        camera_control_set(c, CAM_STILL_SIZE, still_index(176, 7), CAM_CHANGE_STILL_SIZE);
        u8* p = nullptr;
        u32 n = 0, b = 0;
        KCHECK(cameraTakePicture(c, &p, &n, &b) == 0 && n == 176 * 144 * 2 && p[0] == 255);
        c->release_picture(c, p);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

namespace {

volatile u32 g_frames, g_slow_at;
volatile u64 g_last_time;
CamImage* volatile g_last_image;

void counting_sink(CamDevice*, CamImage* image) {
    g_frames = g_frames + 1;
    g_last_time = image->time;
    g_last_image = image;
    if (g_frames == g_slow_at) wait_ms(400); // a slow consumer: both slots fill meanwhile
}

} // namespace

// The software path: frames reach the sink at the frame rate; a consumer that stalls makes the
// interrupt record an overrun, and the stream goes on afterwards; a brightness change drops
// exactly two frames; stream off when off does nothing; switching to preview ends the thread
// first.
TEST(CameraStream, SoftwarePathOverrunAndModeChanges) {
    RunResult r = run_kernel([] {
        boot();
        CamDevice* c = &camera_device;
        KCHECK(camera_open(c) == 0);
        c->frame_sink = counting_sink;
        g_slow_at = 5;
        c->set_stream_mode(c, CAM_MODE_SOFTWARE);
        KCHECK(!camera_viewfinder_running()); // not streaming yet
        c->stream_on(c);
        KCHECK(camera_viewfinder_running() && (c->flags_b & CAM_B_STREAMING));
        wait_ms(1500);
        KCHECK(camera_overruns() >= 1);
        u32 seen = g_frames;
        KCHECK(seen >= 12 && model("fps") == 15);
        wait_ms(500);
        KCHECK(g_frames >= seen + 6); // the stream goes on after the overrun
        // A brightness change restarts the capture and drops exactly two frames.
        u64 before = u64(model("frames")), delivered = g_frames;
        camera_control_set(c, CAM_BRIGHTNESS, 0, CAM_CHANGE_BRIGHTNESS);
        wait_ms(1000);
        u64 produced = u64(model("frames")) - before, got = g_frames - delivered;
        if (produced - got != 2)
            fail("%llu frames produced, %llu delivered", (unsigned long long)produced,
                 (unsigned long long)got);
        // Preview ends the viewfinder thread before it starts.
        c->set_stream_mode(c, CAM_MODE_PREVIEW);
        KCHECK(!camera_viewfinder_running() && c->stream_mode == CAM_MODE_PREVIEW);
        c->stream_off(c);
        KCHECK(!(c->flags_b & CAM_B_STREAMING) && model("streaming") == 0);
        c->stream_off(c); // already off: nothing
        KCHECK(!(c->flags_b & CAM_B_STREAMING) && c->stream_mode == CAM_MODE_OFF);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The flash in automatic mode lights only over a dark scene, and never while recording.
TEST(CameraStream, AutomaticFlashFollowsTheExposure) {
    TempPath dark(".png"), bright(".png");
    Rgb d{176, 144, std::vector<u8>(176 * 144 * 3, 30)},
        b{176, 144, std::vector<u8>(176 * 144 * 3, 200)};
    ASSERT_TRUE(write_png(dark.path, d));
    ASSERT_TRUE(write_png(bright.path, b));
    RunResult r = run_kernel([&] {
        boot();
        CamDevice* c = &camera_device;
        KCHECK(camera_open(c) == 0);
        c->frame_sink = counting_sink;
        camera_control_set(c, CAM_FLASH, CAM_FLASH_AUTO, CAM_CHANGE_FLASH);
        control("camera source " + bright.path);
        c->set_stream_mode(c, CAM_MODE_SOFTWARE);
        c->stream_on(c);
        wait_ms(4000); // past a 45-frame countdown
        KCHECK(model("flash") == 0 && camera_exposure_measure() < 180);
        control("camera source " + dark.path);
        wait_ms(4000);
        KCHECK(model("flash") == 1 && camera_exposure_measure() > 180);
        c->recorder_notice(c, 1);
        KCHECK(camera_flash_update(c, 1) == 1 && model("flash") == 0);
        c->stream_off(c);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Preview puts the sensor's frames straight into the display's frame buffer: the LCD shows the
// scene upright in the middle of the panel.
TEST(CameraStream, PreviewReachesTheLcd) {
    TempPath scene(".png"), shot(".png");
    Rgb p = test_picture(176, 144);
    ASSERT_TRUE(write_png(scene.path, p));
    RunResult r = run_kernel([&] {
        boot();
        KCHECK(lcd_set_mode(&toppoly_lcd, &toppoly_lcd.modes[0]) == 1);
        control("camera source " + scene.path);
        CamDevice* c = &camera_device;
        KCHECK(camera_open(c) == 0);
        c->set_stream_mode(c, CAM_MODE_PREVIEW);
        c->stream_on(c);
        wait_ms(300);
        KCHECK(model_text("format") == "rgb565");
        control("lcd screenshot " + shot.path);
        c->stream_off(c);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    Rgb s = read_png(shot.path);
    ASSERT_EQ(s.width, 176u);
    ASSERT_EQ(s.height, 220u);
    // Rows 38 to 181 of the screen hold the scene, compared at RGB565's precision.
    Rgb window{176, 144,
               std::vector<u8>(s.px.begin() + 38 * 176 * 3, s.px.begin() + 182 * 176 * 3)};
    EXPECT_GT(psnr(window, p), 35.0);
    const u8* top_left = &window.px[(5 * 176 + 5) * 3];
    EXPECT_GT(top_left[0], 240);
    EXPECT_LT(top_left[2], 16);
}
