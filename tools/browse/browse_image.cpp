// browse image: decodes a picture through a file content of the suite at a scale and writes the
// decoded bitmap as a PAM file (RGB_ALPHA, 8 bits per sample, colours un-premultiplied, 16-bit
// pixels widened by bit replication), printing the size, the decoder's result, whether the image
// is opaque and the bitmap's configuration.
#include "tools/browse/browse_verbs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "browser/framework/image/NqBMPImage.h"
#include "browser/framework/image/NqGIFDecoder.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/image/NqJPEGDecoder.h"
#include "browser/framework/image/NqPNGDecoder.h"
#include "browser/framework/image/NqWBMPDecoder.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {

const char kPath[] = "/sys/picture"; // the file's name inside the suite

bool copy_in(const char* file) {
    FILE* f = fopen(file, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    bool ok = !ferror(f);
    fclose(f);
    if (!ok) return false;
    NqFsDelete(kPath);
    int32_t fd = NqFsOpen(kPath, 770);
    if (fd < 0) return false;
    ok = bytes.empty() ||
         NqFsWrite(fd, bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
    NqFsClose(fd);
    return ok;
}

const char* config_name(uint8_t c) {
    static const char* const kNames[] = {"none", "rgb32", "argb32", "rgb24", "rgb16", "index8"};
    return c < 6 ? kNames[c] : "unknown";
}

// A premultiplied channel back to its colour: the nearest value that premultiplies to it.
uint8_t unpremultiply(uint32_t c, uint32_t a) {
    if (a == 0) return 0;
    uint32_t v = (c * 255 + a / 2) / a;
    return uint8_t(v > 255 ? 255 : v);
}

// One bitmap pixel as R, G, B, A.
void rgba_of(const NqBitmap& b, const uint8_t* row, int32_t x, const uint32_t* palette,
             uint8_t out[4]) {
    switch (b.getConfig()) {
    case NqBitmap::kRGB32Config:
    case NqBitmap::kARGB32Config: {
        const uint8_t* p = row + x * 4;
        uint32_t a = b.getConfig() == NqBitmap::kRGB32Config ? 255 : p[3];
        for (int i = 0; i < 3; i++)
            out[i] = a == 255 ? p[i] : unpremultiply(p[i], a);
        out[3] = uint8_t(a);
        break;
    }
    case NqBitmap::kRGB24Config:
        out[0] = row[x * 3 + 2], out[1] = row[x * 3 + 1], out[2] = row[x * 3], out[3] = 255;
        break;
    case NqBitmap::kRGB16Config: {
        uint16_t p;
        memcpy(&p, row + x * 2, 2);
        uint32_t r = p >> 11, g = (p >> 5) & 63, bl = p & 31;
        out[0] = uint8_t(r << 3 | r >> 2), out[1] = uint8_t(g << 2 | g >> 4);
        out[2] = uint8_t(bl << 3 | bl >> 2), out[3] = 255;
        break;
    }
    default: {
        uint32_t c = palette[row[x]]; // bytes R, G, B, A
        out[0] = uint8_t(c), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c >> 16), out[3] = 255;
        break;
    }
    }
}

bool write_pam(const char* path, const NqBitmap& b, const uint8_t* pixels) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
            b.width(), b.height());
    uint32_t palette[256] = {0};
    if (b.getColorTable()) b.getColorTable()->CopyColors(palette);
    std::vector<uint8_t> line(size_t(b.width()) * 4);
    bool ok = true;
    for (int32_t y = 0; y < b.height() && ok; y++) {
        const uint8_t* row = pixels + intptr_t(y) * b.rowBytes();
        for (int32_t x = 0; x < b.width(); x++)
            rgba_of(b, row, x, palette, &line[size_t(x) * 4]);
        ok = fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    return fclose(f) == 0 && ok;
}

