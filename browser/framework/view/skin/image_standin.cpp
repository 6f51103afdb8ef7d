// The least image decoding the skins need until the content services bring theirs: pictures
// in the uncompressed BMP form (a 40-byte or longer information header, 24 or 32 bits per
// pixel, rows bottom-up or top-down), from a file of the suite's file layer or from an image
// resource. Every field is checked against the bytes given before a pixel is read. Waits for
// the browser-suite content, storage and services.
#include <cstring>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/skin/nq_image.h"

namespace {

uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t le32(const uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

// The files a skin names are small; a larger one is refused before it is read.
constexpr int32_t kMaxFileBytes = 4 << 20;

} // namespace

NqImage::~NqImage() {
    NqFree(fPixels);
}

bool NqImage::getSize(int32_t* width, int32_t* height) const {
    if (width) *width = fWidth;
    if (height) *height = fHeight;
    return fWidth > 0 && fHeight > 0;
}

NqImage* NqImage::CreateFromBytes(const void* bytes, int32_t length) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    if (!b || length < 54 || b[0] != 'B' || b[1] != 'M') return nullptr;
    uint32_t dataOffset = le32(b + 10), infoSize = le32(b + 14);
    if (infoSize < 40 || infoSize > uint32_t(length) - 14) return nullptr;
    int32_t width = int32_t(le32(b + 18)), rawHeight = int32_t(le32(b + 22));
    uint32_t planes = le16(b + 26), bits = le16(b + 28), compression = le32(b + 30);
    if (planes != 1 || (bits != 24 && bits != 32)) return nullptr;
    // 0: plain rows; 3 (bit fields) is accepted for 32-bit rows in the usual B, G, R, A order.
    if (compression != 0 && !(compression == 3 && bits == 32)) return nullptr;
    bool topDown = rawHeight < 0;
    if (rawHeight == INT32_MIN) return nullptr;
    int32_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    uint32_t rowBytes = ((uint32_t(width) * bits + 31) / 32) * 4;
    uint64_t need = uint64_t(dataOffset) + uint64_t(rowBytes) * uint32_t(height);
    if (dataOffset < 14 + infoSize || need > uint64_t(length)) return nullptr;
    bool hasAlpha = bits == 32 && (infoSize >= 56 || compression == 3);
    uint32_t* pixels =
        static_cast<uint32_t*>(NqMallocEx(int32_t(uint32_t(width) * uint32_t(height) * 4), 3));
    if (!pixels) return nullptr;
    for (int32_t y = 0; y < height; y++) {
        const uint8_t* row =
            b + dataOffset + uint64_t(rowBytes) * uint32_t(topDown ? y : height - 1 - y);
        uint32_t* out = pixels + intptr_t(y) * width;
        for (int32_t x = 0; x < width; x++) {
            const uint8_t* p = row + x * int32_t(bits / 8);
            uint32_t a = hasAlpha ? p[3] : 255;
            uint32_t r = p[2] * a / 255, g = p[1] * a / 255, bl = p[0] * a / 255;
            out[x] = a << 24 | bl << 16 | g << 8 | r;
        }
    }
    return new NqImage(width, height, pixels);
}

NqImage* NqImage::CreateFromResource(NqResources* resources, uint16_t id) {
    if (!resources || id == 0) return nullptr;
    NqResHandle h = resources->getHandle(id);
    if (h.isEmpty()) return nullptr;
    int32_t n = resources->getResourceSize(h);
    const void* p = resources->lock(h);
    NqImage* image = p ? CreateFromBytes(p, n) : nullptr;
    if (p) resources->unlock(h);
    return image;
}

NqImage* NqImage::CreateFromFile(const char* path) {
    if (!path || !*path) return nullptr;
    int32_t fd = NqFsOpen(path, kNqFsReadOnly);
    if (NQFS_IS_ERR(fd)) return nullptr;
    int32_t size = NqFsSeek(fd, 0, 2);
    NqImage* image = nullptr;
    if (size > 0 && size <= kMaxFileBytes && NqFsSeek(fd, 0, 0) == 0) {
        uint8_t* data = static_cast<uint8_t*>(NqMallocEx(size, 3));
        if (data && NqFsRead(fd, data, size) == size) image = CreateFromBytes(data, size);
        if (data) NqFree(data);
    }
    NqFsClose(fd);
    return image;
}
