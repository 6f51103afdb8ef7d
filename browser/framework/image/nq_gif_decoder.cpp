// GIF decoding: a resumable parser whose steps each ask for exactly the bytes they need from the
// content source, an LZW decoder whose state lives in a memory handle so that it runs on across
// data sub-blocks, a row emitter that shows interlaced passes blocky, and the composition of the
// shown frame from the frames under it.
#include "browser/framework/image/NqGIFDecoder.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqColorTable.h"
#include "browser/framework/graphics/NqGeometry.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqDecodeProgress.h"
#include "browser/framework/image/NqImageHeadroom.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kMaxCodes = 4096;
constexpr int32_t kStackSize = 4097;
constexpr uint16_t kNoCode = 0xFFFF;

struct LZWState {
    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes + 2];
    uint8_t stack[kStackSize];
    uint32_t reg;
    uint16_t clearCode, prevCode, runningCode, maxCode, runningBits, stackPos;
    uint8_t minCodeSize, shiftState, lastChar;
};

// A palette of GIF triples, always 256 entries so that any index has a colour.
hsGColorTable* make_palette(const uint8_t* rgb, int32_t count) {
    uint32_t colours[256] = {0};
    for (int32_t i = 0; i < count && i < 256; i++)
        colours[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return NqColorTable::Create(256, colours);
}

uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

} // namespace

// The parser of one pass over the data: the scan at load, or the decode of one frame.
class NqGIFReader : public NqStackCleanup {
  public:
    enum : uint8_t { kRead = 0, kDone = 20, kBad = 21, kNoMemory = 22 };

    explicit NqGIFReader(NqSeekableSource* source) : fSource(source), fProgress("Decoding GIF") {}
    ~NqGIFReader() override {
        reset();
        if (fSource) fSource->Release();
    }
    void reset() {
        if (fRowMID) NqMidDelete(fRowMID);
        if (fLZWStateMID) NqMidDelete(fLZWStateMID);
        fRowMID = fLZWStateMID = nullptr;
        fFrameIndex = 0;
        fStreamPos = 0;
        fStep = 1;
        fNext = kBad;
        fNeeded = 0;
        fGlobalPaletteSize = fSubBlock = fRowsLeft = fRowWidth = fX = fRow = 0;
        fImageWidth = fImageHeight = fLocalSize = 0;
        fPass = fInterlaced = fDecodeFlag = 0;
        fSeenFrame = false;
    }
    int32_t run(NqGIFDecoder* image, NqGIFFrame* frame);

    NqSeekableSource* fSource;
    NqDecodeProgress fProgress;
    NqMID* fRowMID = nullptr;
    NqMID* fLZWStateMID = nullptr;
    int32_t fFrameIndex = 0;
    int32_t fStreamPos = 0;
    uint8_t fStep = 1, fNext = kBad;
    int32_t fNeeded = 0;
    uint16_t fGlobalPaletteSize = 0, fSubBlock = 0, fRowsLeft = 0, fRowWidth = 0, fX = 0, fRow = 0;
    uint16_t fImageWidth = 0, fImageHeight = 0, fLocalSize = 0;
    uint8_t fPass = 0, fInterlaced = 0, fDecodeFlag = 0;
    bool fSeenFrame = false;

  private:
    void need(int32_t n, uint8_t step) {
        fStep = kRead;
        fNext = step;
        fNeeded = n;
    }
    void blockStart() {
        fStreamPos = fSource->tell();
        need(1, 5);
    }
    // One step on the bytes it asked for; above 1 ends the run.
    int32_t step(NqGIFDecoder* image, NqGIFFrame* frame, const uint8_t* b, int32_t n);
    bool startLZW(uint8_t minSize);
    int32_t feed(NqGIFFrame* frame, const uint8_t* b, int32_t n);
    void emitRow(NqBitmap* target, const uint8_t* row);
};

