// The device fonts: faces opened lazily from "/jre/lib/fonts/", fonts shared by face and height,
// one-bit glyphs cached until the font list takes them, and the fonts' vertical bounds; Chinese
// characters the Latin face lacks come from the two Chinese faces under a Chinese locale.
#include "ruda/klvn/devlayer/dev_fonts.h"

#include <cstring>

#include <ft2build.h>
#include FT_MODULE_H

#include "native/com/veltra/grl/freetype/ft_glyphs.h"
#include "native/com/veltra/grl/freetype/ft_shared.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/port/print/print.h"

DevFaceEntry DevFaceTable[kDevFaceSlots] = {
    {"xxx", {0, 0, 0}, nullptr},
    {"LucidaSansRegular", {0xC880, 0x3460, 0x111E0}, nullptr},
    {"LucidaSansOblique", {0xC880, 0x3460, 0x111E0}, nullptr},
    {"LucidaSansDemiBold", {0xC880, 0x3460, 0x111E0}, nullptr},
    {"LucidaSansDemiOblique", {0xC880, 0x3460, 0x111E0}, nullptr},
    {"LucidaBrightRegular", {0xC880, 0x3460, 0x111E0}, nullptr},
    {"LucidaBrightItalic", {0xC880, 0x3480, 0x111E0}, nullptr},
    {"LucidaBrightDemiBold", {0xC880, 0x3480, 0x111E0}, nullptr},
    {"LucidaBrightDemiItalic", {0xC880, 0x3480, 0x111E0}, nullptr},
    {"LucidaTypewriterRegular", {0xC880, 0x3480, 0x111E0}, nullptr},
    {"LucidaTypewriterOblique", {0xC880, 0x3480, 0x111E0}, nullptr},
    {"LucidaTypewriterBold", {0xC880, 0x3480, 0x111E0}, nullptr},
    {"LucidaTypewriterBoldOblique", {0xC880, 0x3460, 0x111E0}, nullptr},
    {"simplifiedChinese", {0, 0, 0}, nullptr},
    {"traditionalChinese", {0, 0, 0}, nullptr},
};

namespace {

constexpr uint32_t kCheckFirst = 0xF4EEABCD, kCheckLast = 0xDCBAF4EE;
constexpr uint32_t kFreedFirst = 0xDEADBABE, kFreedLast = 0xBEEFBABE;
constexpr int32_t kSimplified = 13, kTraditional = 14;
constexpr int32_t kMinYSize = 640; // 10 pixels in 26.6
constexpr int32_t kLoadFlags = 4100, kUnhintedLoadFlags = 4102;
const char kFontFolder[] = "/jre/lib/fonts/";

struct CachedGlyph {
    CachedGlyph* next;
    uint16_t code;
    uint16_t rows;
    uint16_t rowBytes;
    uint8_t bits[1]; // rows * rowBytes
};

} // namespace

struct DevFont {
    uint32_t checkFirst;
    DevFont* next;
    DevFont* prev;
    int32_t references;
    FT_Size sizes[3]; // main, first and second Chinese fall-back
    int32_t sizeSlots[3];
    int32_t xSize, ySize; // 26.6
    FT_Matrix transform;
    bool transformOn;
    int32_t loadFlags;
    uint16_t styleFlags;
    int32_t faceSlot;
    CachedGlyph* head;
    CachedGlyph* tail;
    uint32_t checkLast;
};

