// Stand-in for the toolkit's font list until it lands: the three DejaVu
// families (sans, serif, mono; regular, bold, oblique and bold oblique) read from the host's
// font folder by FreeType, unhinted outlines rendered to 8-bit coverage; private-use characters
// are answered by the private-use image registry.
#include "browser/framework/graphics/hsGFontList_V7.h"

#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"
#include "browser/framework/agl/impulse/hsGScalerContext.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_exceptions.h"

namespace {

const char kFontFolder[] = "/usr/share/fonts/truetype/dejavu/";
// By font id - 1: sans, serif, mono; each italic, bold, bold italic after the regular face.
const char* const kFaceFiles[12][2] = {
    {"DejaVuSans.ttf", nullptr},
    {"DejaVuSans-Oblique.ttf", "DejaVuSans.ttf"},
    {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"},
    {"DejaVuSans-BoldOblique.ttf", "DejaVuSans-Bold.ttf"},
    {"DejaVuSerif.ttf", nullptr},
    {"DejaVuSerif-Italic.ttf", "DejaVuSerif.ttf"},
    {"DejaVuSerif-Bold.ttf", "DejaVuSerif.ttf"},
    {"DejaVuSerif-BoldItalic.ttf", "DejaVuSerif-Bold.ttf"},
    {"DejaVuSansMono.ttf", nullptr},
    {"DejaVuSansMono-Oblique.ttf", "DejaVuSansMono.ttf"},
    {"DejaVuSansMono-Bold.ttf", "DejaVuSansMono.ttf"},
    {"DejaVuSansMono-BoldOblique.ttf", "DejaVuSansMono-Bold.ttf"},
};

FT_Library gLibrary = nullptr;
FT_Face gFaces[12] = {};

FT_Library library() {
    if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) gLibrary = nullptr;
    return gLibrary;
}

FT_Face face_for(int32_t fontId) {
    int32_t i = fontId >= 1 && fontId <= 12 ? fontId - 1 : 0;
    if (gFaces[i]) return gFaces[i];
    if (!library()) return nullptr;
    for (const char* file : kFaceFiles[i]) {
        if (!file) break;
        char path[160];
        std::strcpy(path, kFontFolder);
        std::strcat(path, file);
        if (FT_New_Face(gLibrary, path, 0, &gFaces[i]) == 0) return gFaces[i];
        gFaces[i] = nullptr;
    }
    return nullptr;
}

hsGFixed from26_6(FT_Pos v) {
    return hsGFixed(int64_t(v) * 1024);
}

class FreeTypeScaler : public hsGScalerContext {
  public:
    FreeTypeScaler(const hsGGlyphDescriptor* desc, FT_Face face)
        : hsGScalerContext(desc), fFace(face) {
        fMaskType = kAlpha_MaskType;
        fKerning = FT_HAS_KERNING(face);
        // The engine's y axis points down, FreeType's up.
        fTransform.xx = fRec.fMatrix[0];
        fTransform.xy = -fRec.fMatrix[1];
        fTransform.yx = -fRec.fMatrix[3];
        fTransform.yy = fRec.fMatrix[4];
    }

    void GenerateMetrics(hsGGlyph* glyph) override {
        if (!Load(glyph->fCode, true)) NqThrow("S32", 5000);
        FT_GlyphSlot slot = fFace->glyph;
        hsGPoint adv = {hsGFixed(slot->linearHoriAdvance), 0};
        fMatrix.MapVectors(1, &adv, &adv);
        glyph->fAdvanceX = adv.x;
        glyph->fAdvanceY = adv.y;
        if (slot->bitmap.width == 0 || slot->bitmap.rows == 0 || slot->bitmap.width > 0x7FFF ||
            slot->bitmap.rows > 0x7FFF) {
            glyph->fWidth = glyph->fHeight = 0;
            glyph->fLeft = glyph->fTop = 0;
            return;
        }
        glyph->fWidth = uint16_t(slot->bitmap.width);
        glyph->fHeight = uint16_t(slot->bitmap.rows);
        glyph->fLeft = hsGFixed(uint32_t(slot->bitmap_left) << 16);
        glyph->fTop = hsGFixed(uint32_t(-slot->bitmap_top) << 16);
    }

    void GenerateImage(const hsGGlyph& glyph, uint8_t* dst) override {
        int32_t bytes = int32_t(glyph.fHeight) * glyph.fRowBytes;
        std::memset(dst, 0, size_t(bytes));
        if (!Load(glyph.fCode, true)) return;
        const FT_Bitmap& bm = fFace->glyph->bitmap;
        uint32_t rows = bm.rows < glyph.fHeight ? bm.rows : glyph.fHeight;
        uint32_t cols = bm.width < glyph.fWidth ? bm.width : glyph.fWidth;
        for (uint32_t y = 0; y < rows; y++)
            std::memcpy(dst + y * glyph.fRowBytes, bm.buffer + int32_t(y) * bm.pitch, cols);
    }

