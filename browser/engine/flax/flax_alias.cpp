// The page's aliases: "{name}" groups read the value of the first alias element of the
// document's root whose name starts with the name ("wml" is "wml:"), expanded and kept in a
// small cache that the WAX rewrite empties per page.
#include <cstring>

#include "browser/engine/flax/flax_internal.h"
#include "browser/engine/framework/wbxml/wbxml.h"

namespace {

constexpr int32_t kPoolSize = 256;
constexpr int32_t kSlots = 64;

struct AliasSlot {
    uint8_t offset, nameLength, valueLength; // nameLength 0: free
};
struct AliasCache {
    uint8_t pool[kPoolSize];
    AliasSlot slots[kSlots];
    uint8_t count;
    uint16_t used;
};
AliasCache gCache;
// The document whose aliases the cache holds: another document's lookups start it afresh, so
// no page reads the aliases of another.
const uint8_t* gCacheStart = nullptr;
uint32_t gCacheLength = 0;

void cache_for(const WBXMLDoc* doc) {
    const uint8_t* start = doc ? doc->start : nullptr;
    uint32_t length = doc ? doc->length : 0;
    if (start == gCacheStart && length == gCacheLength) return;
    FlaxResetAliasCache();
    gCacheStart = start;
    gCacheLength = length;
}

int32_t slot_of(const char* name, int32_t n) {
    return (static_cast<unsigned char>(name[0]) + static_cast<unsigned char>(name[n - 1]) + n) %
           kSlots;
}

// The root's first alias child whose name starts with the name: its value attribute copied.
bool find_alias(WBXMLDoc* doc, const char* name, int32_t n, FlaxBuf* out) {
    if (!doc) return false;
    WBXMLDesc root = WBXMLGetRoot(doc);
    if (WBXMLDescKind(root) != kWBXMLElement) return false;
    char text[kFlaxMaxText + 1];
    int32_t visited = 0;
    for (WBXMLDesc c = WBXMLFirstChild(doc, root); WBXMLDescIsNode(c) && visited < 4096;
         c = WBXMLNextSibling(doc, c), ++visited) {
        if (WBXMLDescKind(c) != kWBXMLElement || WBXMLCompareTagName(doc, c, "alias") != 0)
            continue;
        int32_t length = WBXMLGetAttributeByName(doc, c, "name", text, sizeof(text));
        if (length < n || length > kFlaxMaxText || std::memcmp(text, name, size_t(n)) != 0)
            continue;
        length = WBXMLGetAttributeByName(doc, c, "value", text, sizeof(text));
        if (length > kFlaxMaxText) return false;
        FlaxBufPut(out, text, length);
        return !out->over;
    }
    return false;
}

} // namespace

void FlaxResetAliasCache() {
    std::memset(&gCache, 0, sizeof(gCache));
}

int32_t FlaxAliasCacheCount() {
    return gCache.count;
}

bool FlaxAliasCacheFind(const char* name, int32_t n, FlaxBuf* out) {
    if (n <= 0 || n > 255) return false;
    int32_t s = slot_of(name, n);
    for (int32_t i = 0; i < kSlots; ++i) {
        const AliasSlot& slot = gCache.slots[(s + i) % kSlots];
        if (!slot.nameLength) return false;
        if (slot.nameLength == n && std::memcmp(gCache.pool + slot.offset, name, size_t(n)) == 0) {
            FlaxBufPut(out, reinterpret_cast<const char*>(gCache.pool) + slot.offset + n,
                       slot.valueLength);
            return true;
        }
    }
    return false;
}

void FlaxAliasCacheAdd(const char* name, int32_t n, const char* value, int32_t vn) {
    if (n <= 0 || n > 255 || vn < 0 || vn > 255 || n + vn > kPoolSize) return;
    // A full cache (all slots, or no room left in the pool) is emptied to make room.
    if (gCache.count >= kSlots || gCache.used + n + vn > kPoolSize) FlaxResetAliasCache();
    // Offsets are 8 bits: an entry starts within the first 256 bytes of the pool.
    int32_t s = slot_of(name, n);
    for (int32_t i = 0; i < kSlots; ++i) {
        AliasSlot& slot = gCache.slots[(s + i) % kSlots];
        if (slot.nameLength) continue;
        slot.offset = uint8_t(gCache.used);
        slot.nameLength = uint8_t(n);
        slot.valueLength = uint8_t(vn);
        std::memcpy(gCache.pool + gCache.used, name, size_t(n));
        if (vn) std::memcpy(gCache.pool + gCache.used + n, value, size_t(vn));
        gCache.used = uint16_t(gCache.used + n + vn);
        ++gCache.count;
        return;
    }
}

bool FlaxAliasRaw(FlaxCtx* ctx, const char* name, int32_t n, FlaxBuf* out) {
    if (n <= 0) return false;
    if (n == 3 && std::memcmp(name, "wml", 3) == 0) {
        FlaxBufPut(out, "wml:", 4);
        return true;
    }
    return find_alias(ctx->doc, name, n, out);
}

bool FlaxAliasValue(FlaxCtx* ctx, const char* name, int32_t n, FlaxBuf* out) {
    if (n <= 0) return false;
    cache_for(ctx->doc);
    if (FlaxAliasCacheFind(name, n, out)) return !out->over;
    FlaxBuf raw;
    FlaxBufInit(&raw);
    if (!FlaxAliasRaw(ctx, name, n, &raw)) return false;
    FlaxBuf value;
    FlaxBufInit(&value);
    if (!FlaxExpandClean(ctx, raw.data, raw.data + raw.len, &value)) return false;
    FlaxAliasCacheAdd(name, n, value.data, value.len);
    FlaxBufPut(out, value.data, value.len);
    return !out->over;
}