bool NqGIFReader::startLZW(uint8_t minSize) {
    if (!fLZWStateMID) fLZWStateMID = NqMidAlloc(int32_t(sizeof(LZWState)), 3);
    if (!fLZWStateMID) return false;
    LZWState* s = static_cast<LZWState*>(NqMidLock(fLZWStateMID));
    if (!s) return false;
    memset(s->prefix, 0, sizeof s->prefix);
    s->minCodeSize = minSize;
    s->clearCode = uint16_t(1u << minSize);
    s->runningBits = uint16_t(minSize + 1);
    s->maxCode = uint16_t((1u << s->runningBits) - 1);
    s->runningCode = uint16_t(s->clearCode + 2);
    s->prevCode = kNoCode;
    s->reg = 0;
    s->shiftState = 0;
    s->stackPos = 0;
    s->lastChar = 0;
    for (int32_t i = 0; i < s->clearCode && i < kMaxCodes; i++)
        s->suffix[i] = uint8_t(i);
    NqMidUnlock(fLZWStateMID);
    return true;
}

void NqGIFReader::emitRow(NqBitmap* target, const uint8_t* row) {
    NQ_ASSERT_MSG(target->getConfig() == NqBitmap::kIndex8Config,
                  "target->getConfig() == NqBitmap::kIndex8Config");
    NQ_ASSERT_MSG(fImageWidth == target->width() && fImageHeight == target->height(),
                  "fImageWidth == target->width()");
    uint8_t* pixels = static_cast<uint8_t*>(target->getPixels());
    int32_t h = target->height(), rb = target->rowBytes();
    if (!pixels || fRow >= h) return;
    int32_t from = fRow, to = fRow; // rows from..to get the row
    if (fInterlaced && fPass >= 1 && fPass <= 3) {
        static const int8_t kBack[4] = {0, 3, 1, 0}, kAhead[4] = {0, 4, 2, 1};
        from = fRow - kBack[fPass];
        to = fRow + kAhead[fPass];
        if (from < 0) from = 0;
        if (to >= h - 1 - kBack[fPass]) to = h - 1; // no more than the back count left below
        if (to >= h) to = h - 1;
    }
    for (int32_t y = from; y <= to; y++)
        memcpy(pixels + intptr_t(y) * rb, row, size_t(fImageWidth));
    // The next row.
    if (!fInterlaced) {
        fRow++;
        return;
    }
    static const uint8_t kStart[6] = {0, 0, 4, 2, 1, 0}, kStepOf[6] = {0, 8, 8, 4, 2, 0};
    fRow = uint16_t(fRow + kStepOf[fPass]);
    while (fRow >= h && fPass < 5) {
        fPass++;
        fRow = kStart[fPass];
        if (fPass == 5) break;
    }
}