    void GeneratePath(const hsGGlyph& glyph, hsPath* path) override {
        path->Reset();
        Select(false);
        bool ok = FT_Load_Char(fFace, glyph.fCode, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
                  fFace->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
        if (ok) {
            FT_Outline_Funcs funcs = {move_to, line_to, conic_to, cubic_to, 0, 0};
            FT_Outline_Decompose(&fFace->glyph->outline, &funcs, path);
            if (fOpen) path->Close();
            fOpen = false;
        }
    }

    void GetFontMetrics(hsGPoint* ascent, hsGPoint* descent) override {
        Select(true);
        hsGPoint v[2] = {{0, -from26_6(fFace->size->metrics.ascender)},
                         {0, -from26_6(fFace->size->metrics.descender)}};
        fMatrix.MapVectors(2, v, v);
        if (ascent) *ascent = v[0];
        if (descent) *descent = v[1];
    }

    void Kern(int32_t count, const uint16_t codes[], hsGGlyph[], hsGPoint positions[]) override {
        Select(true);
        hsGPoint sum = {0, 0};
        FT_UInt prev = FT_Get_Char_Index(fFace, codes[0]);
        for (int32_t i = 1; i < count; i++) {
            FT_UInt cur = FT_Get_Char_Index(fFace, codes[i]);
            FT_Vector k = {0, 0};
            if (prev && cur && FT_Get_Kerning(fFace, prev, cur, FT_KERNING_UNFITTED, &k) == 0 &&
                k.x) {
                hsGPoint d = {from26_6(k.x), 0};
                fMatrix.MapVectors(1, &d, &d);
                sum.x = hsGAdd(sum.x, d.x);
                sum.y = hsGAdd(sum.y, d.y);
            }
            positions[i].x = hsGAdd(positions[i].x, sum.x);
            positions[i].y = hsGAdd(positions[i].y, sum.y);
            prev = cur;
        }
        positions[count].x = hsGAdd(positions[count].x, sum.x);
        positions[count].y = hsGAdd(positions[count].y, sum.y);
    }

  private:
    // The face is shared by every scaler of its id: size and transform are set for each call
    // (under the glyph lock).
    void Select(bool transformed) {
        FT_F26Dot6 size = FT_F26Dot6((fRec.fTextSize + 512) >> 10);
        if (size < 1) size = 1;
        FT_Set_Char_Size(fFace, 0, size, 72, 72);
        FT_Set_Transform(fFace, transformed ? &fTransform : nullptr, nullptr);
    }
    bool Load(uint16_t code, bool render) {
        Select(true);
        if (FT_Load_Char(fFace, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
        if (render && FT_Render_Glyph(fFace->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
        return fFace->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ||
               fFace->glyph->bitmap.width == 0;
    }

    static hsPath* as_path(void* user) { return static_cast<hsPath*>(user); }
    static hsGFixed X(const FT_Vector* v) { return from26_6(v->x); }
    static hsGFixed Y(const FT_Vector* v) { return -from26_6(v->y); }
    static int move_to(const FT_Vector* to, void* user) {
        if (fOpen) as_path(user)->Close();
        as_path(user)->MoveTo(X(to), Y(to));
        fOpen = true;
        return 0;
    }
    static int line_to(const FT_Vector* to, void* user) {
        as_path(user)->LineTo(X(to), Y(to));
        return 0;
    }
    static int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
        as_path(user)->QuadTo(X(c), Y(c), X(to), Y(to));
        return 0;
    }
    static int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        as_path(user)->CubicTo(X(c1), Y(c1), X(c2), Y(c2), X(to), Y(to));
        return 0;
    }

    FT_Face fFace;
    FT_Matrix fTransform;
    static inline bool fOpen = false; // a contour is open while an outline is decomposed
};

} // namespace

hsGScalerContext* hsGFontList_V7::CreateScalerContext(const hsGGlyphDescriptor* desc) {
    uint32_t length = 0;
    const hsGTextRec* rec = static_cast<const hsGTextRec*>(
        hsGGlyphDescriptor::Find(desc, hsGTag("TRec"), &length, nullptr));
    if (!rec || length < sizeof(hsGTextRec)) return nullptr;
    FT_Face face = face_for(rec->fFontId);
    if (!face) return nullptr;
    return new FreeTypeScaler(desc, face);
}

int32_t hsGFontList_V7::CheckFace(const uint8_t* bytes, int32_t length) {
    if (!bytes || length <= 0 || !library()) return -1;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(gLibrary, bytes, length, 0, &face) != 0) return -2;
    int32_t result = 0;
    if (FT_Set_Char_Size(face, 0, 12 * 64, 72, 72) != 0) result = -3;
    for (FT_ULong c = 0x20; result == 0 && c < 0x80; c++) {
        if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    }
    FT_Done_Face(face);
    return result;
}

