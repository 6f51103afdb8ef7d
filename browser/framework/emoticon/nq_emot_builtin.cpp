// The built-in emoticon resources: six faces drawn at start into 12 x 12 BMP pictures, their
// equivalents, and the two pickers' strings and layouts, laid out as a resource image.
#include <cstring>

#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/resource/nq_resources.h"

namespace {
constexpr int32_t kSide = 12;
constexpr const char kEquivalents[] = ":-) :)\n:-( :(\n;-) ;)\n:-D :D\n:-P :P\n:-O :O\n";
constexpr int32_t kFaces = 6;
constexpr const char kPickerString[] = ":-) :-( ;-) :-D :-P :-O";

// One face: a yellow disc with two eyes and a mouth of the face's kind.
void draw_face(int32_t face, uint32_t* px) {
    const uint32_t yellow = 0xFFFFD200, dark = 0xFF402000, none = 0x00000000;
    for (int32_t y = 0; y < kSide; y++)
        for (int32_t x = 0; x < kSide; x++) {
            int32_t dx = 2 * x + 1 - kSide, dy = 2 * y + 1 - kSide;
            px[y * kSide + x] = dx * dx + dy * dy <= kSide * kSide ? yellow : none;
        }
    auto dot = [&](int32_t x, int32_t y) { px[y * kSide + x] = dark; };
    dot(4, 4), dot(7, 4);
    if (face == 2) dot(8, 4); // a wink: the right eye a dash
    switch (face) {
    case 1: // sad
        for (int32_t x = 4; x <= 7; x++) dot(x, 7);
        dot(3, 8), dot(8, 8);
        break;
    case 3: // grin
        for (int32_t x = 3; x <= 8; x++) dot(x, 7), dot(x, 8);
        break;
    case 4: // tongue
        for (int32_t x = 3; x <= 8; x++) dot(x, 7);
        px[8 * kSide + 6] = px[8 * kSide + 7] = 0xFFE03040;
        break;
    case 5: // surprise
        dot(5, 7), dot(6, 7), dot(5, 9), dot(6, 9), dot(4, 8), dot(7, 8);
        break;
    default: // smile and wink
        dot(3, 7), dot(8, 7);
        for (int32_t x = 4; x <= 7; x++) dot(x, 8);
        break;
    }
}

void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

constexpr uint32_t kBmpBytes = 54 + kSide * kSide * 4;

void make_bmp(int32_t face, uint8_t* b) {
    memset(b, 0, 54);
    b[0] = 'B', b[1] = 'M';
    put32(b + 2, kBmpBytes);
    put32(b + 10, 54);
    put32(b + 14, 40);
    put32(b + 18, kSide);
    put32(b + 22, kSide);
    put16(b + 26, 1);
    put16(b + 28, 32);
    put32(b + 34, kSide * kSide * 4);
    uint32_t px[kSide * kSide];
    draw_face(face, px);
    // Bottom-up rows of BGRA.
    uint8_t* out = b + 54;
    for (int32_t y = kSide - 1; y >= 0; y--)
        for (int32_t x = 0; x < kSide; x++, out += 4) put32(out, px[y * kSide + x]);
}

struct Entry {
    uint32_t id;
    const void* data;
    uint32_t size;
};

// The resource image layout: header "ORES", version 2, entry offsets, one type group, the
// entries, then the id table (sorted ids with their entry numbers). The bytes written, 0 when
// they do not fit.
uint32_t write_image(const Entry* e, uint32_t n, uint8_t* out, uint32_t room) {
    uint32_t need = 12 + 4 * (n + 1) + 28 + 8 + 8 * n;
    for (uint32_t i = 0; i < n; i++) need += 8 + ((e[i].size + 3) & ~3u);
    if (need > room || n > 64) return 0;
    uint32_t count = n + 1, at = 0;
    memcpy(out, "ORES", 4);
    put32(out + 4, 2);
    put32(out + 8, count);
    uint32_t offsets = 12;
    at = offsets + 4 * count;
    put32(out + at, 1); // one type group
    uint32_t groups = at + 4;
    at = groups + 4;
    put32(out + groups, at - groups);
    put32(out + at, 0xA5A5A5A5);
    put32(out + at + 4, 0);
    put32(out + at + 8, n);
    memcpy(out + at + 12, "emot", 4);
    put32(out + at + 16, 0);
    at += 20;
    auto entry = [&](uint32_t index, uint32_t group, const void* data, uint32_t size) {
        put32(out + offsets + 4 * index, at - (offsets + 4 * index + 4));
        put32(out + at, size);
        put32(out + at + 4, group);
        memcpy(out + at + 8, data, size);
        at += 8 + size;
        while (at % 4) out[at++] = 0;
    };
    for (uint32_t i = 0; i < n; i++) entry(i, 0, e[i].data, e[i].size);
    // The ids are written in ascending order already.
    uint8_t table[8 * 64];
    for (uint32_t i = 0; i < n; i++) put32(table + 8 * i, e[i].id), put32(table + 8 * i + 4, i);
    entry(n, 1, table, 8 * n);
    return at;
}

alignas(4) uint8_t gBytes[8192];
NqResImage gImage = {nullptr, 0};
} // namespace

const NqResImage* NqEmotMgr::BuiltinImage() {
    if (gImage.fData) return &gImage;
    static uint8_t bmps[kFaces][kBmpBytes];
    static const int32_t ints[][2] = {{4, 16}, {5, 16}, {6, 2}, {7, 2}, {10, 12},
                                      {11, 16}, {12, 16}, {13, 2}, {14, 2}, {16, 12},
                                      {94, 12}, {95, 255}, {96, 0}, {97, 1}, {98, 0}};
    Entry e[40];
    uint32_t n = 0;
    uint32_t words[15];
    for (int32_t i = 0; i < 4; i++) words[i] = uint32_t(ints[i][1]);
    e[n++] = {4, &words[0], 4};
    e[n++] = {5, &words[1], 4};
    e[n++] = {6, &words[2], 4};
    e[n++] = {7, &words[3], 4};
    e[n++] = {9, kPickerString, sizeof kPickerString};
    for (int32_t i = 4; i < 15; i++) words[i] = uint32_t(ints[i][1]);
    e[n++] = {10, &words[4], 4};
    e[n++] = {11, &words[5], 4};
    e[n++] = {12, &words[6], 4};
    e[n++] = {13, &words[7], 4};
    e[n++] = {14, &words[8], 4};
    e[n++] = {15, kPickerString, sizeof kPickerString};
    e[n++] = {16, &words[9], 4};
    for (int32_t i = 10; i < 15; i++) e[n++] = {uint32_t(ints[i][0]), &words[i], 4};
    e[n++] = {99, kEquivalents, sizeof kEquivalents};
    for (int32_t f = 0; f < kFaces; f++) {
        make_bmp(f, bmps[f]);
        e[n++] = {uint32_t(100 + f), bmps[f], kBmpBytes};
    }
    uint32_t size = write_image(e, n, gBytes, sizeof gBytes);
    if (size == 0) return nullptr;
    gImage = {gBytes, size};
    return &gImage;
}
