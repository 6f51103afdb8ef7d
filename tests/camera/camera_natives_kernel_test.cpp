// The camera natives called directly on a booted VM over a camera record whose take-picture
// and release operations are the test's: a picture is copied into an array of its own size and
// never beyond it or the picture, a picture whose length disagrees with its RGB565 size is
// released and refused, memory shortages raise OutOfMemoryError and other driver errors stay
// quiet; the capture format, zoom and overlay natives refuse indexes outside their tables.
#include <cstring>
#include <string>
#include <vector>

#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/omap/3.2/camera-crvl/camera_internal.h"
#include "tests/jvm/classes_fixture.h"
#include "tests/jvm/vm_boot.h"

#define CAMERA_NATIVES(X)                                                                          \
    X(camNative_takePicture)                                                                       \
    X(camNative_setCaptureFormat) X(camNative_setZoom) X(camNative_refresh)                        \
        X(camNative_setOverlayCount) X(camNative_setOverlay)
#define DECLARE(f) u8 f(ObjHandle*, VmMethod*, u32*, ExecEnv*);
extern "C" {
CAMERA_NATIVES(DECLARE)
}

using namespace classtest;

namespace {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);

u32 call(Native f, std::vector<u32> args) {
    args.push_back(0);
    f(nullptr, nullptr, args.data(), nullptr);
    return args[0];
}

constexpr u32 kOpen = 9, kPictureLength = 80, kPictureFormat = 81, kBytes = 82, kPixels = 83;
constexpr u32 kCurrentCapture = 21, kCurrentZoom = 50;

CamDevice fake;
struct Answer {
    u32 result, data, length;
} answer;
u32 released;
// In the image's data, below 4 GB as every address the system keeps in a word.
u8 picture[176 * 144 * 2 + 512];

u32 fake_take(CamDevice*, u8** data, u32* length, u32*) {
    *data = word_ptr<u8>(answer.data);
    *length = answer.length;
    return answer.result;
}
u32 fake_release(CamDevice*, u8*) {
    released++;
    return 0;
}

std::string outcome(ObjHandle* cam) {
    u32* w = object_data(cam);
    std::string s;
    if (ObjHandle* e = vm_pendingException()) {
        s = class_name(instance_class(e));
        vm_clearException();
    }
    auto array = [](u32 a) {
        if (!a) return std::string("null");
        ObjHandle* h = word_ptr<ObjHandle>(a);
        return std::to_string(handle_array_length(h));
    };
    return s + " shorts=" + array(w[kPixels]) + " bytes=" + array(w[kBytes]) +
           " length=" + std::to_string(w[kPictureLength]) +
           " format=" + std::to_string(w[kPictureFormat]) + " released=" + std::to_string(released);
}

void expect(const std::string& what, const std::string& got, const std::string& want) {
    if (got != want)
        sim::testing::fail("%s: got %s, want %s", what.c_str(), got.c_str(), want.c_str());
}

} // namespace

TEST(CameraNatives, PicturesAreCopiedWithinBothLengths) {
    vmtest::run([] {
        camera_record_init(&fake);
        fake.take_picture = fake_take;
        fake.release_picture = fake_release;
        ObjHandle* cls =
            vm_findClass("com/veltra/camera/Camera", true, true, nullptr, true, nullptr);
        KCHECK(cls);
        ObjHandle* cam = gc_newObject(cls);
        KCHECK(cam);
        object_data(cam)[1] = ptr_word(&fake);
        object_data(cam)[kOpen] = 1;
        for (size_t i = 0; i < sizeof picture; i++)
            picture[i] = u8(i * 7 + 3);
        u32 data = ptr_word(picture);
        const u32 full = 176 * 144 * 2;
        struct Case {
            const char* what;
            u32 format_index; // into the capture formats: 2 is 176x144 RGB565, 0 its JPEG
            Answer answer;
            const char* want;
        } cases[] = {
            {"RGB565 of its size",
             2,
             {0, data, full},
             " shorts=25344 bytes=null length=50688 format=8 released=1"},
            {"RGB565 two bytes short",
             2,
             {0, data, full - 2},
             " shorts=null bytes=null length=0 format=0 released=1"},
            {"RGB565 longer than its size",
             2,
             {0, data, full + 512},
             " shorts=null bytes=null length=0 format=0 released=1"},
            {"JPEG bytes",
             0,
             {0, data, 1000},
             " shorts=null bytes=1000 length=1000 format=0 released=1"},
            {"out of physical memory",
             0,
             {0x80114000u, 0, 0},
             "java/lang/OutOfMemoryError shorts=null bytes=null length=0 format=0 released=0"},
            {"out of virtual memory in the length",
             0,
             {0, data, 0x80118000u},
             "java/lang/OutOfMemoryError shorts=null bytes=null length=0 format=0 released=1"},
            {"no frame",
             0,
             {0x80530000u, 0, 0},
             " shorts=null bytes=null length=0 format=0 released=0"},
        };
        for (const Case& c : cases) {
            u32* w = object_data(cam);
            w[kPictureLength] = w[kPictureFormat] = 0;
            released = 0;
            answer = c.answer;
            fake.controls[CAM_STILL_SIZE].current = u8(c.format_index);
            call(camNative_takePicture, {ptr_word(cam), 0, 0});
            expect(c.what, outcome(cam), c.want);
            if (u32 a = object_data(cam)[c.format_index == 2 ? kPixels : kBytes]) {
                ObjHandle* h = word_ptr<ObjHandle>(a);
                u32 n = handle_array_length(h) * (c.format_index == 2 ? 2 : 1);
                if (memcmp(object_data<u8>(h), picture, n) != 0)
                    sim::testing::fail("%s: the array is not the picture", c.what);
            }
        }
    });
}

TEST(CameraNatives, IndexesOutsideTheirTablesChangeNothing) {
    vmtest::run([] {
        camera_record_init(&fake);
        ObjHandle* cls =
            vm_findClass("com/veltra/camera/Camera", true, true, nullptr, true, nullptr);
        ObjHandle* cam = gc_newObject(cls);
        KCHECK(cam);
        object_data(cam)[1] = ptr_word(&fake);
        u32 self = ptr_word(cam);
        u8 before = fake.controls[CAM_STILL_SIZE].current;
        for (u32 index : {15u, 255u, 0xFFFFFFFFu})
            KCHECK(call(camNative_setCaptureFormat, {self, index}) == 0);
        KCHECK(fake.controls[CAM_STILL_SIZE].current == before);
        // 176 x 144 allows zoom 400; the widest format only 100, and a zoom of 400 falls back.
        KCHECK(call(camNative_setCaptureFormat, {self, 1}) == 1);
        KCHECK(call(camNative_setZoom, {self, 2}) == 1);
        KCHECK(call(camNative_setCaptureFormat, {self, 14}) == 1);
        call(camNative_refresh, {self});
        KCHECK(object_data(cam)[kCurrentCapture] == 14 && object_data(cam)[kCurrentZoom] == 0);
        KCHECK(call(camNative_setZoom, {self, 1}) == 0 && call(camNative_setZoom, {self, 3}) == 0);
    });
}
