// The least paint until the toolkit's paint lands: colour, text size, font style bits and text
// alignment; the default fonts come from the device's font list by their bold, italic and
// fixed-width bits, and the engine draws underlines from the text style.
#include "browser/framework/graphics/NqPaint.h"

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGTextContext.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "ruda/klvn/devlayer/dev_fonts.h"

namespace {

int32_t default_font(uint32_t style) {
    static int32_t fonts[8] = {};
    uint32_t request = (style & NqPaint::kBold ? kDevFontBold : 0u) |
                       (style & NqPaint::kItalic ? kDevFontItalic : 0u) |
                       (style & NqPaint::kFixedWidth ? kDevFontFixed : 0u);
    if (!fonts[request]) fonts[request] = DevFontFind(nullptr, request, nullptr);
    return fonts[request];
}

// Releases a text context when the scope ends or an exception passes.
class ContextRelease : public NqStackCleanup {
  public:
    explicit ContextRelease(hsGTextContext* c) : fContext(c) {}
    ~ContextRelease() override { fContext->Release(); }

  private:
    hsGTextContext* fContext;
};

} // namespace

void NqPaint::setTextSize(hsGFixed size) {
    NQ_ASSERT_MSG(size > 0, "size > 0");
    fTextSize = size;
}

void NqPaint::setFontStyle(uint32_t bits) {
    NQ_ASSERT_MSG(!(bits & ~kFontStyleMask), "!(fs & ~kFontStyleMask)");
    fFontStyle = uint8_t(bits);
}

void NqPaint::setTextAlign(uint32_t align) {
    NQ_ASSERT_MSG(align < kAlignCount, "(unsigned)align < kAlignCount");
    fTextAlign = uint8_t(align);
}

void NqPaint::toAttribute(hsGAttribute* attr) const {
    uint32_t flags = hsGAttribute::kSmooth_Flag;
    if (fColor == 0xFF000000) flags |= hsGAttribute::kOpaqueBlack_Flag;
    attr->SetFlags(flags);
    attr->SetTextEncoding(hsGAttribute::kUTF8Encoding);
    attr->SetTextSize(fTextSize);
    attr->SetColor(hsGColor::FromARGB(fColor));
    attr->SetFontTag(default_font(fFontStyle));
    // The default fonts have their own bold and italic faces: only underlining is left.
    attr->SetTextStyleFlags(fFontStyle & kUnderline);
}

hsGFixed NqPaint::measureText(const char* text, int32_t length, hsGFixed* ascent,
                              hsGFixed* descent) const {
    hsGAttribute* attr = new hsGAttribute(0);
    toAttribute(attr);
    hsGMatrix identity;
    identity.Reset();
    hsGTextContext* ctx = attr->NewTextContext(identity);
    attr->Release();
    ContextRelease release(ctx);
    hsGFixed width = 0;
    if (text && length > 0) {
        int32_t n = ctx->SetText(length, text);
        const hsGPoint* pos = n > 0 ? ctx->GetPositions(nullptr, nullptr) : nullptr;
        if (pos) width = pos[n].x;
    }
    if (ascent || descent) {
        hsGPoint a{0, 0}, d{0, 0}, b{0, 0};
        ctx->GetFontMetrics(&a, &d, &b);
        if (ascent) *ascent = a.y;
        if (descent) *descent = d.y;
    }
    return width;
}

hsGFixed NqPaint::getFontMetrics(hsGFixed* ascent, hsGFixed* descent) const {
    hsGFixed a = 0, d = 0;
    measureText(nullptr, 0, &a, &d);
    if (ascent) *ascent = a;
    if (descent) *descent = d;
    return d - a;
}