// The LZW decoder over one data sub-block: 0 to go on (or when the frame is complete), -1 for
// corrupt data.
int32_t NqGIFReader::feed(NqGIFFrame* frame, const uint8_t* b, int32_t n) {
    if (fRowsLeft == 0) return 0;
    LZWState* s = static_cast<LZWState*>(NqMidLock(fLZWStateMID));
    uint8_t* row = static_cast<uint8_t*>(NqMidLock(fRowMID));
    int32_t result = 0;
    if (!s || !row) {
        result = -1;
    }
    for (int32_t i = 0; i < n && result == 0 && fRowsLeft > 0; i++) {
        s->reg |= uint32_t(b[i]) << s->shiftState;
        s->shiftState = uint8_t(s->shiftState + 8);
        while (s->shiftState >= s->runningBits && fRowsLeft > 0) {
            NQ_ASSERT_MSG((s->shiftState - s->runningBits) ==
                              uint8_t(s->shiftState - s->runningBits),
                          "(ShiftState - RunningBits) == ((U8)(ShiftState - RunningBits))");
            uint32_t code = s->reg & ((1u << s->runningBits) - 1);
            s->reg >>= s->runningBits;
            s->shiftState = uint8_t(s->shiftState - s->runningBits);
            if (code == s->clearCode) {
                s->runningBits = uint16_t(s->minCodeSize + 1);
                s->maxCode = uint16_t((1u << s->runningBits) - 1);
                s->runningCode = uint16_t(s->clearCode + 2);
                s->prevCode = kNoCode;
                continue;
            }
            if (code == uint32_t(s->clearCode + 1)) {
                fRowsLeft = 0; // the end code: the rest of the frame stays as it is
                break;
            }
            int32_t sp = 0;
            uint8_t first;
            if (s->prevCode == kNoCode) {
                if (code > s->clearCode) {
                    result = -1;
                    break;
                }
                first = uint8_t(code);
                s->stack[sp++] = first;
            } else {
                if (code > s->runningCode || code >= uint32_t(kMaxCodes)) {
                    result = -1;
                    break;
                }
                uint32_t cur = code;
                if (code == s->runningCode) {
                    s->stack[sp++] = s->lastChar;
                    cur = s->prevCode;
                }
                while (cur >= uint32_t(s->clearCode + 2)) {
                    if (sp >= kStackSize - 1 || cur >= uint32_t(kMaxCodes) ||
                        s->prefix[cur] == cur) {
                        result = -1; // a chain that does not end
                        break;
                    }
                    s->stack[sp++] = s->suffix[cur];
                    cur = s->prefix[cur];
                }
                if (result != 0) break;
                if (cur >= s->clearCode) {
                    result = -1;
                    break;
                }
                first = uint8_t(cur);
                s->stack[sp++] = first;
                if (s->runningCode <= kMaxCodes - 1) {
                    s->prefix[s->runningCode] = s->prevCode;
                    s->suffix[s->runningCode] = first;
                    s->runningCode++;
                    if (s->runningCode > s->maxCode && s->runningBits < 12) {
                        s->runningBits++;
                        s->maxCode = uint16_t((1u << s->runningBits) - 1);
                    }
                }
            }
            s->lastChar = first;
            s->prevCode = uint16_t(code);
            // The expansion, first pixel first.
            while (sp > 0 && fRowsLeft > 0) {
                row[fX++] = s->stack[--sp];
                if (fX == fRowWidth) {
                    emitRow(&frame->fBitmap, row);
                    fX = 0;
                    fRowsLeft--;
                }
            }
        }
    }
    if (row) NqMidUnlock(fRowMID);
    if (s) NqMidUnlock(fLZWStateMID);
    return result;
}

