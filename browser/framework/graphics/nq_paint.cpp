// The paint's value semantics, setters, layers and its conversion into an engine attribute.
#include "browser/framework/graphics/NqPaint.h"

#include <cstring>

#include "browser/framework/agl/effects/hsGDashPathEffect.h"
#include "browser/framework/agl/effects/hsGGlowMaskFilter.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/device/RawDraw.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqCanvas.h"

struct NqPaint::Dash : NqHeapObject {
    int32_t count = 0;
    hsGFixed phase = 0;
    hsGFixed* intervals = nullptr;
    ~Dash() { delete[] intervals; }
};

struct NqPaint::Pattern : NqHeapObject {
    NqBitmap bitmap;
    hsGMatrix matrix;
    uint32_t value = 0;
};

struct NqPaint::Layer {
    NqPaint* paint;
    hsGFixed dx, dy;
};

NqPaint::NqPaint() = default;

NqPaint::NqPaint(const hsGAttribute& attr) {
    fFont = NqFontID(attr.GetFont());
    fTextSize = attr.GetTextSize();
    const hsGColor& c = attr.GetColor();
    fColor = uint32_t(c.a >> 8) << 24 | uint32_t(c.r >> 8) << 16 | uint32_t(c.g >> 8) << 8 |
             uint32_t(c.b >> 8);
}

NqPaint::NqPaint(const NqPaint& other) {
    copySettings(other);
    fOpacity = other.fOpacity;
}

NqPaint& NqPaint::operator=(const NqPaint& other) {
    if (this != &other) copySettings(other);
    return *this;
}

NqPaint::~NqPaint() {
    delete fDash;
    delete fPattern;
    if (fAttachment) fAttachment->Release();
    clearLayers();
}

void NqPaint::copySettings(const NqPaint& o) {
    Pattern* pattern = nullptr;
    if (o.fPattern) {
        pattern = new Pattern;
        pattern->bitmap = o.fPattern->bitmap;
        pattern->matrix = o.fPattern->matrix;
        pattern->value = o.fPattern->value;
    }
    Dash* dash = nullptr;
    if (o.fDash) {
        dash = new Dash;
        dash->count = o.fDash->count;
        dash->phase = o.fDash->phase;
        dash->intervals = new hsGFixed[size_t(dash->count)];
        std::memcpy(dash->intervals, o.fDash->intervals, size_t(dash->count) * sizeof(hsGFixed));
    }
    delete fPattern;
    fPattern = pattern;
    delete fDash;
    fDash = dash;
    if (o.fAttachment) o.fAttachment->AddRef();
    if (fAttachment) fAttachment->Release();
    fAttachment = o.fAttachment;
    fFont = o.fFont;
    fColor = o.fColor;
    fStrokeWidth = o.fStrokeWidth;
    fTextSize = o.fTextSize;
    fLetterSpacing = o.fLetterSpacing;
    fWordSpacing = o.fWordSpacing;
    fFontStyle = o.fFontStyle;
    fTextAlign = o.fTextAlign;
    fFlags = o.fFlags;
    fCapJoin = o.fCapJoin;
    fFontTag = o.fFontTag;
}

bool NqPaint::setStrokeWidth(hsGFixed w) {
    if (!NQ_CHECK_MSG(w >= 0, "size >= 0")) return false;
    fStrokeWidth = w;
    return true;
}

bool NqPaint::setCap(uint32_t cap) {
    if (!NQ_CHECK_MSG(cap < kCountCapTypes, "(unsigned)cap < kCountCapTypes")) return false;
    fCapJoin = uint8_t((fCapJoin & ~3u) | cap);
    return true;
}

bool NqPaint::setJoin(uint32_t join) {
    if (!NQ_CHECK_MSG(join < kCountJoinTypes, "(unsigned)join < kCountJoinTypes")) return false;
    fCapJoin = uint8_t((fCapJoin & 3u) | join << 2);
    return true;
}

