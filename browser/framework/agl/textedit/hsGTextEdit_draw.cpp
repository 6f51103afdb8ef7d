// The text-edit engine's drawing: the lines of the text with the style of run 0, clipped to the
// frame, each run's paint aligned and, on justified lines, spread to the text rectangle's width.
#include "browser/framework/agl/impulse/device/hsGDevice.h"
#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "browser/framework/core/nq_exceptions.h"

namespace {

// Gives the device back its save count and the text its lock when the scope ends or an
// exception passes.
class DrawGuard : public NqStackCleanup {
  public:
    DrawGuard(hsGDevice* device, hsGTextWad* text)
        : fDevice(device), fCount(device->GetSaveCount()) {
        fText = text;
    }
    ~DrawGuard() override {
        if (fLocked) fText->Unlock();
        fDevice->RestoreToCount(fCount);
    }
    uint8_t* Lock(int32_t length) {
        fLocked = true;
        return fText->Lock(0, length);
    }

  private:
    hsGDevice* fDevice;
    int32_t fCount;
    hsGTextWad* fText;
    bool fLocked = false;
};

// Puts a paint's text layout back when the scope ends or an exception passes.
class LayoutGuard : public NqStackCleanup {
  public:
    explicit LayoutGuard(hsGAttribute* paint) : fPaint(paint) {
        const hsGTextLayout* l = paint->GetTextLayout();
        fHad = l != nullptr;
        if (l) fSaved = *l;
    }
    ~LayoutGuard() override {
        fPaint->SetTextLayout(fHad ? &fSaved : nullptr);
        fPaint->Release();
    }

  private:
    hsGAttribute* fPaint;
    hsGTextLayout fSaved;
    bool fHad;
};

} // namespace

void hsGTextEdit::DrawText(hsGDevice* device, const void* text, int32_t count, hsGFixed x,
                           hsGFixed y, hsGAttribute* paint) {
    device->DrawText(count, text, x, y, paint);
}

void hsGTextEdit::DrawRun(int32_t count, const void* text, const hsGPoint& point, hsGTEStyle* style,
                          hsGDevice* device, bool lastLine, int32_t lineAlign) {
    if (!style) style = fDefaultStyle;
    hsGAttribute* paint = style->GetPaint();
    LayoutGuard guard(paint);
    int32_t align = lineAlign >= 0 ? lineAlign : (fFlags & kAlignValue_Flag) ? 1 : 0;
    hsGTextLayout layout;
    if (const hsGTextLayout* l = paint->GetTextLayout()) layout = *l;
    if (fAlignment < 0 && !lastLine) {
        layout = hsGTextLayout();
        layout.flags = 1;
        layout.alignment = -fTextRect.Width();
    } else {
        layout.alignment = hsGFixed(uint32_t(align) << 15);
    }
    paint->SetTextLayout(&layout);
    DrawText(device, text, count, point.x, point.y, paint);
}

void hsGTextEdit::Draw(hsGDevice* device) {
    if (!device) return;
    hsGTELineMgr& lines = fData->fLines;
    int32_t count = lines.CountLines();
    if (count <= 0) return;
    DrawGuard guard(device, &fData->fText);
    device->Save();
    if (!(fFlags & kNoClip_Flag)) device->ClipRect(fFrame);
    hsGRect clip;
    if (!device->GetLocalClipBounds(&clip)) return;
    int32_t length = fData->fText.Length();
    const uint8_t* text = guard.Lock(length);
    if (!text) return;
    hsGTEStyle* style = fData->fRuns.At(0).fStyle;
    hsGFixed y = fTextRect.top;
    hsGFixed ascent = lines.Ascent(), descent = lines.Descent();
    for (int32_t i = 0; i < count; i++) {
        hsGTELine line;
        if (!lines.GetLine(i, &line)) break;
        y += ascent;
        if (y + descent > clip.top && line.fLength > 0) {
            bool justified = line.fFlags & hsGTELineMgr::kJustified_Flag;
            hsGPoint at = {fTextRect.left + lines.AlignOffset(i, fTextRect.Width(), fAlignment), y};
            DrawRun(line.fLength, text + line.fStart, at, style, device,
                    i == count - 1 || !justified, lines.LineAlign(i));
        }
        y += descent;
        if (y >= clip.bottom) break;
    }
}
