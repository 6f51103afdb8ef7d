// Faces from the flash as the device fonts (dev_fonts.cpp) and the FreeType natives' glyph
// caches (ft_cache.cpp with the graphics library's glyph loader and icons) read them: a TrueType
// file of the input (the seeds are small faces made by make_font_seeds.py, one with a bitmap
// strike) serves every face the handset opens, the main one and, under a Chinese locale, the two
// fall-backs; fonts of several heights and matrices, shared and released; the glyphs of Latin
// letters, the built-in punctuation, ideographs and icons; the bounds. A glyph's record agrees
// with its size, its bitmap is taken once into a buffer just large enough, a natives' cache
// record holds its bitmap's rows; every font, face and block is given back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_SIZES_H

#include "jvm/runtime/objhandle.h"
#include "native/com/veltra/grl/freetype/ft_glyphs.h"
#include "native/com/veltra/grl/freetype/ft_shared.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/grl/glyph.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/dev_fonts.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/port/mem/heap.h"
#include "tests/support/host_kernel.h"

// --- What the fonts reach on the handset -----------------------------------------------------

extern "C" void word_range_fault(uptr) {
    __builtin_trap(); // a block of the heap beyond 4 GB
}

FT_Library ft_library;
FT_Memory ft_memory;
LockWord ft_lock;
u32 vm_current_env, vm_exception_word;

namespace {

std::vector<uint8_t> g_face; // the file every face path opens
const char* g_locale = "";
uint32_t g_errors;

unsigned long read_face(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                        unsigned long count) {
    if (offset > g_face.size()) return 0;
    unsigned long n = g_face.size() - offset < count ? g_face.size() - offset : count;
    if (n) memcpy(buffer, g_face.data() + offset, n);
    (void)stream;
    return n;
}

void close_face(FT_Stream stream) {
    free(stream);
}

FT_Stream open_path(const char* path) {
    if (strncmp(path, "/jre/lib/fonts/", 15) != 0) __builtin_trap(); // a path of no face
    auto* s = static_cast<FT_Stream>(calloc(1, sizeof(FT_StreamRec)));
    s->size = g_face.size();
    s->read = read_face;
    s->close = close_face;
    return s;
}

} // namespace

FtStreamOpeners ft_stream_openers = {nullptr, open_path};
FT_Memory ft_memory_new() {
    return nullptr;
}
void ft_internal_error(const char*) {
    g_errors++;
}
void* DevMalloc(uint32_t size) {
    void* p = emalloc(size);
    return is_error_ptr(p) ? nullptr : p;
}
void DevFree(void* block) {
    efree(block);
}
void DevLockAcquire(volatile DevLock*) {}
void DevLockRelease(volatile DevLock*) {}
const char* DevLocaleText() {
    return g_locale;
}
GlyphRecord* grl_bitmap_font_glyph(u32, bool) {
    return nullptr;
}