int32_t NqGIFReader::step(NqGIFDecoder* image, NqGIFFrame* frame, const uint8_t* b, int32_t n) {
    switch (fStep) {
    case 1:
        need(6, 2);
        return 0;
    case 2:
        if (n < 6 || memcmp(b, "GIF8", 4) != 0 || (b[4] != '9' && b[4] != '7') || b[5] != 'a')
            return fStep = kBad, 0;
        need(7, 3);
        return 0;
    case 3: {
        image->fScreenWidth = uint16_t(le16(b));
        image->fScreenHeight = uint16_t(le16(b + 2));
        image->fBackground = b[5];
        fGlobalPaletteSize = uint16_t(2u << (b[4] & 7));
        if (b[4] & 0x80)
            need(3 * fGlobalPaletteSize, 4);
        else
            blockStart();
        return 0;
    }
    case 4:
        NQ_ASSERT_MSG(image->fGlobalPalette == nullptr, "image->fGlobalPalette == nil");
        NQ_ASSERT_MSG(fGlobalPaletteSize * 3 <= n, "fGlobalPaletteSize * 3 <= (int)chunk_len");
        if (!image->fGlobalPalette) image->fGlobalPalette = make_palette(b, fGlobalPaletteSize);
        blockStart();
        return 0;
    case 5:
        if (b[0] == 0x2C)
            need(9, 15);
        else if (b[0] == 0x21)
            need(2, 6);
        else if (b[0] == 0x3B)
            fStep = kDone;
        else
            fStep = image->fCount > 0 ? kDone : kBad;
        return 0;
    case 6: {
        uint8_t label = b[0], size = b[1];
        if (size == 0)
            need(1, 5);
        else if (label == 0xF9)
            need(size, 7);
        else if (label == 0xFF)
            need(size, 8);
        else if (label == 0xFE)
            need(size, 12);
        else
            need(size, 13);
        return 0;
    }
    case 7: {
        NqGIFFrame* f = image->frameFor(fFrameIndex, fStreamPos);
        if (!f) return fStep = kNoMemory, 0;
        if (n >= 4) {
            f->disposal = uint8_t((b[0] >> 2) & 7);
            if (b[0] & 1) f->fBitmap.setTransparentIndex(b[3]);
            uint32_t ms = (b[1] + (b[2] & 0x7F) * 256u) * 10u;
            f->delay = uint16_t(ms < 100 ? 100 : ms);
        }
        need(1, 14);
        return 0;
    }
    case 8:
        if (n == 11 && (!memcmp(b, "NETSCAPE2.0", 11) || !memcmp(b, "ANIMEXTS1.0", 11)))
            need(1, 9);
        else
            need(1, 14);
        return 0;
    case 9:
        if (b[0] == 0)
            need(1, 5);
        else
            need(b[0], 10);
        return 0;
    case 10: {
        int32_t id = b[0] & 7;
        if (id == 1 && n >= 3) {
            int32_t loops = int32_t(b[1] + b[2] * 256);
            image->fLoopCount = loops == 0 ? -1 : loops;
        } else if (id != 2 && !(id == 1)) {
            return fStep = kBad, 0;
        }
        need(1, 9);
        return 0;
    }
    case 11:
        if (b[0] == 0)
            need(1, 5);
        else
            need(b[0], 12);
        return 0;
    case 12:
        need(1, 11);
        return 0;
    case 13:
        need(1, 14);
        return 0;
    case 14:
        if (b[0] != 0)
            need(b[0], 13);
        else
            need(1, 5);
        return 0;
    case 15: {
        NqGIFFrame* f = image->frameFor(fFrameIndex, fStreamPos);
        if (!f) return fStep = kNoMemory, 0;
        uint32_t left = le16(b), top = le16(b + 2), w = le16(b + 4), h = le16(b + 6);
        uint8_t flags = b[8];
        // A frame of no pixels, larger than the suite draws or reaching past 65535 is refused.
        if (w == 0 || h == 0 || w > uint32_t(NqImage::kMaxSide) ||
            h > uint32_t(NqImage::kMaxSide) || left + w > 65535 || top + h > 65535)
            return fStep = kBad, 0;
        fImageWidth = uint16_t(w), fImageHeight = uint16_t(h);
        if (fDecodeFlag) {
            NQ_ASSERT_MSG(fImageWidth == frame->fBitmap.width(),
                          "fImageWidth == frame->fBitmap.width()");
            NQ_ASSERT_MSG(fImageHeight == frame->fBitmap.height(),
                          "fImageHeight == frame->fBitmap.height()");
            if (fImageWidth != frame->fBitmap.width() || fImageHeight != frame->fBitmap.height())
                return fStep = kBad, 0;
            if (fRowMID) NqMidDelete(fRowMID);
            fRowMID = NqMidAlloc(fImageWidth, 3);
            if (!fRowMID) return fStep = kNoMemory, 0;
            fRowsLeft = fImageHeight;
            fRowWidth = fImageWidth;
            fX = fRow = 0;
            fInterlaced = (flags & 0x40) ? 1 : 0;
            fPass = fInterlaced ? 1 : 0;
        } else {
            f->left = uint16_t(left), f->top = uint16_t(top);
            hsGColorTable* table = f->fBitmap.getColorTable();
            if (table) NqColorTable::AddRef(table);
            uint8_t ti = f->fBitmap.transparentIndex();
            bool transparent = (f->fBitmap.flags() & NqBitmap::kTransparent_Flag) != 0;
            f->fBitmap.setConfig(NqBitmap::kIndex8Config, int32_t(w), int32_t(h), 0);
            if (table) {
                f->fBitmap.setColorTable(table);
                NqColorTable::Release(table);
            }
            if (transparent) f->fBitmap.setTransparentIndex(ti);
            if (w > image->fScreenWidth || h > image->fScreenHeight) {
                // A frame larger than the screen: the screen takes its size, the frame (0, 0).
                if (w > image->fScreenWidth) image->fScreenWidth = uint16_t(w);
                if (h > image->fScreenHeight) image->fScreenHeight = uint16_t(h);
                f->left = f->top = 0;
            }
        }
        if (flags & 0x80) {
            fLocalSize = uint16_t(2u << (flags & 7));
            need(3 * fLocalSize, 16);
            return 0;
        }
        if (!f->fBitmap.getColorTable()) {
            if (!image->fGlobalPalette) return fStep = kBad, 0;
            f->fBitmap.setColorTable(image->fGlobalPalette);
        }
        need(1, 17);
        return 0;
    }
    case 16: {
        NqGIFFrame* f = image->frameFor(fFrameIndex, fStreamPos);
        if (!f) return fStep = kNoMemory, 0;
        if (!f->fBitmap.getColorTable()) {
            hsGColorTable* table = make_palette(b, fLocalSize);
            if (!table) return fStep = kNoMemory, 0;
            f->fBitmap.setColorTable(table);
            NqColorTable::Release(table);
        }
        need(1, 17);
        return 0;
    }
    case 17:
        if (b[0] >= 13) return fStep = kBad, 0;
        if (fDecodeFlag) {
            if (!startLZW(b[0])) {
                image->framePurge(fFrameIndex, int32_t(sizeof(LZWState)));
                if (!startLZW(b[0])) return fStep = kNoMemory, 0;
            }
        }
        need(1, 18);
        return 0;
    case 18:
        if (b[0] != 0) {
            need(b[0], 19);
            return 0;
        }
        if (fDecodeFlag) {
            fStep = kDone; // the frame is complete
            return 0;
        }
        need(1, 5);
        fStreamPos = fSource->tell();
        fFrameIndex++;
        return 0;
    case 19:
        if (fDecodeFlag) {
            NqBitmap* bm = &frame->fBitmap;
            if (!bm->lockPixels()) return fStep = kNoMemory, 0;
            int32_t r = feed(frame, b, n);
            bm->unlockPixels();
            if (r < 0) return fStep = kBad, 0;
        }
        need(1, 18);
        return 0;
    default:
        return fStep = kBad, 0;
    }
}