namespace {

DevLock g_lock;
DevFont* g_fonts;
FT_Library g_library;
int32_t g_face_uses[kDevFaceSlots]; // sizes of ours on each open face

FT_Face face_of(int32_t slot) {
    return static_cast<FT_Face>(DevFaceTable[slot].face);
}

// Whether the font is one of the live fonts with whole check words; the list is searched before
// the font is read, so a freed font is never touched.
bool live(const DevFont* font) {
    if (!font) return false;
    for (const DevFont* f = g_fonts; f; f = f->next)
        if (f == font) return f->checkFirst == kCheckFirst && f->checkLast == kCheckLast;
    return false;
}

int32_t round_26_6(int32_t fixed) {
    return int32_t((int64_t(fixed) + 512) >> 10);
}

int32_t fixed_abs(int32_t v) {
    return v < 0 ? (v == INT32_MIN ? INT32_MAX : -v) : v;
}

// 16.16 divided by 26.6, as 16.16.
FT_Fixed ratio(int32_t fixed, int32_t size26_6) {
    return FT_Fixed((int64_t(fixed) << 6) / size26_6);
}

bool library() {
    if (g_library) return true;
    if (ft_library) {
        g_library = ft_library;
        return true;
    }
    FT_Memory memory = ft_memory_new();
    if (!memory) return false;
    if (FT_New_Library(memory, &g_library) != 0) {
        g_library = nullptr;
        return false;
    }
    FT_Add_Default_Modules(g_library);
    return true;
}

void close_face(int32_t slot) {
    if (face_of(slot) && g_face_uses[slot] == 0) {
        FT_Done_Face(face_of(slot));
        DevFaceTable[slot].face = nullptr;
    }
}

// Opens the slot's face when it is not open; false (reported on the debug log) on failure.
bool open_face(int32_t slot) {
    if (face_of(slot)) return true;
    char path[64];
    std::strcpy(path, kFontFolder);
    std::strcat(path, DevFaceTable[slot].name);
    std::strcat(path, ".ttf");
    if (!library()) return false;
    FT_Stream stream = ft_stream_openers.path(path);
    if (!stream) {
        kprintf("FT_Open_Face failed (%d) opening %s\n", int(FT_Err_Cannot_Open_Resource), path);
        return false;
    }
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    FT_Face face = nullptr;
    FT_Error e = FT_Open_Face(g_library, &args, 0, &face);
    if (e != 0) {
        // FreeType closed the stream it was given.
        kprintf("FT_Open_Face failed (%d) opening %s\n", int(e), path);
        return false;
    }
    if (!face) {
        kprintf("FT_Open_Face returned nil opening %s\n", path);
        return false;
    }
    e = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (e != 0) {
        kprintf("Warning: FT_Select_Charmap failed (%d) on %s\n", int(e), path);
        FT_Done_Face(face);
        return false;
    }
    DevFaceTable[slot].face = face;
    return true;
}

void drop_size(DevFont* font, int32_t which) {
    if (!font->sizes[which]) return;
    FT_Done_Size(font->sizes[which]);
    font->sizes[which] = nullptr;
    int32_t slot = font->sizeSlots[which];
    g_face_uses[slot]--;
    close_face(slot);
}

// A new size of the slot's face at the font's height: the main face by its outlines, a Chinese
// face at its best fixed strike (its outlines at the height when it has no strikes).
bool add_size(DevFont* font, int32_t which, int32_t slot) {
    if (!open_face(slot)) return false;
    FT_Face face = face_of(slot);
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0) {
        close_face(slot);
        return false;
    }
    g_face_uses[slot]++;
    font->sizes[which] = size;
    font->sizeSlots[which] = slot;
    FT_Error e = FT_Activate_Size(size);
    if (e == 0 && which > 0 && face->num_fixed_sizes > 0) {
        int32_t best = -1, smallest = 0;
        for (int32_t i = 0; i < face->num_fixed_sizes; i++) {
            FT_Pos ppem = face->available_sizes[i].y_ppem;
            if (ppem < face->available_sizes[smallest].y_ppem) smallest = i;
            if (ppem <= font->ySize && (best < 0 || ppem > face->available_sizes[best].y_ppem))
                best = i;
        }
        e = FT_Select_Size(face, best >= 0 ? best : smallest);
    } else if (e == 0) {
        e = FT_Set_Char_Size(face, 0, font->ySize, 72, 72);
    }
    if (e != 0) {
        drop_size(font, which);
        return false;
    }
    return true;
}

bool ends_with(const char* text, const char* tail) {
    size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && std::strcmp(text + n - m, tail) == 0;
}