// A GIF: its timing, then frame N composed on a transparent screen.
int browse_gif(int32_t frameNumber, const char* out) {
    NqFileContent* content = new NqFileContent(kPath);
    NqGIFDecoder* image = static_cast<NqGIFDecoder*>(NqGIFDecoder::Create());
    int32_t result = image->attachContent(content);
    NqImageSize size{0, 0};
    image->getSize(&size);
    int32_t w = size.width >> 16, h = size.height >> 16;
    NqBitmap screen;
    if (result == NqImage::kResultDone) {
        printf("frames %d\n", image->frameCount());
        uint32_t at = 0;
        for (int32_t i = 0; i < image->frameCount(); i++) {
            printf("delay %u\n", unsigned(image->frameAt(i)->delay));
            if (i < frameNumber) at += image->frameAt(i)->delay;
        }
        uint32_t duration = 0;
        image->getDuration(&duration);
        printf("duration %u\n", unsigned(duration));
        if (frameNumber < 0 || frameNumber >= image->frameCount()) {
            result = NqImage::kResultBadData;
        } else {
            uint32_t next = 0;
            image->seekTo(at, &next);
            screen.setConfig(NqBitmap::kARGB32Config, w, h, 0);
            if (!screen.allocPixels(3)) {
                result = NqImage::kResultFailed;
            } else {
                if (void* p = screen.lockPixels()) {
                    memset(p, 0, size_t(screen.rowBytes()) * size_t(h));
                    screen.unlockPixels();
                }
                NqCanvas* canvas = new NqCanvas(&screen);
                NqPaint paint;
                result = image->drawImage(canvas, paint, false);
                delete canvas;
            }
        }
    }
    printf("size %d %d\n", w, h);
    printf("result %d\n", result);
    printf("opaque %d\n", image->isOpaque() ? 1 : 0);
    printf("config %s\n", config_name(screen.getConfig()));
    int rc = result == NqImage::kResultDone ? 0 : 1;
    const uint8_t* pixels = static_cast<const uint8_t*>(screen.lockPixels());
    if (rc == 0 && (!pixels || !write_pam(out, screen, pixels))) {
        fprintf(stderr, "browse image: cannot write %s\n", out);
        rc = 2;
    }
    screen.unlockPixels();
    screen.freePixels();
    image->Release();
    content->Release();
    NqFsDelete(kPath);
    return rc;
}

} // namespace

const char kBrowseImageUsage[] =
    "image   decodes FILE (PNG, JPEG, BMP, the LZRW1 container, else WBMP) through a file\n"
    "        content at 1/1, 1/2, 1/4 or 1/8 of its size (--scale; BMP, WBMP and LZRW1 decode\n"
    "        at full size)\n"
    "        and writes the bitmap to OUT as a PAM file (RGB_ALPHA, 8 bits, colours not\n"
    "        premultiplied); prints size W H, result R (0 done, 1 partial, 2 no data, 3 bad\n"
    "        data, 4 failed), opaque 0|1 and config NAME. Exit status 1 for a result other\n"
    "        than 0 (data that stops early still writes the rows decoded before it), 2 for\n"
    "        usage or file errors. Pictures have one frame (--frame 0).\n";

