// The code point range object: what picker ranges and emoticon entries are made of.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "browser/framework/text/nq_string.h"

NqUnicodeImage::NqUnicodeImage(uint32_t first, uint32_t last) : fFirst(first), fLast(last) {
    NQ_ASSERT_MSG(first <= last, "start <= end");
}

void NqUnicodeImage::offsetRange(int32_t n) {
    fFirst += uint32_t(n);
    fLast += uint32_t(n);
}

void NqUnicodeImage::getRange(uint32_t* first, uint32_t* last) const {
    *first = fFirst;
    *last = fLast;
}

void NqUnicodeImage::getText(uint32_t code, NqString* out) const {
    out->set("");
    out->appendUnichar(NqUnichar(code));
}

NqImage* NqUnicodeImage::createImage(uint32_t code, uint8_t pointSize, NqUnicodeImageInfo* info) {
    return CreateImage(code, pointSize, info);
}