// Under the lock: the font's sizes, with the Chinese fall-backs the locale asks for.
bool load_sizes(DevFont* font) {
    if (font->ySize < kMinYSize) font->ySize = kMinYSize;
    if (!add_size(font, 0, font->faceSlot)) return false;
    const char* locale = DevLocaleText();
    int32_t first = 0, second = 0;
    if (ends_with(locale, "TW")) {
        first = kTraditional;
        second = kSimplified;
    } else if (ends_with(locale, "CN")) {
        first = kSimplified;
        second = kTraditional;
    }
    if (!first) return true;
    if (add_size(font, 1, first) && add_size(font, 2, second)) return true;
    for (int32_t i = 2; i >= 0; i--)
        drop_size(font, i);
    return false;
}

bool ensure_sizes(DevFont* font) {
    return font->sizes[0] || load_sizes(font);
}

bool has_glyph(FT_Face face, uint32_t code) {
    if (ftface_is_icon_char(code)) return FT_Get_Char_Index(face, ftface_icon_code(code)) != 0;
    return ftface_has_punctuation(face, code) || FT_Get_Char_Index(face, code) != 0;
}

// Loads the one-bit glyph of code at the size; the built-in punctuation and the icons through
// the graphics library's loader, other glyphs with the font's load flags.
bool load_glyph(const DevFont* font, FT_Size size, uint32_t code, FT_GlyphSlot* slot) {
    FT_Face face = size->face;
    if (FT_Activate_Size(size) != 0) return false;
    if (ftface_is_icon_char(code) || ftface_has_punctuation(face, code))
        return ftface_load_glyph(face, code, slot) != 0;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), font->loadFlags) != 0) return false;
    *slot = face->glyph;
    return true;
}

void cache_bitmap(DevFont* font, uint16_t code, const FT_Bitmap& bitmap, uint16_t rowBytes) {
    uint32_t bytes = uint32_t(bitmap.rows) * rowBytes;
    auto* entry = static_cast<CachedGlyph*>(DevMalloc(uint32_t(sizeof(CachedGlyph)) + bytes));
    if (!entry) return; // the caller then clears the buffer
    entry->next = nullptr;
    entry->code = code;
    entry->rows = uint16_t(bitmap.rows);
    entry->rowBytes = rowBytes;
    int32_t pitch = bitmap.pitch;
    uint32_t step = uint32_t(pitch < 0 ? -pitch : pitch);
    uint32_t copy = rowBytes < step ? rowBytes : step;
    for (uint32_t r = 0; r < bitmap.rows; r++) {
        // An upward bitmap starts with its bottom row.
        uint32_t from = pitch < 0 ? bitmap.rows - 1 - r : r;
        uint8_t* out = entry->bits + r * rowBytes;
        std::memset(out, 0, rowBytes);
        std::memcpy(out, bitmap.buffer + from * step, copy);
    }
    if (font->tail)
        font->tail->next = entry;
    else
        font->head = entry;
    font->tail = entry;
}

void free_cache(DevFont* font) {
    for (CachedGlyph* e = font->head; e;) {
        CachedGlyph* next = e->next;
        DevFree(e);
        e = next;
    }
    font->head = font->tail = nullptr;
}

struct Guard {
    Guard() {
        DevLockAcquire(&g_lock);
        DevLockAcquire(&ft_lock);
    }
    ~Guard() {
        DevLockRelease(&ft_lock);
        DevLockRelease(&g_lock);
    }
};

} // namespace

