// JPEG decoding over libjpeg. libjpeg's errors leave through its error exit, which throws the
// suite exception ("S32", 5000); the decoding context (libjpeg's structure, the source manager
// and its input buffer, the content source) is a reference-counted object kept in the frame
// image's state slot between the steps of a decode.
#include "browser/framework/image/NqJPEGDecoder.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "browser/framework/common/nq_ostream.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/image/NqDecodeProgress.h"
#include "browser/framework/image/NqJPEGMemory.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

constexpr int32_t kInputBytes = 4096;
const JOCTET kFakeEOI[2] = {0xFF, JPEG_EOI};

struct IRect {
    int32_t fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
    bool valid() const { return fLeft <= fRight && fTop <= fBottom; }
    bool empty() const { return fLeft >= fRight || fTop >= fBottom; }
};

class JPEGContext;

struct SourceManager {
    jpeg_source_mgr pub;
    JPEGContext* context;
};

class JPEGContext : public NqRefCnt {
  public:
    ~JPEGContext() override {
        if (!fSource) return;
        fSource->Release();
        if (fBuffer) NqTempFree(fBuffer);
        if (fCreated) jpeg_destroy_decompress(&fCInfo);
    }
    bool setUp(NqSeekableSource* source);
    void emptyBuffer() {
        fSrc.pub.next_input_byte = fBuffer;
        fSrc.pub.bytes_in_buffer = 0;
    }
    // Header read with the decoder's settings at the scale.
    void readHeader() {
        jpeg_read_header(&fCInfo, TRUE);
        fCInfo.out_color_space = JCS_RGB;
        fCInfo.dct_method = JDCT_IFAST;
        fCInfo.do_fancy_upsampling = FALSE;
        fCInfo.do_block_smoothing = FALSE;
        fCInfo.quantize_colors = FALSE;
        fCInfo.dither_mode = JDITHER_NONE;
        fCInfo.two_pass_quantize = FALSE;
        fCInfo.scale_num = 1;
        fCInfo.scale_denom = 1;
    }

    jpeg_decompress_struct fCInfo;
    jpeg_error_mgr fErr;
    SourceManager fSrc;
    JOCTET* fBuffer = nullptr;
    NqSeekableSource* fSource = nullptr;
    IRect fIRect;
    int32_t fThumbOffset = 0, fThumbLength = 0;
    bool fCreated = false;
};

[[noreturn]] void error_exit(j_common_ptr) {
    NqThrow(kNqExceptionType, kNqJpegError);
}

void output_message(j_common_ptr) {}

// The library's own error manager (jpeg_std_error, its jerror member) writes to the C library's
// stderr, which the handset's image does not have; this one keeps the message code only.
void format_message(j_common_ptr c, char* buffer) {
    nq_snprintf(buffer, JMSG_LENGTH_MAX, "libjpeg message %d", int(c->err->msg_code));
}

void reset_error_mgr(j_common_ptr c) {
    c->err->num_warnings = 0;
    c->err->msg_code = 0;
}

void emit_message(j_common_ptr c, int level) {
    if (level < 0) c->err->num_warnings++;
}

JPEGContext* context_of(j_decompress_ptr cinfo) {
    return reinterpret_cast<SourceManager*>(cinfo->src)->context;
}

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
    JPEGContext* c = context_of(cinfo);
    int32_t n = c->fSource->read(c->fBuffer, kInputBytes);
    if (n <= 0) {
        // Data cut short ends as a picture: libjpeg sees an end-of-image marker.
        c->fSrc.pub.next_input_byte = kFakeEOI;
        c->fSrc.pub.bytes_in_buffer = 2;
        return TRUE;
    }
    c->fSrc.pub.next_input_byte = c->fBuffer;
    c->fSrc.pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long n) {
    JPEGContext* c = context_of(cinfo);
    if (n <= 0) return;
    if (size_t(n) > c->fSrc.pub.bytes_in_buffer) {
        long ahead = n - long(c->fSrc.pub.bytes_in_buffer);
        if (c->fSource->seek(int32_t(ahead > 0x7FFFFFFF ? 0x7FFFFFFF : ahead), 1) < 0)
            c->fSource->seek(0, 2);
        c->emptyBuffer();
        fill_input_buffer(cinfo);
        return;
    }
    c->fSrc.pub.next_input_byte += n;
    c->fSrc.pub.bytes_in_buffer -= size_t(n);
}

