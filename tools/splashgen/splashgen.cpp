// splashgen: draws the handset's built-in boot splash and the charging screen's pictures and
// writes them as JPEG files and as the C++ arrays that the image carries; also makes test
// pictures and decodes JPEG files to PPM, so that tests can compare what the handset shows with
// a decoding made apart from it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "ruda/grl/surface/font.h"
#include "tools/common/host_files.h"

namespace {

const char kUsage[] =
    "usage: splashgen splash OUT.jpg OUT.cpp    the boot splash picture and its C++ array\n"
    "       splashgen charging DIR OUT.cpp      the charging screen's pictures and their C++\n"
    "                                           arrays: DIR/frame0.jpg (empty battery) to\n"
    "                                           DIR/frame7.jpg (full), DIR/continue.jpg\n"
    "       splashgen picture W H SEED OUT.jpg  a test picture of W x H pixels (bands and blocks)\n"
    "       splashgen decode IN.jpg OUT.ppm     decode a JPEG file into an RGB PPM file\n"
    "       splashgen --help                    this text\n";

struct Picture {
    int w, h;
    std::vector<unsigned char> rgb;
    Picture(int width, int height) : w(width), h(height), rgb(size_t(width) * height * 3) {}
    void set(int x, int y, unsigned r, unsigned g, unsigned b) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
        p[0] = (unsigned char)r;
        p[1] = (unsigned char)g;
        p[2] = (unsigned char)b;
    }
};

// Text in the built-in bitmap font, each font pixel a scale x scale block (white unless given).
void text(Picture& p, const char* s, int x, int y, int scale, unsigned r = 255, unsigned g = 255,
          unsigned b = 255) {
    const unsigned char* glyphs = grl_builtin_font_data + 4;
    for (; *s; s++, x += 6 * scale)
        for (int gy = 0; gy < 8; gy++)
            for (int gx = 0; gx < 7; gx++)
                if (glyphs[unsigned(*s & 0x7F) * 8 + gy] & (0x80 >> gx))
                    for (int dy = 0; dy < scale; dy++)
                        for (int dx = 0; dx < scale; dx++)
                            p.set(x + gx * scale + dx, y + gy * scale + dy, r, g, b);
}

void fill(Picture& p, int x0, int y0, int x1, int y1, unsigned r, unsigned g, unsigned b) {
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            p.set(x, y, r, g, b);
}

// The geometry of the charging pictures: a battery of seven bars on white (the console's
// background colour 7), and the caption below it.
constexpr int kFrameW = 120, kFrameH = 150, kBars = 7;
constexpr int kBarTop = 20, kBarH = 11, kBarGap = 3;
const char kChargingCaption[] = "Charger connected";

// Frame `level` of the battery filling: that many bars, from the bottom up, are full.
Picture charging_frame(int level) {
    Picture p(kFrameW, kFrameH);
    fill(p, 0, 0, p.w, p.h, 255, 255, 255);
    fill(p, 50, 8, 70, 16, 60, 60, 60);   // the terminal
    fill(p, 30, 16, 90, 120, 60, 60, 60); // the case
    fill(p, 33, 19, 87, 117, 255, 255, 255);
    for (int i = 0; i < kBars; i++) {
        int bottom = kBarTop + kBars * kBarH + (kBars - 1) * kBarGap - i * (kBarH + kBarGap);
        bool full = i < level;
        fill(p, 36, bottom - kBarH, 84, bottom, full ? 40 : 225, full ? 170 : 225, full ? 60 : 225);
    }
    int width = int(sizeof kChargingCaption - 1) * 6;
    text(p, kChargingCaption, (kFrameW - width) / 2, 132, 1, 20, 20, 20);
    return p;
}

// The picture shown when the start-up goes on: the whole screen.
Picture charging_continue() {
    Picture p(176, 220);
    fill(p, 0, 0, p.w, p.h, 255, 255, 255);
    fill(p, 0, 150, p.w, 154, 40, 170, 60);
    text(p, "VELTRA", 88 - 6 * 3 * 6 / 2, 90, 3, 20, 40, 120);
    text(p, "Powering on", 88 - 11 * 6 / 2, 170, 1, 20, 20, 20);
    return p;
}

Picture splash() {
    Picture p(176, 220);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            int dx = x - 88, dy = y - 96;
            bool ring = dx * dx + dy * dy < 58 * 58 && dx * dx + dy * dy > 50 * 50;
            unsigned r = 10 + y / 8, g = 30 + y * 160 / 220, b = 120 + y * 100 / 220;
            if (ring) r = 250, g = 200, b = 40;
            p.set(x, y, r, g, b);
        }
    text(p, "VELTRA", 88 - 6 * 3 * 6 / 2, 84, 3);
    text(p, "starting", 88 - 8 * 6 / 2, 180, 1);
    return p;
}

Picture test_picture(int w, int h, unsigned seed) {
    Picture p(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned block = unsigned(x / 16 + y / 16 * 7) * 2654435761u + seed * 40503u;
            p.set(x, y, block >> 24 & 0xFF, (x * 255) / (w > 1 ? w - 1 : 1),
                  (y * 255) / (h > 1 ? h - 1 : 1));
        }
    return p;
}