int browse_image(int argc, char** argv) {
    int32_t scale = 1, frameNumber = 0;
    const char *file = nullptr, *out = nullptr;
    bool sniff = false;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--sniff")) {
            sniff = true;
        } else if (!strcmp(argv[i], "--scale") && i + 1 < argc) {
            scale = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--frame") && i + 1 < argc) {
            frameNumber = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else if (!file && argv[i][0] != '-') {
            file = argv[i];
        } else {
            fprintf(stderr, "browse image: unexpected %s\n", argv[i]);
            return 2;
        }
    }
    if (!file || !out || (scale != 1 && scale != 2 && scale != 4 && scale != 8)) {
        fputs("usage: browse image [--sniff] [--scale 1|2|4|8] [--frame N] FILE --out OUT.pam\n",
              stderr);
        return 2;
    }
    if (!copy_in(file)) {
        fprintf(stderr, "browse image: cannot read %s\n", file);
        return 2;
    }
    // The decoder by the file's first bytes: PNG's signature, JPEG's start of image, "BM", the
    // LZRW1 container's magic, else a WBMP (which has no magic).
    uint8_t head[8] = {0};
    if (FILE* f = fopen(file, "rb")) {
        size_t got = fread(head, 1, sizeof head, f);
        (void)got;
        fclose(f);
    }
    static const uint8_t kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    NqImage* made = nullptr;
    if (sniff) {
        // The type from the first bytes only, and its decoder from the registry.
        NqImageService_Start();
        int32_t got = 0;
        if (FILE* f = fopen(file, "rb")) {
            got = int32_t(fread(head, 1, sizeof head, f));
            fclose(f);
        }
        int32_t status = 2;
        const char* type = NqService::DetectContentType(head, got, &status);
        NqImageFactory factory = status == 0 ? FindImageDecoder(type) : nullptr;
        if (!factory) {
            fprintf(stderr, "browse image: %s: %s\n", file,
                    status == 1 ? "too few bytes to tell the picture format"
                                : "not a picture format the image service knows");
            NqImageService_Stop();
            NqFsDelete(kPath);
            return 1;
        }
        printf("type %s\n", type);
        if (!strcmp(type, "image/gif")) {
            NqImageService_Stop();
            return browse_gif(frameNumber, out);
        }
        made = factory();
        NqImageService_Stop();
        if (!made) {
            fprintf(stderr, "browse image: no memory for the %s decoder\n", type);
            NqFsDelete(kPath);
            return 2;
        }
    } else if (!memcmp(head, "GIF8", 4)) {
        return browse_gif(frameNumber, out);
    }
    NqFileContent* content = new NqFileContent(kPath);
    NqFrameImage* image = static_cast<NqFrameImage*>(
        made                                 ? made
        : !memcmp(head, kPNG, 8)             ? NqPNGDecoder::Create()
        : head[0] == 0xFF && head[1] == 0xD8 ? NqJPEGDecoder::Create()
        : head[0] == 'B' && head[1] == 'M'   ? NqBMPImage::Create()
        : !memcmp(head, "LZRW1lit", 8)       ? NqLZRW1Image::Create()
                                             : NqWBMPDecoder::Create());
    int32_t result = image->attachContent(content);
    NqImageSize size{0, 0};
    image->getSize(&size);
    NqFrame frame;
    if (result == NqImage::kResultDone && frameNumber != 0) result = NqImage::kResultBadData;
    if (result == NqImage::kResultDone) {
        NqRect src;
        src.set(0, 0, size.width, size.height);
        NqRefCnt* state = nullptr;
        uint16_t rows = 0;
        result = image->decodeFrame(scale, src, &frame, &src, &state, &rows);
        // A decode that gave way goes on from where it stopped.
        while (result == NqImage::kResultPartial && state)
            result = image->decodeFrame(scale, src, &frame, &src, &state, &rows);
    }
    printf("size %d %d\n", size.width >> 16, size.height >> 16);
    printf("result %d\n", result);
    printf("opaque %d\n", image->isOpaque() ? 1 : 0);
    printf("config %s\n", config_name(frame.fBitmap.getConfig()));
    int rc = result == NqImage::kResultDone ? 0 : 1;
    // Data that stops early still gives the rows decoded before it (the rest blank).
    const uint8_t* pixels = static_cast<const uint8_t*>(frame.fBitmap.lockPixels());
    bool write = rc == 0 || (result == NqImage::kResultBadData && pixels);
    if (write && (!pixels || !write_pam(out, frame.fBitmap, pixels))) {
        fprintf(stderr, "browse image: cannot write %s\n", out);
        rc = 2;
    }
    frame.fBitmap.unlockPixels();
    frame.fBitmap.freePixels();
    image->Release();
    content->Release();
    NqFsDelete(kPath);
    return rc;
}
