// The JPEG and PNG decoder natives on any input, fed in chunks the input chooses, at a size
// the input may request: the natives run over a stand-in of the few VM calls they make (their
// objects and arrays are plain blocks of the test heap); every error must end as an error code
// and every row written must land inside its array, which AddressSanitizer watches.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "native/native_args.h"
#include "ruda/port/mem/heap.h"

u32 vm_current_env = 0;
u32 vm_exception_word = 0;

extern "C" void word_range_fault(uptr) {
    abort();
}

namespace {
std::vector<void*> g_blocks;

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
void vm_throwArrayIndexOutOfBounds(const char*) {
    vm_exception_word = 1;
}
void native_checkResult(const VmMethod*, const u32*, const u32*) {}

extern "C" {
u8 jpeg_init(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 jpeg_setInput(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 jpeg_decode(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 jpeg_dispose(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 png_init(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 png_process(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 png_dispose(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

namespace {

// The Java side of JpegRowDecoder.decode: chunks appended after the unread bytes.
void run_jpeg(u32* fields, ObjHandle* self, const u8* data, size_t size, u32 chunk) {
    u32 args[2];
    args[0] = ptr_word(self);
    jpeg_init(nullptr, nullptr, args, nullptr);
    if (!fields[42]) return;
    std::vector<u8>* buf = new std::vector<u8>();
    u32 capacity = chunk + 64;
    u8* bytes = static_cast<u8*>(block(capacity));
    fields[34] = ptr_word(handle(bytes, capacity << 5 | kTypeByte));
    fields[35] = 0;
    size_t at = 0;
    for (int steps = 0; steps < 100000; steps++) {
        args[0] = ptr_word(self);
        args[1] = 0;
        jpeg_decode(nullptr, nullptr, args, nullptr);
        if (args[0] == 1 || fields[41] || vm_exception_word) break;
        if (fields[36] == 0 && fields[35] > 0) break;
        if (fields[37]) {
            size_t skip = fields[37] < size - at ? fields[37] : size - at;
            at += skip;
            fields[37] = 0;
        }
        u32 have = fields[35];
        if (capacity - have < chunk) {
            u32 bigger = have + chunk + 64;
            u8* more = static_cast<u8*>(block(bigger));
            memcpy(more, bytes, have);
            bytes = more;
            capacity = bigger;
            fields[34] = ptr_word(handle(bytes, capacity << 5 | kTypeByte));
        }
        size_t n = size - at < chunk ? size - at : chunk;
        if (n == 0) break;
        memcpy(bytes + have, data + at, n);
        at += n;
        fields[35] = have + u32(n);
        args[0] = ptr_word(self);
        jpeg_setInput(nullptr, nullptr, args, nullptr);
    }
    delete buf;
    args[0] = ptr_word(self);
    jpeg_dispose(nullptr, nullptr, args, nullptr);
}

void run_png(ObjHandle* self, u32* fields, const u8* data, size_t size, u32 chunk) {
    u32 args[3];
    args[0] = ptr_word(self);
    png_init(nullptr, nullptr, args, nullptr);
    if (!fields[37]) return;
    for (size_t at = 0; at < size && !fields[36] && !fields[13] && !vm_exception_word;
         at += chunk) {
        u32 n = u32(size - at < chunk ? size - at : chunk);
        u8* bytes = static_cast<u8*>(block(n));
        memcpy(bytes, data + at, n);
        args[0] = ptr_word(self);
        args[1] = ptr_word(handle(bytes, n << 5 | kTypeByte));
        args[2] = n;
        png_process(nullptr, nullptr, args, nullptr);
    }
    args[0] = ptr_word(self);
    png_dispose(nullptr, nullptr, args, nullptr);
}

} // namespace

// The first byte picks the decoder and the chunk size, the next two a requested size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    u32 mode = data[0], w = data[1] % 40, h = data[2] % 40;
    u32 chunk = 1 + (mode >> 1) * 13;
    vm_exception_word = 0;
    u32* fields = static_cast<u32*>(block(64 * 4));
    ObjHandle* self = handle(fields, 0);
    if (mode & 1) {
        fields[26] = w;
        fields[27] = h;
        fields[29] = (mode >> 2) & 1;
        fields[31] = (mode >> 3) & 1;
        run_jpeg(fields, self, data + 3, size - 3, chunk);
    } else {
        fields[18] = w;
        fields[19] = h;
        fields[20] = (mode >> 2) & 1;
        fields[14] = (mode >> 5) & 1;
        run_png(self, fields, data + 3, size - 3, chunk);
    }
    for (void* p : g_blocks)
        efree(p);
    g_blocks.clear();
    return 0;
}