// --- EXIF: a small TIFF reader over the source -------------------------------------------------

class ExifReader {
  public:
    ExifReader(NqSeekableSource* s, int32_t base, int32_t length)
        : fSource(s), fBase(base), fLength(length) {}
    bool seek(int32_t pos) {
        if (pos < 0 || pos > fLength) return false;
        fPos = pos;
        return fSource->seek(fBase + pos, 0) == fBase + pos;
    }
    bool read(uint8_t* b, int32_t n) {
        if (n > fLength - fPos) return false;
        if (fSource->read(b, n) != n) return false;
        fPos += n;
        return true;
    }
    bool u16(uint32_t* v) {
        uint8_t b[2];
        if (!read(b, 2)) return false;
        *v = fBig ? uint32_t(b[0]) << 8 | b[1] : uint32_t(b[1]) << 8 | b[0];
        return true;
    }
    bool u32(uint32_t* v) {
        uint8_t b[4];
        if (!read(b, 4)) return false;
        *v = fBig ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                  : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
        return true;
    }
    // The thumbnail's offset and length (relative to the TIFF header) when both tags are there
    // and every directory up to them lies inside the segment; a directory seen twice ends the
    // walk with nothing.
    bool findThumbnail(uint32_t* offset, uint32_t* length) {
        uint8_t order[2];
        if (!seek(0) || !read(order, 2)) return false;
        if (order[0] == 0x49 && order[1] == 0x49) fBig = false;
        else if (order[0] == 0x4D && order[1] == 0x4D) fBig = true;
        else return false;
        uint32_t magic, ifd;
        if (!u16(&magic) || magic != 42 || !u32(&ifd)) return false;
        bool haveOffset = false, haveLength = false;
        uint32_t seen[16];
        int32_t dirs = 0;
        while (ifd != 0) {
            for (int32_t i = 0; i < dirs; i++)
                if (seen[i] == ifd) return false; // a loop
            if (dirs == 16 || ifd > uint32_t(fLength)) return false;
            seen[dirs++] = ifd;
            uint32_t count;
            if (!seek(int32_t(ifd)) || !u16(&count)) return false;
            for (uint32_t e = 0; e < count; e++) {
                uint8_t entry[12];
                if (!read(entry, 12)) return false;
                uint32_t tag = fBig ? uint32_t(entry[0]) << 8 | entry[1]
                                    : uint32_t(entry[1]) << 8 | entry[0];
                const uint8_t* v = entry + 8;
                uint32_t value = fBig ? uint32_t(v[0]) << 24 | uint32_t(v[1]) << 16 |
                                            uint32_t(v[2]) << 8 | v[3]
                                      : uint32_t(v[3]) << 24 | uint32_t(v[2]) << 16 |
                                            uint32_t(v[1]) << 8 | v[0];
                uint32_t type = fBig ? uint32_t(entry[2]) << 8 | entry[3]
                                     : uint32_t(entry[3]) << 8 | entry[2];
                if (type == 3 && fBig) value >>= 16; // a SHORT sits in the first two bytes
                else if (type == 3) value &= 0xFFFF;
                if (tag == 0x0201) haveOffset = true, *offset = value;
                if (tag == 0x0202) haveLength = true, *length = value;
            }
            if (haveOffset && haveLength) break;
            if (!u32(&ifd)) return false;
        }
        if (!haveOffset || !haveLength || *length < 4) return false;
        return *offset <= uint32_t(fLength) && *length <= uint32_t(fLength) - *offset;
    }

  private:
    NqSeekableSource* fSource;
    int32_t fBase, fLength, fPos = 0;
    bool fBig = false;
};

