// The exchange natives called directly on a booted VM: completeRequest answers a media thread's
// request (a read's bytes copied into its buffer only when the count fits both the array and the
// buffer; cancellations become the generic error), and fetchFrame copies a held frame into the
// object's array, growing it only when it is short.
#include <cstring>
#include <string>
#include <vector>

#include "native/com/veltra/audio/media_object.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"

extern "C" {
u8 mediaNative_completeRequest(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 mediaNative_fetchFrame(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

namespace {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);

u32 call(Native f, ObjHandle* self) {
    u32 args[2] = {ptr_word(self), 0};
    f(nullptr, nullptr, args, nullptr);
    return args[0];
}

ObjHandle* bytes(const std::string& b) {
    ObjHandle* a = gc_newArray(kTypeByte, u32(b.size()));
    KCHECK(a);
    memcpy(object_data<u8>(a), b.data(), b.size());
    return a;
}

ObjHandle* instance(const char* name) {
    ObjHandle* c = vm_findClass(name, true, true, nullptr, true, nullptr);
    KCHECK(c);
    ObjHandle* o = gc_newObject(c);
    KCHECK(o);
    return o;
}

void expect(const char* what, const std::string& got, const std::string& want) {
    if (got != want) sim::testing::fail("%s: got %s, want %s", what, got.c_str(), want.c_str());
}

std::string hex(u32 v) {
    char b[16];
    snprintf(b, sizeof b, "%08x", v);
    return b;
}

constexpr u32 kUntouched = 0x12345678u;
constexpr u32 kBuffer = 8;

// MediaRequest words: state, request, status, data.
TEST(MediaExchange, CompleteRequest) {
    vmtest::run([] {
        struct Case {
            const char* what;
            u32 state, kind;
            s32 status;
            const char* array; // null: no array
            u32 want_status;
            std::string want_buffer;
        } cases[] = {
            {"a read of 5", 3, 4, 5, "hello", 5, "hello~~~"},
            {"a read of the whole buffer", 3, 4, 8, "abcdefghij", 8, "abcdefgh"},
            {"a read of 0", 3, 4, 0, "xyz", 0, "~~~~~~~~"},
            {"a cancelled read", 3, 4, -2, "hello", MEDIA_REQUEST_CANCELLED, "~~~~~~~~"},
            {"a read without data", 3, 4, -1, "hello", u32(-1), "~~~~~~~~"},
            {"a count past the buffer", 3, 4, 9, "abcdefghij", MEDIA_REQUEST_BAD_COUNT, "~~~~~~~~"},
            {"a count past the array", 3, 4, 6, "hello", MEDIA_REQUEST_BAD_COUNT, "~~~~~~~~"},
            {"a negative count", 3, 4, -3, "hello", MEDIA_REQUEST_BAD_COUNT, "~~~~~~~~"},
            {"a read without an array", 3, 4, 2, nullptr, MEDIA_REQUEST_BAD_COUNT, "~~~~~~~~"},
            {"not yet answered", 2, 4, 5, "hello", kUntouched, "~~~~~~~~"},
            {"a cancelled kind 5", 3, 5, -2, nullptr, MEDIA_REQUEST_CANCELLED, "~~~~~~~~"},
            {"a kind 7 status", 3, 7, 42, "hello", 42, "~~~~~~~~"},
            {"kind 8", 3, 8, -2, "hello", kUntouched, "~~~~~~~~"},
            {"kind 3", 3, 3, 5, "hello", kUntouched, "~~~~~~~~"},
        };
        auto* buffer = static_cast<u8*>(emallocz_nogc(kBuffer));
        auto* r = static_cast<MediaRequestRecord*>(emallocz_nogc(sizeof(MediaRequestRecord)));
        KCHECK(!is_error_ptr(buffer) && !is_error_ptr(r));
        for (const Case& c : cases) {
            ObjHandle* o = instance("com/veltra/audio/MediaRequest");
            ObjHandle* array = c.array ? bytes(c.array) : nullptr;
            memset(buffer, '~', kBuffer);
            *r = {c.kind, s32(kUntouched), ptr_word(buffer), kBuffer};
            u32* w = object_data(o);
            w[0] = c.state, w[1] = ptr_word(r), w[2] = u32(c.status), w[3] = ptr_word(array);
            call(mediaNative_completeRequest, o);
            expect(c.what,
                   hex(u32(r->status)) + " " +
                       std::string(reinterpret_cast<char*>(buffer), kBuffer),
                   hex(c.want_status) + " " + c.want_buffer);
        }
        ObjHandle* o = instance("com/veltra/audio/MediaRequest");
        object_data(o)[0] = 3; // no native request
        call(mediaNative_completeRequest, o);
        expect("no request", vmtest::take_exception(), "<none>");
        efree(buffer);
        efree(r);
    });
}

// MediaFrame words: record, data.
TEST(MediaExchange, FetchFrame) {
    vmtest::run([] {
        const std::string pixels = "0123456789AB";
        auto* data = static_cast<u8*>(emallocz_nogc(u32(pixels.size())));
        auto* f = static_cast<MediaFrameRecord*>(emallocz_nogc(sizeof(MediaFrameRecord)));
        KCHECK(!is_error_ptr(data) && !is_error_ptr(f));
        memcpy(data, pixels.data(), pixels.size());
        struct Case {
            const char* what;
            u32 width, height;
            const char* array; // null: no array
            u32 want_count;
            std::string want_array; // the array afterwards ("-" none)
            bool same_array;
        } cases[] = {
            {"no array yet", 4, 3, nullptr, 12, "0123456789AB", false},
            {"a longer array is kept", 3, 4, "zzzzzzzzzzzzzzzz", 12, "0123456789ABzzzz", true},
            {"a short array is replaced", 6, 2, "zzzzz", 12, "0123456789AB", false},
            {"a part of the frame", 2, 3, "zzzzzzzz", 6, "012345zz", true},
            {"an empty frame", 0, 3, "zz", 0, "zz", true},
            {"a count past an array's length", 0x10000, 0x10000, "zz", 0, "zz", true},
        };
        for (const Case& c : cases) {
            ObjHandle* o = instance("com/veltra/audio/MediaFrame");
            ObjHandle* array = c.array ? bytes(c.array) : nullptr;
            *f = {ptr_word(data), c.width, c.height};
            object_data(o)[0] = ptr_word(f), object_data(o)[1] = ptr_word(array);
            u32 n = call(mediaNative_fetchFrame, o);
            auto* after = word_ptr<ObjHandle>(object_data(o)[1]);
            std::string got =
                after ? std::string(object_data<char>(after), handle_array_length(after)) : "-";
            expect(c.what, std::to_string(n) + " " + got + " " + std::to_string(after == array),
                   std::to_string(c.want_count) + " " + c.want_array + " " +
                       std::to_string(c.same_array));
        }
        ObjHandle* o = instance("com/veltra/audio/MediaFrame");
        expect("no record", std::to_string(call(mediaNative_fetchFrame, o)), "0");
        efree(data);
        efree(f);
    });
}

} // namespace