int32_t NqGIFReader::run(NqGIFDecoder* image, NqGIFFrame* frame) {
    NQ_ASSERT_MSG(fSource != nullptr, "fSource != nil");
    if (!fSource) return NqImage::kResultFailed;
    if (fStep != kRead) step(image, frame, nullptr, 0);
    uint8_t small[256];
    while (fStep != kDone && fStep != kBad && fStep != kNoMemory) {
        if (fStep == kRead) {
            uint16_t rowBefore = fRow;
            uint8_t* buffer = small;
            bool temp = fNeeded > int32_t(sizeof small);
            if (temp) {
                buffer = static_cast<uint8_t*>(NqTempAlloc(fNeeded, 3));
                if (!buffer) return NqImage::kResultFailed;
            }
            int32_t got = fNeeded > 0 ? fSource->read(buffer, fNeeded) : 0;
            if (got != fNeeded) {
                if (temp) NqTempFree(buffer);
                // Data that ends where a block would begin, after a frame: no trailer.
                if (got == 0 && fNext == 5 && !fDecodeFlag && image->fCount > 0 &&
                    fFrameIndex >= image->fCount)
                    return NqImage::kResultDone;
                return NqImage::kResultNoData;
            }
            fStep = fNext;
            step(image, frame, buffer, got);
            if (temp) NqTempFree(buffer);
            if (fRow != rowBefore && !fProgress.check()) return NqImage::kResultFailed;
        } else {
            step(image, frame, nullptr, 0);
        }
    }
    if (fStep == kDone) return NqImage::kResultDone;
    return fStep == kBad ? NqImage::kResultBadData : NqImage::kResultFailed;
}

