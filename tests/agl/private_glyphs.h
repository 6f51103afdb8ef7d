// Images for the private use area U+E000-U+E0FF, as the emoticon module registers them: each a
// square of the text's point size that advances by that size. While one of these lives, text
// with such code points meets attachment glyphs.
#pragma once

#include <string>

#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "browser/framework/image/NqImage.h"
#include "tests/browser/emoticon/emot_fixture.h"

class PrivateGlyphs {
  public:
    PrivateGlyphs() { registered_ = NqUnicodeImage::Register(nullptr, Make, Range()); }
    ~PrivateGlyphs() {
        if (registered_) NqUnicodeImage::Unregister(Make, Range());
    }
    bool registered() const { return registered_; }

  private:
    static NqUnicodeImage Range() { return NqUnicodeImage(0xE000, 0xE0FF); }
    static NqImage* Make(void*, uint32_t, uint8_t points, NqUnicodeImageInfo* info) {
        *info = NqUnicodeImageInfo{points, points, 0, 0, 0};
        std::string bmp = emot_bmp(points, points);
        return NqImage::CreateFromBytes(bmp.data(), int32_t(bmp.size()));
    }
    bool registered_ = false;
};