bool write_jpeg(const Picture& p, const char* path) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(p.w);
    c.image_height = JDIMENSION(p.h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&p.rgb[size_t(c.next_scanline) * p.w * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return fclose(f) == 0;
}

bool read_bytes(const char* path, std::vector<unsigned char>* bytes) {
    FILE* in = fopen(path, "rb");
    if (!in) return false;
    for (int c; (c = fgetc(in)) != EOF;)
        bytes->push_back((unsigned char)c);
    fclose(in);
    return true;
}

void put_bytes(FILE* out, const std::vector<unsigned char>& bytes) {
    for (size_t i = 0; i < bytes.size(); i++)
        fprintf(out, "%s0x%02x,", i % 16 ? " " : "\n    ", bytes[i]);
}

bool write_array(const char* jpeg_path, const char* path) {
    std::vector<unsigned char> bytes;
    if (!read_bytes(jpeg_path, &bytes)) return false;
    FILE* out = fopen(path, "w");
    if (!out) return false;
    fprintf(out,
            "// Generated by splashgen: the built-in boot splash picture.\n"
            "#include \"ruda/grl/splash/splash.h\"\n\n"
            "const u32 splash_picture_size = %zu;\n"
            "const u8 splash_picture[%zu] = {",
            bytes.size(), bytes.size());
    put_bytes(out, bytes);
    fprintf(out, "\n};\n");
    bool written = !ferror(out);
    return fclose(out) == 0 && written;
}

// The charging pictures as JPEG files in dir and as the arrays of charging_pictures.h.
bool write_charging(const std::string& dir, const char* path) {
    std::vector<std::string> names;
    for (int i = 0; i <= kBars; i++) {
        names.push_back(dir + "/frame" + std::to_string(i) + ".jpg");
        if (!write_jpeg(charging_frame(i), names.back().c_str())) return false;
    }
    names.push_back(dir + "/continue.jpg");
    if (!write_jpeg(charging_continue(), names.back().c_str())) return false;
    FILE* out = fopen(path, "w");
    if (!out) return false;
    fprintf(out, "// Generated by splashgen: the charging screen's pictures.\n"
                 "#include \"ruda/omap/3.2/factory-crvl/charging_pictures.h\"\n\n"
                 "namespace {\n");
    for (size_t i = 0; i < names.size(); i++) {
        std::vector<unsigned char> bytes;
        if (!read_bytes(names[i].c_str(), &bytes)) return false;
        fprintf(out, "const u8 picture%zu[%zu] = {", i, bytes.size());
        put_bytes(out, bytes);
        fprintf(out, "\n};\n");
    }
    fprintf(out, "} // namespace\n\nconst ChargingPicture charging_frames[%d] = {\n", kBars + 1);
    for (int i = 0; i <= kBars; i++)
        fprintf(out, "    {picture%d, sizeof picture%d},\n", i, i);
    fprintf(
        out,
        "};\nconst ChargingPicture charging_continue_picture = {picture%d, sizeof picture%d};\n",
        kBars + 1, kBars + 1);
    return fclose(out) == 0;
}

int decode(const char* in_path, const char* out_path) {
    std::vector<uint8_t> jpeg;
    std::string why;
    if (!hostfiles::read_all(in_path, &jpeg, &why)) {
        fprintf(stderr, "splashgen: %s\n", why.c_str());
        return 1;
    }
    if (jpeg.empty()) {
        fprintf(stderr, "splashgen: %s: an empty file\n", in_path);
        return 1;
    }
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    Picture p(int(d.output_width), int(d.output_height));
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &p.rgb[size_t(d.output_scanline) * p.w * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    char head[64];
    int n = snprintf(head, sizeof head, "P6\n%d %d\n255\n", p.w, p.h);
    hostfiles::Output out;
    if (!hostfiles::open_output(out_path, &out, &why) ||
        !hostfiles::write_all(&out, head, size_t(n), &why) ||
        !hostfiles::write_all(&out, p.rgb.data(), p.rgb.size(), &why) ||
        !hostfiles::finish(&out, &why)) {
        hostfiles::abandon(&out);
        fprintf(stderr, "splashgen: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "--help" || cmd == "-h") {
        fputs(kUsage, stdout);
        return 0;
    }
    if (cmd == "splash" && argc == 4) {
        if (!write_jpeg(splash(), argv[2]) || !write_array(argv[2], argv[3])) {
            fprintf(stderr, "splashgen: cannot write %s or %s\n", argv[2], argv[3]);
            return 1;
        }
        return 0;
    }
    if (cmd == "charging" && argc == 4) {
        if (!write_charging(argv[2], argv[3])) {
            fprintf(stderr, "splashgen: cannot write the pictures in %s or %s\n", argv[2], argv[3]);
            return 1;
        }
        return 0;
    }
    if (cmd == "picture" && argc == 6) {
        int w = atoi(argv[2]), h = atoi(argv[3]);
        if (w <= 0 || h <= 0 || w > 4096 || h > 4096) {
            fprintf(stderr, "splashgen: bad size %s x %s\n", argv[2], argv[3]);
            return 2;
        }
        return write_jpeg(test_picture(w, h, unsigned(strtoul(argv[4], nullptr, 0))), argv[5]) ? 0
                                                                                               : 1;
    }
    if (cmd == "decode" && argc == 4) return decode(argv[2], argv[3]);
    fputs(kUsage, stderr);
    return 2;
}
