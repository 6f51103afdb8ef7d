// The engine's legacy text resources as a set of the suite's resources: every question looks the
// id up in the engine's table (BrowserFindResource).
#include "browser/engine/glue/tv_resource_provider.h"

#include <cstdint>

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"

// The engine's table (browser/engine/browser/tasks/decks), when the program links it; without
// it the set holds nothing.
extern const uint8_t* BrowserFindResource(int32_t id, int32_t* size) __attribute__((weak));

namespace {

const uint8_t* find(uint32_t id, int32_t* size) {
    *size = 0;
    return BrowserFindResource ? BrowserFindResource(int32_t(id), size) : nullptr;
}

constexpr char kTextType[] = "NqBrResTypeText";

// The table's bytes of a handle's resource, null when it has none.
const uint8_t* bytes_of(NqResHandle res, int32_t* size) {
    *size = 0;
    if (res.isEmpty() || res.fEntry < kNqBrowserResIDLegacyTextStart) return nullptr;
    const uint8_t* data = find(res.fEntry, size);
    if (!data || *size < 0) {
        *size = 0;
        return nullptr;
    }
    return data;
}

} // namespace

NqResHandle TVBrowserResources::getHandle(uint32_t id) {
    if (id < kNqBrowserResIDLegacyTextStart) {
        NqAssertFailed("id >= kNqBrowserResIDLegacyTextStart", __FILE__, __LINE__);
        return NqResHandle{0, 0};
    }
    int32_t size = 0;
    return find(id, &size) ? NqResHandle{id, 0} : NqResHandle{0, 0};
}

int32_t TVBrowserResources::getResourceSize(NqResHandle res) {
    int32_t size = 0;
    bytes_of(res, &size);
    return size;
}

void TVBrowserResources::getResourceType(NqResHandle res, NqString* type) {
    if (!type) return;
    int32_t size = 0;
    type->set(bytes_of(res, &size) ? kTextType : "");
}

bool TVBrowserResources::read(NqResHandle res, void* buffer) {
    if (!buffer) {
        NqAssertFailed("buffer", __FILE__, __LINE__);
        return false;
    }
    int32_t size = 0;
    const uint8_t* data = bytes_of(res, &size);
    if (!data) return false;
    nq_memcpy(buffer, data, size_t(size));
    return true;
}

bool TVBrowserResources::readBytes(NqResHandle res, uint32_t offset, uint32_t length,
                                   void* buffer) {
    int32_t size = 0;
    const uint8_t* data = bytes_of(res, &size);
    if (!data || !buffer || uint64_t(offset) + length > uint64_t(size)) return false;
    nq_memcpy(buffer, data + offset, length);
    return true;
}

const void* TVBrowserResources::lock(NqResHandle res) {
    int32_t size = 0;
    return bytes_of(res, &size);
}

void TVBrowserResources::unlock(NqResHandle) {}

int32_t TVBrowserResources::getCount() {
    return 0;
}

NqResHandle TVBrowserResources::getHandleAt(int32_t) {
    return NqResHandle{0, 0};
}

int32_t TVBrowserResources::getTypeFirst(const char*) {
    return 0;
}

NqResHandle TVBrowserResources::getHandleByType(const char*, int32_t) {
    return NqResHandle{0, 0};
}

int32_t TVBrowserResources::getTypeCount() {
    return 0;
}

void TVBrowserResources::getTypeName(int32_t group, NqString* out) {
    if (out)
        out->set(group == 0 ? "NqBrResTypeIcon" : group == 1 ? kTextType : "NqBrResTypeUnknown");
}

NqResources* TVBrowserResourcesNew() {
    return new TVBrowserResources;
}
