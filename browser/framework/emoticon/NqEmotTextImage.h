// The picture of a picker cell that has no image: its text, drawn with a paint. A text of
// several blank-separated alternatives shows them one after the other, 500 ms each, and has
// status 5000 (it animates); one word stays.
#pragma once

#include <cstdint>

#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqImage.h"

class NqEmotTextImage : public NqImage {
  public:
    static constexpr uint32_t kWordTime = 500;    // ms each alternative shows
    static constexpr int32_t kAnimatedStatus = 5000;
    // Copies the text and the paint, then measures.
    NqEmotTextImage(const char* text, const NqPaint& paint);
    ~NqEmotTextImage() override;

    // The size of the widest and tallest alternative (1 for 0); the first word current when
    // there are several. Answers 0.
    int32_t measure();
    // At now (ms): 1 when the word changed, else 0; the delay to the next change.
    int32_t frameStep(uint32_t now, uint32_t* delay);
    bool seekTo(uint32_t ms, uint32_t* nextDelay) override;
    // Draws the current word at (0, 0) top-left.
    int32_t drawImage(NqCanvas* canvas, const NqPaint& paint, bool preview) override;
    int32_t load(NqMID*) override { return kResultDone; }
    using NqImage::drawImage;

    int32_t status() const { return fStatus; }
    // The current word (its bytes up to a blank or the end) and its length.
    const char* currentWord(int32_t* length) const;

  private:
    NqPaint fPaint;
    uint32_t fLastFrame = 0;
    const char* fWord = nullptr; // nil for a single word
    char* fText;
    int32_t fLength;
    int32_t fStatus = 0;
};
