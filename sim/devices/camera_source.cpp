// The camera model's scene: a PNG or JPEG file on the host, or colour bars, scaled by area
// averaging to the sensor's output size and turned into YUYV or RGB565 words.
//
// JPEG files are read through the host's libjpeg, opened on its own (RTLD_DEEPBIND) so that
// the images' static libjpeg with its kernel-heap memory manager is never used on a model's
// thread, nor the other way round.
#include "sim/devices/camera_source.h"

#include <dlfcn.h>
#include <png.h>
#include <setjmp.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace sim {

namespace {

struct PngInput {
    const uint8_t* data;
    size_t size, at;
};

void png_read(png_structp png, png_bytep to, png_size_t n) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (n > in->size - in->at) png_error(png, "truncated");
    memcpy(to, in->data + in->at, n);
    in->at += n;
}

bool load_png(const uint8_t* data, size_t size, Picture* out, std::string* why) {
    PngInput in{data, size, 8};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *why = "damaged PNG file";
        return false;
    }
    png_set_read_fn(png, &in, png_read);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    unsigned w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > 8192 || h > 8192 || png_get_rowbytes(png, info) != w * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        *why = "unsupported PNG size or layout";
        return false;
    }
    out->width = w;
    out->height = h;
    out->rgb.assign(size_t(w) * h * 3, 0);
    rows.resize(h);
    for (unsigned y = 0; y < h; y++)
        rows[y] = out->rgb.data() + size_t(y) * w * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// AddressSanitizer refuses RTLD_DEEPBIND; its builds (the fuzz target) link no other libjpeg.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDeepBind = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kDeepBind = 0;
#else
constexpr int kDeepBind = RTLD_DEEPBIND;
#endif
#else
constexpr int kDeepBind = RTLD_DEEPBIND;
#endif

struct JpegLib {
    bool tried = false;
    void* handle = nullptr;
    jpeg_error_mgr* (*std_error)(jpeg_error_mgr*);
    void (*create)(j_decompress_ptr, int, size_t);
    void (*mem_src)(j_decompress_ptr, const unsigned char*, unsigned long);
    int (*read_header)(j_decompress_ptr, boolean);
    boolean (*start)(j_decompress_ptr);
    JDIMENSION (*read_scanlines)(j_decompress_ptr, JSAMPARRAY, JDIMENSION);
    boolean (*finish)(j_decompress_ptr);
    void (*destroy)(j_decompress_ptr);
} g_jpeg;

bool jpeg_lib() {
    JpegLib& j = g_jpeg;
    if (j.tried) return j.handle != nullptr;
    j.tried = true;
    j.handle = dlopen("libjpeg.so.62", RTLD_NOW | RTLD_LOCAL | kDeepBind);
    if (!j.handle) return false;
    auto sym = [&](const char* n) { return dlsym(j.handle, n); };
    j.std_error = reinterpret_cast<decltype(j.std_error)>(sym("jpeg_std_error"));
    j.create = reinterpret_cast<decltype(j.create)>(sym("jpeg_CreateDecompress"));
    j.mem_src = reinterpret_cast<decltype(j.mem_src)>(sym("jpeg_mem_src"));
    j.read_header = reinterpret_cast<decltype(j.read_header)>(sym("jpeg_read_header"));
    j.start = reinterpret_cast<decltype(j.start)>(sym("jpeg_start_decompress"));
    j.read_scanlines = reinterpret_cast<decltype(j.read_scanlines)>(sym("jpeg_read_scanlines"));
    j.finish = reinterpret_cast<decltype(j.finish)>(sym("jpeg_finish_decompress"));
    j.destroy = reinterpret_cast<decltype(j.destroy)>(sym("jpeg_destroy_decompress"));
    if (!j.std_error || !j.create || !j.mem_src || !j.read_header || !j.start ||
        !j.read_scanlines || !j.finish || !j.destroy) {
        dlclose(j.handle);
        j.handle = nullptr;
    }
    return j.handle != nullptr;
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpeg_fail(j_common_ptr c) {
    longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}
void jpeg_quiet(j_common_ptr, int) {}

bool load_jpeg(const uint8_t* data, size_t size, Picture* out, std::string* why) {
    if (!jpeg_lib()) {
        *why = "no JPEG decoder on the host";
        return false;
    }
    jpeg_decompress_struct d;
    JpegError err;
    d.err = g_jpeg.std_error(&err.mgr);
    err.mgr.error_exit = jpeg_fail;
    err.mgr.emit_message = jpeg_quiet;
    if (setjmp(err.jump)) {
        g_jpeg.destroy(&d);
        *why = "damaged JPEG file";
        return false;
    }
    g_jpeg.create(&d, JPEG_LIB_VERSION, sizeof d);
    g_jpeg.mem_src(&d, data, size);
    g_jpeg.read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    g_jpeg.start(&d);
    if (d.output_components != 3 || d.output_width > 8192 || d.output_height > 8192) {
        g_jpeg.destroy(&d);
        *why = "unsupported JPEG layout";
        return false;
    }
    out->width = d.output_width;
    out->height = d.output_height;
    out->rgb.assign(size_t(out->width) * out->height * 3, 0);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = out->rgb.data() + size_t(d.output_scanline) * out->width * 3;
        g_jpeg.read_scanlines(&d, &row, 1);
    }
    g_jpeg.finish(&d);
    g_jpeg.destroy(&d);
    return true;
}