DevFont* DevFontCreate(const DevFontSpec* spec, int32_t* outFlag) {
    if (outFlag) *outFlag = 0;
    if (!spec || spec->faceSlot <= 0 || spec->faceSlot > 12) return nullptr;
    int32_t a = fixed_abs(spec->m00), b = fixed_abs(spec->m01);
    int32_t c = fixed_abs(spec->m10), d = fixed_abs(spec->m11);
    int32_t xSize = round_26_6(a > b ? a : b), ySize = round_26_6(c > d ? c : d);
    // Heights beyond what a screen shows are refused, as is a matrix that scales to nothing.
    if (xSize > kDevFontMaxPixels * 64 || ySize > kDevFontMaxPixels * 64) return nullptr;
    bool transformOn = spec->m01 != 0 || spec->m10 != 0;
    if (transformOn && (xSize == 0 || ySize == 0)) return nullptr;
    for (DevFont* f = g_fonts; f; f = f->next) {
        if (f->faceSlot == spec->faceSlot && f->ySize == ySize) {
            f->references++;
            return f;
        }
    }
    {
        // A face that cannot be opened makes no font (and leaves its slot closed).
        Guard guard;
        if (!open_face(spec->faceSlot)) return nullptr;
    }
    auto* font = static_cast<DevFont*>(DevMalloc(sizeof(DevFont)));
    if (!font) {
        Guard guard;
        close_face(spec->faceSlot);
        return nullptr;
    }
    std::memset(font, 0, sizeof *font);
    font->checkFirst = kCheckFirst;
    font->checkLast = kCheckLast;
    font->references = 1;
    font->xSize = xSize;
    font->ySize = ySize;
    font->transformOn = transformOn;
    if (transformOn) {
        font->transform.xx = ratio(spec->m00, xSize);
        font->transform.xy = ratio(spec->m01, xSize);
        font->transform.yx = ratio(spec->m10, ySize);
        font->transform.yy = ratio(spec->m11, ySize);
    } else {
        font->transform.xx = font->transform.yy = 0x10000;
    }
    font->styleFlags = spec->styleFlags;
    font->loadFlags = spec->styleFlags & 2 ? kUnhintedLoadFlags : kLoadFlags;
    font->faceSlot = spec->faceSlot;
    font->next = g_fonts;
    if (g_fonts) g_fonts->prev = font;
    g_fonts = font;
    return font;
}

void DevFontRelease(DevFont* font) {
    if (!live(font)) return;
    if (--font->references > 0) return;
    free_cache(font);
    Guard guard;
    for (int32_t i = 2; i >= 0; i--)
        drop_size(font, i);
    if (font->prev)
        font->prev->next = font->next;
    else
        g_fonts = font->next;
    if (font->next) font->next->prev = font->prev;
    int32_t slot = font->faceSlot;
    font->checkFirst = kFreedFirst;
    font->checkLast = kFreedLast;
    DevFree(font);
    // A face opened for a font that never loaded its sizes goes with that font.
    bool used = false;
    for (const DevFont* f = g_fonts; f; f = f->next)
        used = used || f->faceSlot == slot;
    if (!used) close_face(slot);
}