// --- The image ---------------------------------------------------------------------------------

NqImage* NqGIFDecoder::Create() {
    return new NqGIFDecoder;
}

NqGIFDecoder::~NqGIFDecoder() {
    for (int32_t i = 0; i < fCount; i++)
        delete fFrames[i];
    if (fFrames) NqFree(fFrames);
    if (fGlobalPalette) NqColorTable::Release(fGlobalPalette);
}

NqGIFFrame* NqGIFDecoder::frameFor(int32_t index, int32_t seekPos) {
    if (index < fCount) return fFrames[index];
    if (index != fCount) return nullptr;
    if (fCount == fCapacity) {
        int32_t cap = fCapacity ? fCapacity * 2 : 4;
        void* grown = NqRealloc(fFrames, int32_t(sizeof(NqGIFFrame*)) * cap);
        if (!grown) return nullptr;
        fFrames = static_cast<NqGIFFrame**>(grown);
        fCapacity = cap;
    }
    NqGIFFrame* f = new NqGIFFrame;
    f->fFrameSeekPos = seekPos;
    fFrames[fCount++] = f;
    return f;
}

int32_t NqGIFDecoder::load(NqMID*) {
    NqSeekableSource* source = openSource();
    if (!source) return kResultFailed;
    NqGIFReader reader(source);
    source->seek(0, 0);
    int32_t r = reader.run(this, nullptr);
    if (r >= kResultNoData) return r;
    if (fCount == 0 || fScreenWidth == 0 || fScreenHeight == 0) return kResultBadData;
    fLoopSum = 0;
    bool someTransparent = false, someDisposal2 = false;
    for (int32_t i = 0; i < fCount; i++) {
        fLoopSum += fFrames[i]->delay;
        if (fFrames[i]->fBitmap.flags() & NqBitmap::kTransparent_Flag) someTransparent = true;
        if (fFrames[i]->disposal == 2) someDisposal2 = true;
    }
    bool transparent =
        someTransparent &&
        (someDisposal2 || (fFrames[0]->fBitmap.flags() & NqBitmap::kTransparent_Flag));
    if (!transparent) setOpaque(true);
    setSize(NqImageSize{int32_t(fScreenWidth) << 16, int32_t(fScreenHeight) << 16});
    uint32_t duration = fCount < 2         ? 0
                        : fLoopCount == -1 ? kForever
                                           : fLoopSum * uint32_t(fLoopCount + 1);
    setDuration(duration);
    setLoopTime(fLoopSum);
    return kResultDone;
}

bool NqGIFDecoder::seekTo(uint32_t ms, uint32_t* nextDelay) {
    if (fCount < 2) {
        if (nextDelay) *nextDelay = 0;
        return false;
    }
    uint32_t duration = kForever;
    getDuration(&duration);
    int32_t target = fCount - 1;
    uint32_t delay = 0;
    if (ms < duration && fLoopSum > 0) {
        while (ms >= fLoopSum)
            ms -= fLoopSum;
        uint32_t sum = 0;
        for (int32_t i = 0; i < fCount; i++) {
            sum += fFrames[i]->delay;
            if (sum > ms) {
                target = i;
                delay = sum - ms;
                break;
            }
        }
    }
    if (nextDelay) *nextDelay = delay;
    if (target == fCurrent) return false;
    fCurrent = target;
    notifyFrameChanged(target); // whoever shows the image hears which frame it is now
    return true;
}

