// Draws the private-use characters of a text as pictures inside the line: the text drawing code
// hands it (as the paint's attachment) every such glyph with its pen position. It keeps one
// handler per code point drawn, so animated emoticons keep running and, on a new frame, only
// the union of the places where they were drawn is invalidated.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqImageHandler.h"

class NqCanvas;
class NqImage;
class NqView;

// One code point's picture: an image handler whose clock runs on the view's frame events, each
// new frame invalidating only where the picture was drawn since the last one.
class NqEmotImageHandler : public NqImageHandler {
  public:
    // Takes a reference on the image; the info's top is lowered by the image's height, so a top
    // of 0 puts the picture's bottom on the baseline. An animated image (one with a duration)
    // plays on the view's frame events and invalidates the view; a still one never does.
    NqEmotImageHandler(uint8_t ownerFlags, NqView* view, uint32_t code, NqImage* image,
                       const NqUnicodeImageInfo& info);
    ~NqEmotImageHandler() override;

    // Draws at the pen position (x, y) scaled to the paint's text size unless fixed size; an
    // animated image adds the place to its dirty rectangle.
    void draw(NqCanvas* canvas, const NqPaint& paint, hsGFixed x, hsGFixed y);
    // A new frame of the image: invalidates the dirty rectangle of the view and empties it.
    void frameChanged(NqImage* image);
    using NqImageHandler::frameChanged;
    // The handler's clock shows a new frame.
    void repaint(NqImage* image, int32_t value = 0) override;

    uint32_t codePoint() const { return fCode; }
    const NqRect& dirty() const { return fDirty; }
    const NqUnicodeImageInfo& info() const { return fInfo; }
    // Where the last draw put the picture.
    const NqRect& lastPlace() const { return fLast; }

  private:
    NqView* fView;
    NqRect fDirty{0, 0, 0, 0};
    NqRect fLast{0, 0, 0, 0};
    uint32_t fCode;
    NqUnicodeImageInfo fInfo;
    uint8_t fOwnerFlags;
};

class NqEmotDrawHelper : public NqPaintAttachment {
  public:
    NqEmotDrawHelper() = default;
    NqEmotDrawHelper(uint8_t ownerFlags, NqView* view) : fOwnerFlags(ownerFlags), fView(view) {}
    ~NqEmotDrawHelper() override;
    // When either differs, drops every handler and keeps both.
    void setTarget(uint8_t ownerFlags, NqView* view);
    // Drops every handler (text views call it when their text is replaced).
    void clear();
    // False when the code point has no image (nothing is drawn).
    bool drawGlyph(NqCanvas* canvas, const NqPaint& paint, uint32_t code, hsGFixed x, hsGFixed y,
                   uint32_t flags);
    void draw(NqCanvas* canvas, const NqPaint& paint, uint16_t glyph, hsGFixed x,
              hsGFixed y) override {
        drawGlyph(canvas, paint, glyph, x, y, 0);
    }
    // The handler of a code point drawn since the last clear, or nil.
    NqEmotImageHandler* handlerFor(uint32_t code) const;
    int32_t countHandlers() const { return fHandlers.count(); }
    // Called for every glyph drawn as a picture: (code point, rectangle on the canvas's device,
    // 16.16). For logs of what was drawn.
    using DrawnHook = void (*)(void* data, uint32_t code, const NqRect& place);
    void setDrawnHook(DrawnHook hook, void* data) {
        fHook = hook;
        fHookData = data;
    }

  private:
    uint8_t fOwnerFlags = 0;
    NqView* fView = nullptr;
    NqTArray<NqEmotImageHandler*> fHandlers;
    DrawnHook fHook = nullptr;
    void* fHookData = nullptr;
};