bool DevFontGetGlyph(DevFont* font, DevGlyph* glyph) {
    if (!glyph || !live(font)) return false;
    Guard guard;
    if (!ensure_sizes(font)) return false;
    uint32_t code = glyph->charCode;
    glyph->glyphCode = 0;
    glyph->width = glyph->rows = glyph->rowBytes = 0;
    glyph->left = glyph->negTop = glyph->advanceX = glyph->advanceY = 0;
    FT_Size size = font->sizes[0];
    if (!has_glyph(size->face, code)) {
        if (font->sizes[1] && has_glyph(font->sizes[1]->face, code))
            size = font->sizes[1];
        else if (font->sizes[2] && has_glyph(font->sizes[2]->face, code))
            size = font->sizes[2];
        else
            code = 0; // the main face's missing-glyph shape
    }
    FT_GlyphSlot slot = nullptr;
    if (!load_glyph(font, size, code, &slot)) return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    bool pixels = bitmap.width > 0 && bitmap.rows > 0 && bitmap.buffer;
    if (pixels && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return false;
    if (bitmap.width > 0xFFFF || bitmap.rows > 0xFFFF) return false;
    glyph->glyphCode = uint16_t(code);
    glyph->width = uint16_t(bitmap.width);
    glyph->rows = uint16_t(bitmap.rows);
    glyph->rowBytes = uint16_t((bitmap.width + 7) / 8);
    glyph->left = int32_t(uint32_t(slot->bitmap_left) << 16);
    glyph->negTop = int32_t(uint32_t(-slot->bitmap_top) << 16);
    glyph->advanceX = int32_t(uint32_t(slot->advance.x) << 10);
    glyph->advanceY = int32_t(uint32_t(slot->advance.y) << 10);
    if (pixels) cache_bitmap(font, glyph->charCode, bitmap, glyph->rowBytes);
    return true;
}

bool DevFontTakeGlyphBitmap(DevFont* font, const DevGlyph* glyph, uint8_t* buffer) {
    if (!glyph || !buffer || !live(font)) return false;
    CachedGlyph* before = nullptr;
    for (CachedGlyph* e = font->head; e; before = e, e = e->next) {
        if (e->code != glyph->charCode) continue;
        // The caller's buffer holds the record's rows; a cached glyph is never larger.
        uint32_t rows = e->rows < glyph->rows ? e->rows : glyph->rows;
        uint32_t rowBytes = e->rowBytes < glyph->rowBytes ? e->rowBytes : glyph->rowBytes;
        std::memset(buffer, 0, size_t(glyph->rows) * glyph->rowBytes);
        for (uint32_t r = 0; r < rows; r++)
            std::memcpy(buffer + r * glyph->rowBytes, e->bits + r * e->rowBytes, rowBytes);
        if (before)
            before->next = e->next;
        else
            font->head = e->next;
        if (font->tail == e) font->tail = before;
        DevFree(e);
        return true;
    }
    return false;
}

bool DevFontGetBounds(DevFont* font, int32_t topLeft[2], int32_t bottomRight[2]) {
    if (!live(font)) return false;
    Guard guard;
    if (!ensure_sizes(font)) return false;
    const DevFaceEntry& entry = DevFaceTable[font->faceSlot];
    FT_Pos ascent, height;
    auto up = [](FT_Pos v) { return (v + 32) & ~FT_Pos(63); };
    if (entry.metrics[0] != 0) {
        ascent = up(FT_Pos((int64_t(entry.metrics[0]) * font->ySize) >> 16));
        height = up(FT_Pos((int64_t(entry.metrics[2]) * font->ySize) >> 16));
    } else {
        ascent = font->sizes[0]->metrics.ascender;
        height = font->sizes[0]->metrics.height;
    }
    for (int32_t i = 1; i < 3; i++) {
        if (!font->sizes[i]) continue;
        if (font->sizes[i]->metrics.ascender > ascent) ascent = font->sizes[i]->metrics.ascender;
        if (font->sizes[i]->metrics.height > height) height = font->sizes[i]->metrics.height;
    }
    FT_Vector a = {0, -ascent - 128}, b = {0, height - ascent};
    if (font->transformOn) {
        FT_Vector_Transform(&a, &font->transform);
        FT_Vector_Transform(&b, &font->transform);
    }
    if (topLeft) {
        topLeft[0] = int32_t(uint32_t(a.x) << 10);
        topLeft[1] = int32_t(uint32_t(a.y) << 10);
    }
    if (bottomRight) {
        bottomRight[0] = int32_t(uint32_t(b.x) << 10);
        bottomRight[1] = int32_t(uint32_t(b.y) << 10);
    }
    return true;
}

int32_t DevFontGetOutline(DevFont*, uint16_t, void*) {
    return 1;
}

int32_t DevFontReferences(const DevFont* font) {
    return live(font) ? font->references : 0;
}

int32_t DevFontYSize(const DevFont* font) {
    return live(font) ? font->ySize : 0;
}

int32_t DevFontCount() {
    int32_t n = 0;
    for (const DevFont* f = g_fonts; f; f = f->next)
        n++;
    return n;
}

int32_t DevFaceOpenCount() {
    int32_t n = 0;
    for (const DevFaceEntry& e : DevFaceTable)
        n += e.face != nullptr;
    return n;
}
