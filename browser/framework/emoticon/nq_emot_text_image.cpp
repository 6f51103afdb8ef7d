// The text picture of a picker cell.
#include <cstring>

#include "browser/framework/emoticon/NqEmotTextImage.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap_object.h"

NqEmotTextImage::NqEmotTextImage(const char* text, const NqPaint& paint) : fPaint(paint) {
    if (!text) text = "";
    fLength = int32_t(strlen(text));
    fText = static_cast<char*>(NqOperatorNew(size_t(fLength) + 1));
    memcpy(fText, text, size_t(fLength) + 1);
    measure();
}

NqEmotTextImage::~NqEmotTextImage() {
    NqOperatorDelete(fText);
}

int32_t NqEmotTextImage::measure() {
    setSize({18 << 16, 18 << 16});
    hsGFixed widest = 0, tallest = 0;
    int32_t words = 0;
    for (int32_t at = 0; at <= fLength;) {
        const char* space = static_cast<const char*>(memchr(fText + at, ' ', size_t(fLength - at)));
        int32_t end = space ? int32_t(space - fText) : fLength;
        hsGFixed ascent = 0;
        hsGFixed w = fPaint.measureText(fText + at, end - at, &ascent);
        hsGFixed a, d;
        fPaint.getFontMetrics(&a, &d);
        hsGFixed h = end > at ? d - a : 0;
        if (w > widest) widest = w;
        if (h > tallest) tallest = h;
        words++;
        if (!space) break;
        at = end + 1;
    }
    if (words > 1) {
        fWord = fText;
        fStatus = kAnimatedStatus;
        setDuration(kForever);
    } else {
        fWord = nullptr;
    }
    setSize({widest ? widest : 0x10000, tallest ? tallest : 0x10000});
    fLastFrame = 0;
    return 0;
}

int32_t NqEmotTextImage::frameStep(uint32_t now, uint32_t* delay) {
    uint32_t since = now - fLastFrame;
    if (since <= kWordTime) {
        *delay = kWordTime - since;
        return 0;
    }
    if (fWord) {
        const char* space = strchr(fWord, ' ');
        fWord = space && space[1] ? space + 1 : fText;
    }
    *delay = kWordTime - fLastFrame % kWordTime;
    fLastFrame = now;
    return 1;
}

bool NqEmotTextImage::seekTo(uint32_t ms, uint32_t* nextDelay) {
    uint32_t delay = 0;
    bool changed = frameStep(ms, &delay) != 0;
    if (nextDelay) *nextDelay = delay;
    return changed;
}

const char* NqEmotTextImage::currentWord(int32_t* length) const {
    const char* w = fWord ? fWord : fText;
    const char* space = strchr(w, ' ');
    *length = space ? int32_t(space - w) : int32_t(strlen(w));
    return w;
}

int32_t NqEmotTextImage::drawImage(NqCanvas* canvas, const NqPaint&, bool) {
    int32_t n;
    const char* w = currentWord(&n);
    hsGFixed ascent, descent;
    fPaint.getFontMetrics(&ascent, &descent);
    canvas->drawText(w, n, 0, -ascent, fPaint);
    return 0;
}