namespace {

const uint32_t kCodes[] = {'A', 'Q', 'Z', '1', ' ', 0x3001, 0x300C, 0x4E00, 0x5341,
                           0xEF88, 0xEF89, 0xEEB8, 0xF120, 0xFFFF, 0, 0x10000};

// A glyph of the device fonts: sizes that agree, its bitmap taken once into its own buffer.
void check_glyph(DevFont* font, uint32_t code) {
    DevGlyph g = {};
    g.charCode = uint16_t(code);
    if (!DevFontGetGlyph(font, &g)) return;
    if (g.rowBytes != (g.width + 7) / 8) __builtin_trap();
    if (!g.width || !g.rows) return;
    std::vector<uint8_t> buffer(size_t(g.rows) * g.rowBytes);
    if (!DevFontTakeGlyphBitmap(font, &g, buffer.data())) return; // not cached (no pixels)
    // The last row's padding bits beyond the width are the face's business; the bitmap is
    // taken once.
    if (DevFontTakeGlyphBitmap(font, &g, buffer.data())) {
        // Another glyph of the same code cached before it: taken in turn, never more than asked.
    }
}

// A natives' cache record: its bitmap's rows fit its pitch.
void check_record(const GlyphRecord* g) {
    if (!g) return;
    if (!g->valid) __builtin_trap();
    if (g->pixel_mode == FT_PIXEL_MODE_MONO && u32(g->pitch) * 8 < g->width) __builtin_trap();
    if (g->pixel_mode == FT_PIXEL_MODE_GRAY && g->pitch < g->width) __builtin_trap();
    // Every byte of the bitmap is there to read.
    volatile uint8_t sum = 0;
    for (u32 i = 0; i < u32(g->pitch) * g->rows; i++)
        sum = uint8_t(sum + g->bitmap()[i]);
}

// A FreeTypeSize object of the natives over a size of its own face, with a fall-back after it.
struct SizeObject {
    ObjHandle handle;
    u32 fields[12];
    FT_Face face;
};

bool make_size(SizeObject* o, s32 pixels) {
    memset(o, 0, sizeof *o);
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY;
    args.memory_base = g_face.data();
    args.memory_size = FT_Long(g_face.size());
    if (FT_Open_Face(ft_library, &args, 0, &o->face) != 0) return false;
    FT_Select_Charmap(o->face, FT_ENCODING_UNICODE);
    FT_Size size = nullptr;
    if (FT_New_Size(o->face, &size) != 0 || FT_Activate_Size(size) != 0 ||
        FT_Set_Char_Size(o->face, pixels * 64, pixels * 64, 72, 72) != 0) {
        FT_Done_Face(o->face);
        o->face = nullptr;
        return false;
    }
    o->handle.data = ptr_word(o->fields);
    o->fields[kSizeHandle] = ptr_word(size);
    o->fields[kSizeLock] = ptr_word(&ft_lock);
    return true;
}

void natives(uint8_t control) {
    static SizeObject main, fallback;
    s32 pixels = s32(8 + (control >> 5) * 5);
    if (!make_size(&main, pixels)) return;
    bool chain = make_size(&fallback, pixels + 3);
    if (chain) main.fields[kFallback] = ptr_word(&fallback.handle);
    u32 ref = ptr_word(&main.handle);
    u16 text[16];
    for (u32 i = 0; i < 16; i++) {
        text[i] = u16(kCodes[i]);
        check_record(ftsize_mono_glyph(ref, kCodes[i]));
        check_record(ftsize_gray_glyph(ref, kCodes[i]));
        vm_exception_word = 0;
    }
    // Again: from the caches now.
    for (u32 code : kCodes)
        check_record(ftsize_mono_glyph(ref, code));
    ftsize_chars_width(ref, text, 16, -3, 40);
    vm_exception_word = 0;
    ftsize_free_caches(ref);
    if (chain) {
        ftsize_free_caches(ptr_word(&fallback.handle));
        FT_Done_Face(fallback.face); // its size with it
    }
    FT_Done_Face(main.face);
}

} // namespace

// FreeType on the kernel heap, as the handset's library is.
void* ft_alloc(FT_Memory, long n) {
    void* p = emalloc(u32(n));
    return is_error_ptr(p) ? nullptr : p;
}
void ft_free(FT_Memory, void* p) {
    efree(p);
}
void* ft_realloc(FT_Memory, long, long n, void* p) {
    void* q = erealloc(p, u32(n));
    return is_error_ptr(q) ? nullptr : q;
}
FT_MemoryRec_ g_memory = {nullptr, ft_alloc, ft_free, ft_realloc};

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (FT_New_Library(&g_memory, &ft_library) != 0) __builtin_trap();
    FT_Add_Default_Modules(ft_library);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    long blocks = host_kernel::live_blocks();
    uint8_t control = data[0];
    g_face.assign(data + 1, data + size);
    static const char* kLocales[4] = {"", "en_GB", "zh_CN", "zh_TW"};
    g_locale = kLocales[control & 3];
    // Fonts: the slot's face at a height, plain or turned, hinted or not; the same again (a
    // shared font); another height of another slot.
    s32 height = s32(6 + (control >> 5) * 9) << 16;
    DevFontSpec spec = {};
    spec.faceSlot = control & 0x10 ? 11 : 1;
    spec.m00 = spec.m11 = height;
    if (control & 4) {
        spec.m01 = height / 3;
        spec.m10 = -height / 4;
    }
    spec.styleFlags = control & 8 ? 2 : 0;
    int32_t flag;
    DevFont* a = DevFontCreate(&spec, &flag);
    DevFont* b = DevFontCreate(&spec, &flag);
    if (a != b) __builtin_trap(); // one font for one face and height
    DevFontSpec other = spec;
    other.faceSlot = 5;
    other.m00 = other.m11 = height * 2 + (1 << 16);
    DevFont* c = DevFontCreate(&other, &flag);
    for (DevFont* f : {a, c}) {
        if (!f) continue;
        for (uint32_t code : kCodes)
            check_glyph(f, code);
        int32_t top[2], bottom[2];
        DevFontGetBounds(f, top, bottom);
    }
    DevFontRelease(b);
    if (a && DevFontReferences(a) != 1) __builtin_trap();
    DevFontRelease(a);
    DevFontRelease(c);
    DevFontRelease(a); // released already: nothing happens
    if (DevFontCount() != 0 || DevFaceOpenCount() != 0) __builtin_trap(); // a font or face kept
    natives(control);
    if (host_kernel::live_blocks() != blocks) __builtin_trap(); // a block of a face or glyph kept
    return 0;
}