boolean app1_processor(j_decompress_ptr cinfo) {
    JPEGContext* c = context_of(cinfo);
    NqSeekableSource* s = c->fSource;
    // Back to just after the marker.
    int32_t here = s->tell();
    int32_t P = here - int32_t(c->fSrc.pub.bytes_in_buffer);
    if (c->fSrc.pub.next_input_byte == kFakeEOI || c->fSrc.pub.next_input_byte == kFakeEOI + 1 ||
        c->fSrc.pub.next_input_byte == kFakeEOI + 2)
        P = here; // the data ended at the marker
    uint8_t head[8];
    if (P < 0 || s->seek(P, 0) != P || s->read(head, 8) != 8) {
        s->seek(0, 2);
        c->emptyBuffer();
        return TRUE;
    }
    int32_t L = int32_t(head[0]) << 8 | head[1];
    if (L >= 16 && memcmp(head + 2, "Exif\0\0", 6) == 0) {
        ExifReader exif(s, P + 8, L - 8);
        uint32_t offset = 0, length = 0;
        if (exif.findThumbnail(&offset, &length)) {
            c->fThumbOffset = P + 8 + int32_t(offset);
            c->fThumbLength = int32_t(length);
        }
    }
    if (L < 2 || s->seek(P + L, 0) != P + L) s->seek(0, 2);
    c->emptyBuffer();
    return TRUE;
}

bool JPEGContext::setUp(NqSeekableSource* source) {
    if (!source) return false;
    fSource = source;
    volatile bool ok = false;
    NQ_TRY(frame) {
        fErr = jpeg_error_mgr{};
        fErr.error_exit = error_exit;
        fErr.emit_message = emit_message;
        fErr.output_message = output_message;
        fErr.format_message = format_message;
        fErr.reset_error_mgr = reset_error_mgr;
        fCInfo.err = &fErr;
        jpeg_CreateDecompress(&fCInfo, JPEG_LIB_VERSION, sizeof fCInfo);
        fCreated = true;
        fCInfo.mem->max_memory_to_use = NqJpegMemDecoderLimit();
        fBuffer = static_cast<JOCTET*>(NqTempAlloc(kInputBytes, kNqMemSeverityFatal));
        fSrc.context = this;
        fSrc.pub.init_source = init_source;
        fSrc.pub.fill_input_buffer = fill_input_buffer;
        fSrc.pub.skip_input_data = skip_input_data;
        fSrc.pub.resync_to_restart = jpeg_resync_to_restart;
        fSrc.pub.term_source = term_source;
        emptyBuffer();
        fCInfo.src = &fSrc.pub;
        jpeg_set_marker_processor(&fCInfo, JPEG_APP0 + 1, app1_processor);
        ok = true;
    }
    NQ_CATCH(frame) {
        ok = false;
    }
    NQ_END_TRY
    return ok;
}

JPEGContext* new_context(NqSeekableSource* source) {
    JPEGContext* c = new JPEGContext;
    memset(&c->fCInfo, 0, sizeof c->fCInfo);
    if (!c->setUp(source)) {
        c->Release();
        return nullptr;
    }
    return c;
}

