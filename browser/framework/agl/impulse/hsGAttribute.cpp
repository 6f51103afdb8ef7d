// Attributes: fields, setters with their accepted ranges and dropped caches, the stroke style
// code, the effective stroke width and the cached blitter.
#include "browser/framework/agl/impulse/hsGAttribute.h"

#include "browser/framework/agl/impulse/hsGBitmapBlitter.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"
#include "browser/framework/agl/impulse/hsGShader.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"

bool hsGTextStyle::operator==(const hsGTextStyle& o) const {
    return weight == o.weight && skew == o.skew && scaleX == o.scaleX && textOffsetX == o.textOffsetX &&
           outlineWidth == o.outlineWidth && underlineThickness == o.underlineThickness &&
           underlinePosition == o.underlinePosition && shadowDX == o.shadowDX && shadowDY == o.shadowDY;
}

hsGAttribute::hsGAttribute(uint32_t flags) : fFlags(flags & ~uint32_t(kIllegalFlags)) {
    fDescriptorMatrix.Reset();
}

hsGAttribute::hsGAttribute(const hsGAttribute& other) : fFlags(0) {
    fDescriptorMatrix.Reset();
    *this = other;
}

hsGAttribute& hsGAttribute::operator=(const hsGAttribute& o) {
    if (this == &o) return *this;
    DropBlitter();
    DropDescriptor();
    fResolvedFont = nullptr;
    fFlags = o.fFlags;
    fColor = o.fColor;
    fStrokeWidth = o.fStrokeWidth;
    fMiterLimit = o.fMiterLimit;
    fMinStrokeWidth = o.fMinStrokeWidth;
    fStrokeCap = o.fStrokeCap;
    fStrokeJoin = o.fStrokeJoin;
    fTextEncoding = o.fTextEncoding;
    fFont = o.fFont;
    fTextSize = o.fTextSize;
    fFontTag = o.fFontTag;
    SetTextStyle(o.fTextStyle);
    SetTextLayout(o.fTextLayout);
    hsGRefAssign(&fShader, o.fShader);
    hsGRefAssign(&fXferMode, o.fXferMode);
    hsGRefAssign(&fAttachment, o.fAttachment);
    hsGRefAssign(&fMaskFilter, o.fMaskFilter);
    hsGRefAssign(&fPathEffect, o.fPathEffect);
    hsGRefAssign(&fRasterizer, o.fRasterizer);
    return *this;
}

hsGAttribute::~hsGAttribute() {
    ClearAll();
}

void hsGAttribute::ClearAll() {
    fTextStyle = nullptr;
    fTextLayout = nullptr;
    hsGRefClear(&fShader);
    hsGRefClear(&fXferMode);
    hsGRefClear(&fAttachment);
    hsGRefClear(&fMaskFilter);
    hsGRefClear(&fPathEffect);
    hsGRefClear(&fRasterizer);
    DropBlitter();
    DropDescriptor();
}

void hsGAttribute::DropBlitter() {
    hsGRefClear(&fCachedBlitter);
}

void hsGAttribute::DropDescriptor() {
    if (fGlyphDescriptor) hsGGlyphDescriptor::Free(fGlyphDescriptor);
    fGlyphDescriptor = nullptr;
}

void hsGAttribute::SetCachedDescriptor(hsGGlyphDescriptor* desc, const hsGMatrix* matrix) {
    DropDescriptor();
    fGlyphDescriptor = desc;
    if (matrix)
        fDescriptorMatrix = *matrix;
    else
        fDescriptorMatrix.Reset();
}

bool hsGAttribute::SetFlags(uint32_t flags) {
    if ((flags & kIllegalFlags) || flags == fFlags) return false;
    fFlags = flags;
    DropDescriptor();
    return true;
}


bool hsGAttribute::SetColorKeepAlpha(uint16_t r, uint16_t g, uint16_t b) {
    return SetColor(hsGColor{fColor.a, r, g, b});
}

bool hsGAttribute::SetAlpha(uint16_t a) {
    return SetColor(hsGColor{a, fColor.r, fColor.g, fColor.b});
}

namespace {
template <typename T> bool set_if(T* field, T value, bool ok) {
    if (!ok || *field == value) return false;
    *field = value;
    return true;
}
} // namespace

bool hsGAttribute::SetMiterLimit(hsGFixed m) {
    return set_if(&fMiterLimit, m, m >= 0);
}
bool hsGAttribute::SetMinStrokeWidth(hsGFixed w) {
    return set_if(&fMinStrokeWidth, w, w >= 0);
}

bool hsGAttribute::SetTextSize(hsGFixed size) {
    if (!set_if(&fTextSize, size, size > 0)) return false;
    DropDescriptor();
    return true;
}

bool hsGAttribute::SetFont(void* font) {
    if (font == fFont) return false;
    fFont = font;
    fResolvedFont = nullptr;
    DropDescriptor();
    return true;
}