uint8_t clamp8(double v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : lround(v));
}

} // namespace

bool picture_decode(const uint8_t* data, size_t size, Picture* out, std::string* why) {
    Picture p;
    bool ok;
    if (size >= 8 && !png_sig_cmp(data, 0, 8))
        ok = load_png(data, size, &p, why);
    else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        ok = load_jpeg(data, size, &p, why);
    else {
        *why = "neither a PNG nor a JPEG file";
        ok = false;
    }
    if (ok) *out = std::move(p);
    return ok;
}

bool picture_load(const std::string& path, Picture* out, std::string* why) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        *why = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> file;
    uint8_t b[65536];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        file.insert(file.end(), b, b + n);
    fclose(f);
    return picture_decode(file.data(), file.size(), out, why);
}

// Eight vertical bars: white, yellow, cyan, green, magenta, red, blue, black.
Picture picture_bars(unsigned width, unsigned height) {
    static const uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                        {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(size_t(width) * height * 3);
    for (unsigned y = 0; y < height; y++)
        for (unsigned x = 0; x < width; x++)
            memcpy(&p.rgb[(size_t(y) * width + x) * 3], kBars[x * 8 / width], 3);
    return p;
}

Picture picture_scale(const Picture& src, unsigned w, unsigned h) {
    if (src.width == w && src.height == h) return src;
    Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(size_t(w) * h * 3);
    double sx = double(src.width) / w, sy = double(src.height) / h;
    for (unsigned y = 0; y < h; y++) {
        unsigned y0 = unsigned(y * sy), y1 = std::max(y0 + 1, unsigned(ceil((y + 1) * sy)));
        y1 = std::min(y1, src.height);
        for (unsigned x = 0; x < w; x++) {
            unsigned x0 = unsigned(x * sx), x1 = std::max(x0 + 1, unsigned(ceil((x + 1) * sx)));
            x1 = std::min(x1, src.width);
            double sum[3] = {};
            for (unsigned yy = y0; yy < y1; yy++)
                for (unsigned xx = x0; xx < x1; xx++)
                    for (int c = 0; c < 3; c++)
                        sum[c] += src.rgb[(size_t(yy) * src.width + xx) * 3 + c];
            double n = double(x1 - x0) * (y1 - y0);
            for (int c = 0; c < 3; c++)
                p.rgb[(size_t(y) * w + x) * 3 + c] = clamp8(sum[c] / n);
        }
    }
    return p;
}

// Full-range BT.601 (as JFIF); each pair of pixels shares the average of its Cb and Cr.
std::vector<uint32_t> picture_words(const Picture& p, bool rgb565) {
    std::vector<uint32_t> words(size_t(p.width) * p.height / 2);
    for (size_t i = 0; i < words.size(); i++) {
        const uint8_t* a = &p.rgb[i * 6];
        const uint8_t* b = a + 3;
        if (rgb565) {
            auto px = [](const uint8_t* c) {
                return uint32_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));
            };
            words[i] = px(a) | px(b) << 16;
            continue;
        }
        auto y = [](const uint8_t* c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; };
        double r = (a[0] + b[0]) / 2.0, g = (a[1] + b[1]) / 2.0, bl = (a[2] + b[2]) / 2.0;
        uint8_t cb = clamp8(128 - 0.168736 * r - 0.331264 * g + 0.5 * bl);
        uint8_t cr = clamp8(128 + 0.5 * r - 0.418688 * g - 0.081312 * bl);
        words[i] = uint32_t(clamp8(y(a))) | uint32_t(cb) << 8 | uint32_t(clamp8(y(b))) << 16 |
                   uint32_t(cr) << 24;
    }
    return words;
}

double picture_mean_luma(const Picture& p) {
    double sum = 0;
    size_t n = size_t(p.width) * p.height;
    for (size_t i = 0; i < n; i++)
        sum += 0.299 * p.rgb[i * 3] + 0.587 * p.rgb[i * 3 + 1] + 0.114 * p.rgb[i * 3 + 2];
    return n ? sum / n : 0;
}

} // namespace sim
