// Loading one-bit glyphs: the built-in punctuation of one face, the icons (framed at larger sizes,
// the mapped ideograph at small ones) and ordinary glyphs of the font.
#include <cstring>

#include "native/com/veltra/grl/freetype/ft_glyphs.h"
#include "ruda/port/print/print.h"

namespace {

struct Punctuation {
    u16 code;
    u8 width, rows, left, top;
    u8 bits[10];
};
const Punctuation kPunctuation[] = {
    {0x3001, 5, 5, 2, 8, {0x80, 0x60, 0x70, 0x38, 0x18}},
    {0x3002, 5, 5, 2, 8, {0x70, 0x88, 0x88, 0x88, 0x70}},
    {0x300C, 6, 10, 1, 10, {0xFC, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
    {0x300D, 6, 10, 1, 10, {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0xFC}},
};
constexpr s32 kPunctuationAdvance = 8 * 64;
constexpr s32 kIconAdvance = 17 * 64;
constexpr s32 kFramedPpem = 13; // icons above this many pixels per em are framed

// Shared by all faces, touched only under ft_lock.
FT_GlyphSlotRec ft_static_slot;
u8 ft_icon_bitmap[32];
u8 ft_punctuation_bitmap[10];

const Punctuation* punctuation_of(FT_Face face, u32 code) {
    if (!face->family_name || !face->style_name) return nullptr;
    if (strcmp(face->family_name, "Lucida Sans Typewriter") != 0 ||
        strcmp(face->style_name, "Bold") != 0)
        return nullptr;
    for (const Punctuation& q : kPunctuation)
        if (q.code == code) return &q;
    return nullptr;
}

void set_static_slot(u8* buffer, u32 width, u32 rows, s32 pitch, s32 left, s32 top, s32 advance) {
    ft_static_slot.advance.x = advance;
    ft_static_slot.advance.y = 0;
    ft_static_slot.bitmap.rows = rows;
    ft_static_slot.bitmap.width = width;
    ft_static_slot.bitmap.pitch = pitch;
    ft_static_slot.bitmap.buffer = buffer;
    ft_static_slot.bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
    ft_static_slot.bitmap_left = left;
    ft_static_slot.bitmap_top = top;
}

// The dotted 16 x 16 square the larger icons are drawn in.
void draw_frame(u8* b) {
    b[0] = b[1] = 0x55;
    for (u32 r = 1; r < 15; r++) {
        b[r * 2] = r & 1 ? 0x80 : 0x00;
        b[r * 2 + 1] = r & 1 ? 0x00 : 0x01;
    }
    b[30] = b[31] = 0xAA;
}

u32 load_framed_icon(FT_Face face, u32 code) {
    u32 mapped = ftface_icon_code(code);
    FT_Size previous = face->size, temporary = nullptr;
    if (FT_New_Size(face, &temporary) != 0) return 0;
    FT_Error e = FT_Activate_Size(temporary);
    if (!e) e = FT_Set_Char_Size(face, 0, 768, 72, 72);
    if (!e) {
        FT_UInt index = FT_Get_Char_Index(face, mapped);
        if (index == 0)
            stdio_printf("Missing glyph requested orig %04x mapped %04x\n", code, mapped);
        e = FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME);
    }
    FT_Done_Size(temporary);
    if (previous) FT_Activate_Size(previous);
    if (e) return 0;
    const FT_Bitmap& g = face->glyph->bitmap;
    draw_frame(ft_icon_bitmap);
    s32 shift = face->glyph->bitmap_left + 2;
    if (shift < 0) shift = 0;
    if (shift > 8) shift = 8;
    u32 rows = g.rows < 14 ? g.rows : 14;
    if (g.buffer && g.pitch > 0) {
        for (u32 r = 0; r < rows; r++) {
            const u8* row = g.buffer + r * u32(g.pitch);
            u8* out = ft_icon_bitmap + (2 + r) * 2;
            out[0] |= u8(row[0] >> shift);
            out[1] |= u8(u32(row[0]) << (8 - shift));
            if (g.pitch >= 2) out[1] |= u8(row[1] >> shift);
        }
    }
    set_static_slot(ft_icon_bitmap, 16, 16, 2, 0, 14, kIconAdvance);
    return 1;
}

} // namespace

u32 ftface_load_glyph(FT_Face face, u32 code, FT_GlyphSlot* slot) {
    if (const Punctuation* q = punctuation_of(face, code)) {
        memcpy(ft_punctuation_bitmap, q->bits, q->rows);
        set_static_slot(ft_punctuation_bitmap, q->width, q->rows, 1, q->left, q->top,
                        kPunctuationAdvance);
        *slot = &ft_static_slot;
        return 1;
    }
    if (ftface_is_icon_char(code)) {
        if (face->size && face->size->metrics.y_ppem > kFramedPpem) {
            if (!load_framed_icon(face, code)) return 0;
            *slot = &ft_static_slot;
            return 1;
        }
        code = ftface_icon_code(code);
    }
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_RENDER | FT_LOAD_MONOCHROME))
        return 0;
    *slot = face->glyph;
    return 1;
}

bool ftface_has_punctuation(FT_Face face, u32 code) {
    return punctuation_of(face, code) != nullptr;
}