bool NqPaint::setDash(const hsGFixed intervals[], int32_t count, hsGFixed phase) {
    if (!NQ_CHECK_MSG(count == 0 || (count > 0 && intervals != nullptr),
                      "count == 0 || count > 0 && intervals != nil"))
        return false;
    if (count == 0) {
        delete fDash;
        fDash = nullptr;
        return true;
    }
    if (!fDash || fDash->count != count) {
        Dash* d = new Dash;
        d->count = count;
        d->intervals = new hsGFixed[size_t(count)];
        delete fDash;
        fDash = d;
    }
    fDash->phase = phase;
    std::memcpy(fDash->intervals, intervals, size_t(count) * sizeof(hsGFixed));
    return true;
}

int32_t NqPaint::getDash(const hsGFixed** intervals, hsGFixed* phase) const {
    if (intervals) *intervals = fDash ? fDash->intervals : nullptr;
    if (phase) *phase = fDash ? fDash->phase : 0;
    return fDash ? fDash->count : 0;
}

bool NqPaint::setAttachment(NqPaintAttachment* object) {
    if (object && !NQ_CHECK_MSG(object->RefCount() > 0 && object->RefCount() <= NqRefCnt::kMaxRefs,
                                "attachment reference count"))
        return false;
    if (object) object->AddRef();
    if (fAttachment) fAttachment->Release();
    fAttachment = object;
    return true;
}

bool NqPaint::setFontStyle(uint32_t bits) {
    if (!NQ_CHECK_MSG(!(bits & ~uint32_t(kFontStyleMask)), "!(fs & ~kFontStyleMask)")) return false;
    fFontStyle = uint8_t(bits);
    return true;
}

bool NqPaint::setTextAlign(uint32_t align) {
    if (!NQ_CHECK_MSG(align < kAlignCount, "(unsigned)align < kAlignCount")) return false;
    fTextAlign = uint8_t(align);
    return true;
}

bool NqPaint::setTextSize(hsGFixed size) {
    if (!NQ_CHECK_MSG(size > 0, "size > 0")) return false;
    fTextSize = size;
    return true;
}

void NqPaint::setPattern(const NqBitmap& bitmap, const hsGMatrix* matrix, uint32_t value) {
    if (!fPattern) fPattern = new Pattern;
    fPattern->bitmap = bitmap;
    if (matrix)
        fPattern->matrix = *matrix;
    else
        fPattern->matrix.Reset();
    fPattern->value = value;
}

bool NqPaint::getPattern(NqBitmap* bitmap, hsGMatrix* matrix, uint32_t* value) const {
    if (!fPattern) return false;
    if (bitmap) *bitmap = fPattern->bitmap;
    if (matrix) *matrix = fPattern->matrix;
    if (value) *value = fPattern->value;
    return true;
}

void NqPaint::removePattern() {
    delete fPattern;
    fPattern = nullptr;
}

void NqPaint::addLayer(const NqPaint& paint, hsGFixed dx, hsGFixed dy) {
    NqPaint* copy = new NqPaint(paint);
    Layer* grown = new Layer[size_t(fLayerCount) + 1];
    if (fLayerCount) std::memcpy(grown, fLayers, size_t(fLayerCount) * sizeof(Layer));
    grown[fLayerCount] = {copy, dx, dy};
    delete[] fLayers;
    fLayers = grown;
    fLayerCount++;
}

int32_t NqPaint::getLayerCount() const {
    return fLayerCount;
}

const NqPaint* NqPaint::getLayer(int32_t i, hsGPoint* offset) const {
    if (!NQ_CHECK_MSG(i >= 0 && i < fLayerCount, "index < layer count")) return nullptr;
    if (offset) *offset = {fLayers[i].dx, fLayers[i].dy};
    return fLayers[i].paint;
}

void NqPaint::clearLayers() {
    for (int32_t i = 0; i < fLayerCount; i++)
        delete fLayers[i].paint;
    delete[] fLayers;
    fLayers = nullptr;
    fLayerCount = 0;
}

