// The AWT JPEG decoder's readImage on any input, read from a stand-in InputStream that hands out
// at most a chunk the input chooses per read (and reports it as available), into a byte[] of a
// size the input chooses; the decoder's call-backs accept the header (pictures up to 2048 x 2048)
// and every row, or answer false at a row the input chooses. Every error must end as an
// exception, every read must stay inside the byte[], and every row handed on must be a row of the
// picture; AddressSanitizer watches the arrays.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "native/native_args.h"
#include "ruda/port/mem/heap.h"

u32 vm_current_env = 0;
u32 vm_exception_word = 0;

extern "C" void word_range_fault(uptr) {
    abort();
}

namespace {

std::vector<void*> g_blocks;

struct Stream {
    const u8* data;
    size_t size, at;
    u32 chunk;
    s32 width, height, stop_row;
    bool header_seen;
} g_stream;

void* block(u32 n) {
    void* p = emallocz(n ? n : 1);
    if (is_error_ptr(p)) abort();
    g_blocks.push_back(p);
    return p;
}

ObjHandle* handle(void* data, u32 meta) {
    auto* h = static_cast<ObjHandle*>(block(sizeof(ObjHandle)));
    h->data = ptr_word(data);
    h->method_table = meta;
    return h;
}

u32 ready() {
    size_t left = g_stream.size - g_stream.at;
    return u32(left < g_stream.chunk ? left : g_stream.chunk);
}

} // namespace

ObjHandle* gc_newArray(u32 type, u32 length) {
    u32 size = type == kTypeInt || type == kTypeFloat    ? 4
               : type == kTypeShort || type == kTypeChar ? 2
                                                         : 1;
    if (u64(length) * size > (16u << 20)) return nullptr;
    return handle(block(length * size), length << 5 | type);
}
void* vm_throwOutOfMemoryError() {
    vm_exception_word = 1;
    return nullptr;
}
void vm_throwNullPointerException(const char*) {
    vm_exception_word = 1;
}
void vm_throwIllegalArgumentException(const char*) {
    vm_exception_word = 1;
}
void vm_throwByClassName(ExecEnv*, const char*, const char*, ...) {
    vm_exception_word = 1;
}
void native_checkResult(const VmMethod*, const u32*, const u32*) {}

// The InputStream's read and available and the decoder object's two call-backs.
u32 vm_callMethod(ExecEnv*, ObjHandle*, const char* name, const char*, ...) {
    va_list a;
    va_start(a, name);
    u32 result = 0;
    if (!strcmp(name, "read")) {
        ObjHandle* buffer = va_arg(a, ObjHandle*);
        s32 at = va_arg(a, s32), count = va_arg(a, s32);
        if (at < 0 || count < 0 || u64(at) + u64(count) > handle_array_length(buffer)) abort();
        u32 n = ready() < u32(count) ? ready() : u32(count);
        memcpy(native_fields<u8>(buffer) + at, g_stream.data + g_stream.at, n);
        g_stream.at += n;
        result = n ? n : u32(-1);
    } else if (!strcmp(name, "available")) {
        result = ready();
    } else if (!strcmp(name, "sendHeaderInfo")) {
        g_stream.width = va_arg(a, s32);
        g_stream.height = va_arg(a, s32);
        g_stream.header_seen = true;
        result = g_stream.width <= 2048 && g_stream.height <= 2048;
    } else if (!strcmp(name, "sendPixels")) {
        ObjHandle* row = va_arg(a, ObjHandle*);
        s32 y = va_arg(a, s32);
        if (!g_stream.header_seen || y < 0 || y >= g_stream.height ||
            handle_array_length(row) < u32(g_stream.width))
            abort();
        result = y != g_stream.stop_row;
    } else {
        abort();
    }
    va_end(a);
    return result;
}

extern "C" u8 jpegimagedecoder_readImage(ObjHandle*, VmMethod*, u32*, ExecEnv*);

// The first byte picks the chunk size, the second the byte[]'s length, the third the row at
// which the decoder is asked to stop (255: none).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    vm_exception_word = 0;
    g_stream = Stream{
        data + 3, size - 3, 0, 1 + u32(data[0]) * 7, 0, 0, data[2] == 255 ? -1 : s32(data[2]),
        false};
    u32 length = 2 + u32(data[1]) * 5;
    ObjHandle* self = handle(block(16 * 4), 0);
    ObjHandle* stream = handle(block(16), 0);
    ObjHandle* buffer = handle(block(length), length << 5 | kTypeByte);
    u32 args[3] = {ptr_word(self), ptr_word(stream), ptr_word(buffer)};
    jpegimagedecoder_readImage(nullptr, nullptr, args, nullptr);
    for (void* p : g_blocks)
        efree(p);
    g_blocks.clear();
    return 0;
}