bool hsGAttribute::SetTextStyle(const hsGTextStyle* style) {
    if (style && style->IsIdentity()) style = nullptr;
    if (style && !style->IsValid()) return false;
    if (!style) {
        if (!fTextStyle) return false;
        fTextStyle = nullptr;
    } else {
        if (fTextStyle && *fTextStyle == *style) return false;
        fTextStyleStore = *style;
        fTextStyle = &fTextStyleStore;
    }
    DropDescriptor();
    return true;
}

bool hsGAttribute::SetTextLayout(const hsGTextLayout* layout) {
    if (layout && layout->IsZero()) layout = nullptr;
    if (layout && (layout->flags & ~1u)) return false;
    if (!layout) {
        if (!fTextLayout) return false;
        fTextLayout = nullptr;
        return true;
    }
    if (fTextLayout && *fTextLayout == *layout) return false;
    fTextLayoutStore = *layout;
    fTextLayout = &fTextLayoutStore;
    return true;
}

bool hsGAttribute::SetShader(hsGShader* shader) {
    if (shader == fShader) return false;
    hsGRefAssign(&fShader, shader);
    DropBlitter();
    return true;
}

bool hsGAttribute::SetXferMode(hsGXferMode* mode) {
    if (mode == fXferMode) return false;
    hsGRefAssign(&fXferMode, mode);
    DropBlitter();
    return true;
}

bool hsGAttribute::SetMaskFilter(hsGRefObject* f) {
    if (f == fMaskFilter) return false;
    hsGRefAssign(&fMaskFilter, f);
    DropDescriptor();
    return true;
}

bool hsGAttribute::SetPathEffect(hsGRefObject* e) {
    if (e == fPathEffect) return false;
    hsGRefAssign(&fPathEffect, e);
    DropDescriptor();
    return true;
}

bool hsGAttribute::SetRasterizer(hsGRefObject* r) {
    if (r == fRasterizer) return false;
    hsGRefAssign(&fRasterizer, r);
    DropDescriptor();
    return true;
}

bool hsGAttribute::SetAttachment(hsGRefObject* a) {
    if (a == fAttachment) return false;
    hsGRefAssign(&fAttachment, a);
    return true;
}

uint32_t hsGAttribute::GetStrokeStyleCode() const {
    uint32_t code = fStrokeCap == 1 ? 4 : fStrokeCap == 2 ? 8 : 0;
    if (fStrokeJoin == 1 || fStrokeJoin == 2) code |= fStrokeJoin;
    return code;
}

void hsGAttribute::SetStrokeStyleCode(uint32_t code) {
    fStrokeCap = (code & 4) ? 1 : (code & 8) ? 2 : 0;
    fStrokeJoin = (code & 1) ? 1 : (code & 2) ? 2 : 0;
}

hsGFixed hsGAttribute::GetEffectiveStrokeWidth(const hsGMatrix* matrix) const {
    if (!matrix || fMinStrokeWidth == 0) return fStrokeWidth;
    if (fStrokeWidth == 0) return 0;
    hsGPoint units[2] = {{0x10000, 0}, {0, 0x10000}};
    matrix->MapVectors(2, units, units);
    hsGFixed a = nq_math_fixed_length(units[0].x, units[0].y);
    hsGFixed b = nq_math_fixed_length(units[1].x, units[1].y);
    hsGFixed s = a < b ? a : b;
    if (nq_math_fixed_mul(fStrokeWidth, s) >= fMinStrokeWidth) return fStrokeWidth;
    if (s <= 7) return 0;
    return nq_math_fixed_div(fMinStrokeWidth, s);
}

hsGBlitter* hsGAttribute::GetBlitter(const hsGBitmap& device, int32_t maskType, const hsGMatrix* matrix,
                                     const hsGIRect* bounds) {
    if (fShader) fShader->SetContext(device, *this, matrix);
    hsGBlitter* b = nullptr;
    if (fCachedBlitter) {
        if (fCachedBlitter->Reuse(device, *this, maskType)) {
            b = fCachedBlitter;
            b->AddRef();
        } else {
            DropBlitter();
        }
    }
    if (!b) {
        if (fShader && !fXferMode) b = fShader->CreateBlitter(device, *this, matrix, maskType);
        if (!b) b = hsGBlitter::Choose(device, *this, maskType);
        fCachedBlitter = b;
        b->AddRef();
    }
    if (bounds) b->fBounds = *bounds;
    return b;
}

hsGBlitter* hsGAttribute::TakeColourBlitter() {
    if (fShader || fXferMode) return nullptr;
    hsGBlitter* b = fCachedBlitter;
    fCachedBlitter = nullptr;
    return b;
}

void hsGAttribute::AdoptBlitter(hsGBlitter* blitter) {
    if (!blitter) return;
    if (fCachedBlitter) {
        blitter->Release();
        return;
    }
    fCachedBlitter = blitter;
}

hsGBlitter* hsGAttribute::GetBitmapBlitter(const hsGBitmap& device, int32_t maskType,
                                           const hsGBitmap& source, const hsGMatrix& matrix) {
    return hsGBitmapBlitter::Choose(device, maskType, source, *this, matrix);
}