int32_t NqGIFDecoder::getMemoryUsage() {
    int32_t total = 0;
    for (int32_t i = 0; i < fCount; i++) {
        total += 36;
        if (fFrames[i]->fBitmap.pixelHandle())
            total += fFrames[i]->fBitmap.height() * fFrames[i]->fBitmap.rowBytes();
    }
    return total;
}

int32_t NqGIFDecoder::purge(int32_t) {
    int32_t freed = 0;
    for (int32_t i = fCount - 1; i >= 0; i--) {
        NqBitmap& b = fFrames[i]->fBitmap;
        if (b.pixelHandle() && NqMidGetLocks(b.pixelHandle()) == 0) {
            freed += b.height() * b.rowBytes();
            b.freePixels();
            fFrames[i]->usage = 0;
        }
    }
    return freed;
}

void NqGIFDecoder::framePurge(int32_t keep, int32_t bytes) {
    int32_t freed = 0;
    for (int32_t bit = 7; bit >= 0; bit--) {
        for (int32_t i = fCount - 1; i >= 0; i--) {
            NqGIFFrame* f = fFrames[i];
            if (i == keep || (f->usage & (1 << bit)) || !f->fBitmap.pixelHandle() ||
                NqMidGetLocks(f->fBitmap.pixelHandle()) != 0)
                continue;
            freed += f->fBitmap.height() * f->fBitmap.rowBytes();
            f->fBitmap.freePixels();
            f->usage = 0;
            if (freed >= bytes) return;
        }
    }
}

void NqGIFDecoder::shiftUsage() {
    for (int32_t i = 0; i < fCount; i++)
        fFrames[i]->usage = uint8_t(fFrames[i]->usage >> 1);
}

int32_t NqGIFDecoder::drawFrame(int32_t i, NqCanvas* canvas, const NqRect* covers, int32_t count,
                                bool tile, const NqRect& bounds, bool mode, const NqPaint& paint) {
    if (i < 0 || i >= fCount) return kResultBadData;
    NqAutoCanvasRestore keep(canvas);
    NqGIFFrame* f = fFrames[i];
    NqBitmap& b = f->fBitmap;
    if (i != fCurrent) {
        if (f->disposal == 2 || f->disposal == 3) return kResultDone;
        if (covers && count > 0) {
            // Clipped to its rectangle less each covering one (the frame's rectangle clockwise,
            // the covering one counter-clockwise: winding 0 where both are), one clip per
            // covering rectangle so that overlapping ones stay out too.
            NqRect own;
            own.set(f->left << 16, f->top << 16, (f->left + b.width()) << 16,
                    (f->top + b.height()) << 16);
            for (int32_t k = 0; k < count; k++) {
                const NqRect& c = covers[k];
                if (c.isEmpty()) continue;
                // Wholly covered (as every frame of a full-screen animation is by the next):
                // the clip would be empty, so nothing of it is decoded or drawn.
                if (c.left <= own.left && c.top <= own.top && c.right >= own.right &&
                    c.bottom >= own.bottom)
                    return kResultDone;
                NqPath path;
                path.addRect(nq_image_rect(own), false);
                path.addRect(nq_image_rect(c), true);
                if (!canvas->clipPath(path)) return kResultDone;
            }
        }
    }
    f->usage |= 0x80;
    if (!b.pixelHandle()) {
        if (!b.allocPixels(3)) {
            framePurge(i, b.height() * b.rowBytes());
            if (!b.allocPixels(3)) return kResultFailed;
        }
        // The decode's state and row and the draw must still fit beside the new pixels;
        // older frames make way first, as for the pixels.
        int32_t need = int32_t(sizeof(LZWState)) + b.width() + kNqImageDrawReserve;
        if (!nq_image_headroom(need)) {
            framePurge(i, need);
            if (!nq_image_headroom(need)) {
                b.freePixels();
                return kResultFailed;
            }
        }
        // Pixels the data never reaches are the transparent colour (else index 0).
        if (uint8_t* p = static_cast<uint8_t*>(b.lockPixels())) {
            uint8_t fill = (b.flags() & NqBitmap::kTransparent_Flag) ? b.transparentIndex() : 0;
            memset(p, fill, size_t(b.rowBytes()) * size_t(b.height()));
            b.unlockPixels();
        }
        NqSeekableSource* source = openSource();
        if (!source) {
            b.freePixels();
            return kResultFailed;
        }
        int32_t r;
        {
            NqGIFReader reader(source);
            reader.reset();
            reader.fDecodeFlag = 1;
            reader.fFrameIndex = i;
            if (source->seek(f->fFrameSeekPos, 0) != f->fFrameSeekPos) {
                r = kResultNoData;
            } else {
                reader.fStep = NqGIFReader::kRead;
                reader.fNext = 5;
                reader.fNeeded = 1;
                r = reader.run(this, f);
            }
        }
        if (r >= kResultNoData) {
            b.freePixels();
            return r;
        }
    }
    if (tile) {
        canvas->drawBitmapTiled(bounds, b, !mode, paint);
    } else {
        canvas->drawBitmap(b, int32_t(f->left) << 16, int32_t(f->top) << 16, &paint,
                           NqCanvas::kLeftAnchor | NqCanvas::kTopAnchor);
    }
    return kResultDone;
}