int64_t floor_div(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The new decode of steps 2a to 2e: the context in *out, or the result to answer.
int32_t start_decode(NqSeekableSource* source, const int32_t scaleAsked,
                     const NqRect& visible, NqImageSize size, NqFrame* frame, NqRect* srcRect,
                     JPEGContext** out) {
    JPEGContext* c = new_context(source);
    if (!c) return NqImage::kResultFailed;
    volatile int32_t result = NqImage::kResultDone;
    NQ_TRY(tryFrame) {
        c->readHeader();
        int32_t scale = scaleAsked > 7 ? 8 : scaleAsked;
        int32_t w = size.width >> 16, h = size.height >> 16;
        // At 1/8 an EXIF thumbnail as large as the frame asked for stands in for the picture.
        if (scale == 8 && c->fThumbOffset > 0) {
            int32_t wm = int32_t(c->fCInfo.image_width), hm = int32_t(c->fCInfo.image_height);
            int32_t fw = (wm + 7) / 8, fh = (hm + 7) / 8;
            int32_t thumb = c->fThumbOffset;
            c->fThumbOffset = 0; // the thumbnail's own markers record nothing
            jpeg_abort_decompress(&c->fCInfo);
            c->emptyBuffer();
            if (c->fSource->seek(thumb, 0) == thumb) {
                c->readHeader();
                int32_t tw = int32_t(c->fCInfo.image_width), th = int32_t(c->fCInfo.image_height);
                if (tw >= fw && th >= fh) {
                    scale = wm / 8 > 0 ? tw / (wm / 8) : 1;
                    if (scale < 1) scale = 1;
                    if (scale > 2) scale = scale >= 8 ? 8 : 4;
                } else {
                    thumb = 0;
                }
            } else {
                thumb = 0;
            }
            if (thumb == 0) {
                // Too small: the picture itself after all.
                jpeg_abort_decompress(&c->fCInfo);
                c->emptyBuffer();
                c->fSource->seek(0, 0);
                c->readHeader();
                c->fThumbOffset = 0;
            }
        }
        c->fCInfo.scale_denom = unsigned(scale);
        jpeg_calc_output_dimensions(&c->fCInfo);
        jpeg_start_decompress(&c->fCInfo);
        int64_t ow = c->fCInfo.output_width, oh = c->fCInfo.output_height;
        IRect r;
        bool whole = visible.right <= visible.left || visible.bottom <= visible.top;
        if (whole || w <= 0 || h <= 0) {
            r.fRight = int32_t(ow), r.fBottom = int32_t(oh);
        } else {
            int64_t W = int64_t(w) << 16, H = int64_t(h) << 16;
            r.fLeft = int32_t(floor_div(int64_t(visible.left) * ow, W));
            r.fTop = int32_t(floor_div(int64_t(visible.top) * oh, H));
            r.fRight = int32_t((int64_t(visible.right) * ow + W - 1) / W);
            r.fBottom = int32_t((int64_t(visible.bottom) * oh + H - 1) / H);
            if (r.fLeft < 0) r.fLeft = 0;
            if (r.fTop < 0) r.fTop = 0;
            if (r.fRight > ow) r.fRight = int32_t(ow);
            if (r.fBottom > oh) r.fBottom = int32_t(oh);
        }
        c->fIRect = r;
        NQ_ASSERT_MSG(r.valid(), "context->fIRect.valid()");
        NQ_ASSERT_MSG(!r.empty(), "!context->fIRect.empty()");
        if (!r.valid() || r.empty() || w <= 0 || h <= 0) {
            result = NqImage::kResultBadData;
        } else {
            if (srcRect) {
                srcRect->left = int32_t(int64_t(r.fLeft) * (int64_t(w) << 16) / ow);
                srcRect->top = int32_t(int64_t(r.fTop) * (int64_t(h) << 16) / oh);
                srcRect->right = int32_t(int64_t(r.fRight) * (int64_t(w) << 16) / ow);
                srcRect->bottom = int32_t(int64_t(r.fBottom) * (int64_t(h) << 16) / oh);
            }
            NqBitmap* b = &frame->fBitmap;
            b->setConfig(NqBitmap::kRGB16Config, r.fRight - r.fLeft, r.fBottom - r.fTop, 0);
            if (b->getConfig() == NqBitmap::kNoConfig) result = NqImage::kResultBadData;
            else if (!b->allocPixels(3)) result = NqImage::kResultFailed;
        }
    }
    NQ_CATCH(tryFrame) {
        result = tryFrame.fValue == kNqErrOutOfMemory ? NqImage::kResultFailed
                                                      : NqImage::kResultBadData;
    }
    NQ_END_TRY
    if (result != NqImage::kResultDone) {
        c->Release();
        return result;
    }
    *out = c;
    return NqImage::kResultDone;
}

// The row buffer and the pixel lock of one step.
class StepHeld : public NqStackCleanup {
  public:
    ~StepHeld() override {
        if (fLocked) fLocked->unlockPixels();
        if (fRow) NqTempFree(fRow);
    }
    NqBitmap* fLocked = nullptr;
    JSAMPLE* fRow = nullptr;
};

// Step 3: rows until the visible part is done (0) or the decode gives way (1, *keep set).
int32_t decode_rows(JPEGContext* c, NqFrame* frame, NqDecodeProgress* progress,
                    uint16_t* scanlines, bool* keep) {
    volatile int32_t result = NqImage::kResultBadData;
    NQ_TRY(tryFrame) {
        StepHeld held;
        NqBitmap* b = &frame->fBitmap;
        int32_t ow = int32_t(c->fCInfo.output_width);
        held.fRow = static_cast<JSAMPLE*>(NqTempAlloc(ow * 3, 3));
        uint8_t* pixels = held.fRow ? static_cast<uint8_t*>(b->lockPixels()) : nullptr;
        if (pixels) held.fLocked = b;
        const IRect& r = c->fIRect;
        if (!pixels) {
            result = NqImage::kResultFailed;
        } else {
            int32_t batch = 0;
            for (;;) {
                if (int32_t(c->fCInfo.output_scanline) >= r.fBottom) {
                    *scanlines = 0;
                    result = NqImage::kResultDone;
                    break;
                }
                JSAMPROW rows[1] = {held.fRow};
                int32_t y = int32_t(c->fCInfo.output_scanline);
                if (jpeg_read_scanlines(&c->fCInfo, rows, 1) != 1) {
                    result = NqImage::kResultBadData;
                    break;
                }
                if (y >= r.fTop) {
                    uint16_t* out =
                        reinterpret_cast<uint16_t*>(pixels + intptr_t(y - r.fTop) * b->rowBytes());
                    const JSAMPLE* in = held.fRow + r.fLeft * 3;
                    for (int32_t x = r.fLeft; x < r.fRight; x++, in += 3)
                        *out++ = uint16_t((in[0] >> 3) << 11 | (in[1] >> 2) << 5 | in[2] >> 3);
                }
                if (++batch == 8) {
                    batch = 0;
                    *scanlines = uint16_t(*scanlines + 8);
                    if (int32_t(c->fCInfo.output_scanline) < r.fBottom &&
                        (!progress->check() || !NqFrameImage::ShouldContinue())) {
                        *keep = true;
                        result = NqImage::kResultPartial;
                        break;
                    }
                }
            }
        }
    }
    NQ_CATCH(tryFrame) {
        result = tryFrame.fValue == kNqErrOutOfMemory ? NqImage::kResultFailed : NqImage::kResultBadData;
    }
    NQ_END_TRY
    return result;
}

} // namespace

