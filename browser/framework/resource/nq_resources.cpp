// What every set of resources has: the enumeration defaults, the typed reads and NqResString.
#include "browser/framework/resource/nq_resources.h"

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/xml/nq_rodom_standin.h"
#include "browser/framework/core/nq_assert.h"

namespace {

constexpr char kNotImplemented[] = "Not implemented on this instance of NqResources";
constexpr char kNotFound[] = "**not found**";

bool read_word(NqResources* r, uint32_t id, void* out, const char* sizeCheck) {
    NqResHandle h = r->getHandle(id);
    if (h.isEmpty()) return false;
    if (!NQ_CHECK_MSG(r->getResourceSize(h) == 4, sizeCheck)) return false;
    uint32_t value = 0;
    if (!r->read(h, &value)) return false;
    if (out) *static_cast<uint32_t*>(out) = value;
    return true;
}

} // namespace

bool NqResources::getURI(uint32_t, NqString*) {
    NQ_ASSERT_MSG(false, kNotImplemented);
    return false;
}

int32_t NqResources::getCount() {
    NQ_ASSERT_MSG(false, kNotImplemented);
    return 0;
}

NqResHandle NqResources::getHandleAt(int32_t) {
    NQ_ASSERT_MSG(false, kNotImplemented);
    return NqResHandle{0, 0};
}

int32_t NqResources::getTypeFirst(const char*) {
    NQ_ASSERT_MSG(false, kNotImplemented);
    return 0;
}

NqResHandle NqResources::getHandleByType(const char*, int32_t) {
    NQ_ASSERT_MSG(false, kNotImplemented);
    return NqResHandle{0, 0};
}

int32_t NqResources::getTypeCount() {
    NQ_ASSERT_MSG(false, kNotImplemented);
    return 0;
}

void NqResources::getTypeName(int32_t, NqString*) {
    NQ_ASSERT_MSG(false, kNotImplemented);
}

bool NqResources::getS32(uint32_t id, int32_t* value) {
    return read_word(this, id, value, "this->getResourceSize(res) == sizeof(S32)");
}

int32_t NqResources::getS32(uint32_t id) {
    int32_t value = 0;
    if (!getS32(id, &value)) NQ_ASSERT_MSG(false, "resource not found");
    return value;
}

bool NqResources::getBool(uint32_t id, bool* value) {
    int32_t v = 0;
    if (!getS32(id, &v)) return false;
    if (value) *value = v != 0;
    return true;
}

bool NqResources::getBool(uint32_t id) {
    return getS32(id) != 0;
}

bool NqResources::getColor(uint32_t id, NqColor* color) {
    return read_word(this, id, color, "this->getResourceSize(res) == sizeof(NqColor)");
}

NqColor NqResources::getColor(uint32_t id) {
    NqColor value = 0;
    if (!getColor(id, &value)) NQ_ASSERT_MSG(false, "resource not found");
    return value;
}

bool NqResources::getString(uint32_t id, NqString* out) {
    NqResHandle h = getHandle(id);
    if (h.isEmpty()) return false;
    if (!out) return true;
    // The stored size counts the NUL.
    int32_t size = getResourceSize(h);
    if (size - 1 > kNqStringMaxLength) return false;
    NqString text(NqString::Length{size > 0 ? size - 1 : 0});
    if (size > 1 && !readBytes(h, 0, uint32_t(size - 1), text.getWritableText())) return false;
    out->swap(text);
    return true;
}

NqImage* NqResources::getImage(uint32_t id) {
    if (id == 0) return nullptr;
    return NqImage::CreateFromResource(this, uint16_t(id));
}

NqMID* NqResources::loadMID(uint32_t id) {
    NqResHandle h = getHandle(id);
    if (h.isEmpty()) return nullptr;
    int32_t n = getResourceSize(h);
    const void* p = lock(h);
    NqMID* mid = p ? NqMidFromBytes(p, n, 3) : nullptr;
    if (p) unlock(h);
    return mid;
}

NqResString::NqResString(NqResources* resources) : fResources(resources), fText(kNotFound) {
    if (fResources) NqRefCntLockedAddRef(fResources);
}

NqResString::NqResString(NqResources* resources, uint32_t id) : NqResString(resources) {
    find(id);
}

NqResString::~NqResString() {
    release();
    NqRefCntLockedRelease(fResources);
}

void NqResString::release() {
    if (fResources && !fHandle.isEmpty()) fResources->unlock(fHandle);
    fHandle = NqResHandle{0, 0};
    fText = kNotFound;
}

bool NqResString::find(uint32_t id) {
    release();
    if (!fResources) return false;
    NqResHandle h = fResources->getHandle(id);
    if (h.isEmpty()) return false;
    const char* text = static_cast<const char*>(fResources->lock(h));
    int32_t size = fResources->getResourceSize(h);
    if (!text || size <= 0 || text[size - 1] != 0) {
        // Only a NUL-terminated string is handed out as text.
        if (text) fResources->unlock(h);
        return false;
    }
    fHandle = h;
    fText = text;
    return true;
}

const char* NqResString::get(uint32_t id) {
    bool found = find(id);
    NQ_ASSERT(found);
    return fText;
}