int32_t NqGIFDecoder::drawImage(NqCanvas* canvas, const NqPaint& paint, bool) {
    if (paint.getAlpha() == 0) return kResultDone;
    if (fCount == 0) return kResultBadData;
    // The clip paths and the drawing allocate without a way to fail.
    if (!nq_image_headroom(kNqImageDrawReserve)) return kResultFailed;
    int32_t c = fCurrent < fCount ? fCurrent : fCount - 1;
    // covers[k] is the rectangle frame c - k hides of the frames under it.
    NqRect* covers =
        c > 0 ? static_cast<NqRect*>(NqTempAlloc(int32_t(sizeof(NqRect)) * c, 3)) : nullptr;
    if (c > 0 && !covers) return kResultFailed;
    for (int32_t k = 0; k < c; k++) {
        const NqGIFFrame* f = fFrames[c - k];
        // The shown frame's own disposal comes after it is shown: it hides what lies under
        // it only where it is opaque.
        bool opaque = !(f->fBitmap.flags() & NqBitmap::kTransparent_Flag);
        bool covering = k == 0 ? opaque : f->disposal == 2 || (f->disposal != 3 && opaque);
        if (covering)
            covers[k].set(f->left << 16, f->top << 16, (f->left + f->fBitmap.width()) << 16,
                          (f->top + f->fBitmap.height()) << 16);
        else
            covers[k].set(0, 0, 0, 0);
    }
    shiftUsage();
    NqRect none{0, 0, 0, 0};
    int32_t r = kResultDone;
    for (int32_t j = 0; j <= c; j++) {
        // Frame j lies under frames j + 1 .. c: their rectangles are covers[0 .. c - j - 1].
        r = drawFrame(j, canvas, covers, c - j, false, none, false, paint);
        if (r >= kResultNoData) break;
    }
    if (covers) NqTempFree(covers);
    return r;
}

int32_t NqGIFDecoder::drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode,
                                const NqPaint& paint, bool preview) {
    if (paint.getAlpha() == 0) return kResultDone;
    if (fCount == 1) {
        if (!nq_image_headroom(kNqImageDrawReserve)) return kResultFailed;
        shiftUsage();
        return drawFrame(0, canvas, nullptr, 0, true, bounds, mode, paint);
    }
    return NqImage::drawTiled(canvas, bounds, mode, paint, preview);
}