NqImage* NqJPEGDecoder::Create() {
    return new NqJPEGDecoder;
}

int32_t NqJPEGDecoder::load(NqMID*) {
    JPEGContext* c = new_context(openSource());
    if (!c) return kResultFailed;
    volatile int32_t result = kResultDone;
    NQ_TRY(frame) {
        jpeg_read_header(&c->fCInfo, TRUE);
        int32_t w = int32_t(c->fCInfo.image_width), h = int32_t(c->fCInfo.image_height);
        if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
            result = kResultBadData;
        } else {
            setSize16(w, h);
            setOpaque(true);
        }
    }
    NQ_CATCH(frame) {
        result = kResultBadData;
    }
    NQ_END_TRY
    c->Release();
    return result;
}

int32_t NqJPEGDecoder::decodeFrame(int32_t scale, const NqRect& visible, NqFrame* frame,
                                   NqRect* srcRect, NqRefCnt** slot, uint16_t* rowCounter) {
    NqDecodeProgress progress("Decoding JPEG");
    NQ_ASSERT_MSG(frame != nullptr, "frame != nil");
    if (!frame) return kResultFailed;
    NqRefCnt* dummy = nullptr;
    NqRefCnt** const state = slot ? slot : &dummy;
    uint16_t rowsDone = 0;
    uint16_t* const scanlines = rowCounter ? rowCounter : &rowsDone;
    if (!*state) {
        JPEGContext* c = nullptr;
        int32_t r = start_decode(openSource(), scale, visible, fSize, frame, srcRect, &c);
        if (r != kResultDone) return r;
        *state = c;
        *scanlines = 0;
    }
    JPEGContext* c = static_cast<JPEGContext*>(*state);
    *state = nullptr;
    bool keep = false;
    int32_t result = decode_rows(c, frame, &progress, scanlines, &keep);
    if (keep && state != &dummy) {
        *state = c;
    } else {
        c->Release(); // a caller without a state slot cannot resume
    }
    return result;
}
