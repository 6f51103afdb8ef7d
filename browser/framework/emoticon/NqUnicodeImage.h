// Images for characters of the private use area (U+E000..U+F8FF). Emoticons travel through the
// suite's text as such characters; image factories register a range of them, and whoever draws
// or measures text asks this registry for the image of one at a point size. The registry also
// hands out blocks of unused code points, from U+F600 upward.
//
// NqUnicodeImage itself is a reference-counted code point range {first, last}: emoticon entries
// and picker ranges are such objects.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGTypes.h"
#include "browser/framework/core/nq_refcnt.h"

class NqImage;
class NqString;

// What a factory tells about the image it made.
struct NqUnicodeImageInfo {
    enum : uint8_t { kFixedSize_Flag = 1 }; // never scaled to the text size
    uint8_t fPointSize; // the point size the image was drawn for
    uint8_t fAdvance;   // pixels
    int8_t fLeft, fTop;
    uint8_t fFlags;
};

class NqUnicodeImage : public NqRefCnt {
  public:
    static constexpr uint32_t kFirstPrivate = 0xE000, kLastPrivate = 0xF8FF;
    static constexpr uint32_t kFirstAllocated = 0xF600;
    // (user data, code point, point size, out info) -> one reference, or nil.
    using Factory = NqImage* (*)(void* data, uint32_t code, uint8_t pointSize,
                                 NqUnicodeImageInfo* info);

    NqUnicodeImage(uint32_t first, uint32_t last);
    virtual void offsetRange(int32_t n);
    virtual void getRange(uint32_t* first, uint32_t* last) const;
    // The code point as UTF-8 (entries answer their text).
    virtual void getText(uint32_t code, NqString* out) const;
    // Asks the registry (entries choose one of their own images).
    virtual NqImage* createImage(uint32_t code, uint8_t pointSize, NqUnicodeImageInfo* info);

    // False (with a report) outside the private use area or inside a registered range.
    static bool Register(void* data, Factory factory, const NqUnicodeImage& range);
    // Removes each registration of the factory whose range holds the given one.
    static void Unregister(Factory factory, const NqUnicodeImage& range);
    // The image of the first registration holding the code point; nil when none does.
    static NqImage* CreateImage(uint32_t code, uint8_t pointSize, NqUnicodeImageInfo* info);
    // The first of count fresh code points.
    static uint32_t AllocateRange(uint32_t count);
    // False outside the private use area or without an image; else the advance per unit of
    // text size (16.16). The output is untouched when false.
    static bool GetAdvance(uint32_t code, hsGFixed textSize, hsGFixed* advance);
    // The text engine's name for the same query.
    static bool GetGlyphAdvance(uint16_t code, hsGFixed textSize, hsGFixed* ratio) {
        return GetAdvance(code, textSize, ratio);
    }
    // The point size a text size (16.16) asks for: rounded, 1 to 255.
    static uint8_t PointSizeFor(hsGFixed textSize);
    // Empties the registry and restarts the allocation (the init object's start and stop).
    static void ResetRegistry();

  protected:
    uint32_t fFirst, fLast;
};