namespace {

// Draws an attribute's attachment glyphs with the paint's attachment, on a canvas over the
// engine's current target and with a paint made from the attribute.
class AttachmentAdapter : public hsGAttachment {
  public:
    explicit AttachmentAdapter(NqPaintAttachment* a) : fAttachment(a) { a->AddRef(); }
    ~AttachmentAdapter() override { fAttachment->Release(); }
    void DrawGlyph(RawDraw& raw, uint16_t glyph, hsGFixed x, hsGFixed y) override {
        NqCanvas canvas(raw);
        NqPaint paint(*raw.fAttr);
        fAttachment->draw(&canvas, paint, glyph, x, y);
    }

  private:
    NqPaintAttachment* fAttachment;
};

} // namespace

void NqPaint::toAttribute(hsGAttribute* attr) const {
    if (!NQ_CHECK_MSG(attr != nullptr, "attr")) return;
    uint32_t flags = hsGAttribute::kSmooth_Flag;
    if (fColor == 0xFF000000u) flags |= hsGAttribute::kOpaqueBlack_Flag;
    if (fFlags & kStroke_Flag) flags |= hsGAttribute::kStroke_Flag;
    if (fFlags & kFilterBitmap_Flag) flags |= hsGAttribute::kFilterBitmap_Flag;
    if (fFlags & kKeepGlyphColor_Flag) flags |= hsGAttribute::kKeepGlyphColor_Flag;
    attr->SetFlags(flags);
    attr->SetFontTag(fFontTag);
    if (fFlags & kShadow_Flag) {
        hsGGlowMaskFilter* soft = new hsGGlowMaskFilter(0, 2 << 16, true, 9 << 16);
        attr->SetMaskFilter(soft);
        soft->Release();
    }
    if (fDash) {
        hsGDashPathEffect* dash =
            hsGDashPathEffect::Make(fDash->count, fDash->intervals, fDash->phase, false, fTextSize);
        attr->SetPathEffect(dash);
        dash->Release();
    }
    attr->SetTextEncoding(hsGAttribute::kUTF8Encoding);
    attr->SetStrokeWidth(fStrokeWidth);
    attr->SetStrokeCap(getCap());
    attr->SetStrokeJoin(getJoin());
    attr->SetTextSize(fTextSize);
    // The opacity scales the colour's alpha: the engine has no alpha transfer mode.
    uint32_t alpha = fColor >> 24;
    if (fOpacity != 255) alpha = (alpha * fOpacity + 127) / 255;
    attr->SetColor(hsGColor{uint16_t(alpha * 257), uint16_t(((fColor >> 16) & 0xFF) * 257),
                            uint16_t(((fColor >> 8) & 0xFF) * 257),
                            uint16_t((fColor & 0xFF) * 257)});
    uint32_t style = fFontStyle;
    NqFontID font = fFont;
    if (!font) font = FindFont(nullptr, style, &style);
    attr->SetFont(reinterpret_cast<void*>(font));
    if (style & (kBold_FontStyle | kItalic_FontStyle | kUnderline_FontStyle)) {
        hsGTextStyle ts;
        if (style & kBold_FontStyle) ts.weight = 0x15555;
        if (style & kItalic_FontStyle) ts.skew = -0x4000;
        if (style & kUnderline_FontStyle) ts.underlinePosition = ts.underlineThickness = 0x1000;
        attr->SetTextStyle(&ts);
    }
    if (fTextAlign != 0 || fWordSpacing != 0 || fLetterSpacing != 0) {
        hsGTextLayout layout;
        layout.alignment = hsGFixed(uint32_t(fTextAlign) << 15);
        layout.wordSpacing = fWordSpacing;
        layout.letterSpacing = fLetterSpacing;
        attr->SetTextLayout(&layout);
    }
    if (fAttachment) {
        AttachmentAdapter* adapter = new AttachmentAdapter(fAttachment);
        attr->SetAttachment(adapter);
        adapter->Release();
    }
}
