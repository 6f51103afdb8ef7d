// A view's hold on one of the skin's backgrounds: an image handler while the background is an
// image (bound to the view's sink, looping, started when prepared), else nothing; the colour
// stack and the plain white fill need no state.
#pragma once

#include <cstdint>

#include "browser/framework/graphics/NqGeometry.h"

class NqCanvas;
class NqImageViewHandler;
class NqUISkin;
class NqView;

class NqUISkinBackground {
  public:
    NqUISkinBackground() = default;
    ~NqUISkinBackground() { release(); }
    NqUISkinBackground(const NqUISkinBackground&) = delete;
    NqUISkinBackground& operator=(const NqUISkinBackground&) = delete;

    // Loads the background's image, when it has one, into a new handler for the view (nil: a
    // handler bound to no sink). Asserts that nothing is prepared yet.
    void prepare(const NqUISkin* skin, int32_t type, NqView* view);
    // False while an image handler exists; else whether every colour of the colour stack is
    // fully opaque, true without a stack.
    bool isOpaque(const NqUISkin* skin, int32_t type) const;
    // The image's current frame in the rectangle (the handler's answer), else the colour stack,
    // else opaque white (true).
    bool draw(const NqUISkin* skin, int32_t type, NqCanvas* canvas, NqView* view,
              const NqRect& r) const;
    void release();
    bool hasImage() const { return fHandler != nullptr; }

  private:
    NqImageViewHandler* fHandler = nullptr;
};
