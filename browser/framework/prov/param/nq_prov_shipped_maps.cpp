// The shipped parameter maps: the resources of the parameter map type numbered 1000 to 1100
// among the suite's resources, read once into copies that live as long as the process (the
// descriptors and the pattern indexes keep pointers into them, past any one run of the suite).
#include <cstdlib>
#include <cstring>

#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/text/nq_string.h"

namespace {

constexpr int32_t kFirstMap = 1000, kLastMap = 1100;
NqProvMapDocument gShipped[kLastMap - kFirstMap + 1];
int32_t gShippedCount = -1; // not read yet

// Copies resource `number` when it is a map; false when the resources cannot give its bytes.
bool copy_map(NqResources* r, int32_t number) {
    NqResHandle h = r->getHandle(uint32_t(number));
    if (h.isEmpty()) return true;
    NqString type;
    r->getResourceType(h, &type);
    if (std::strcmp(type.text(), kNqProvParamMapType) != 0) return true;
    int32_t size = r->getResourceSize(h);
    const void* bytes = size > 0 ? r->lock(h) : nullptr;
    if (!bytes) return false;
    auto* copy = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (copy) std::memcpy(copy, bytes, size_t(size));
    r->unlock(h);
    if (!copy) return false;
    gShipped[gShippedCount++] = NqProvMapDocument{number, copy, size};
    return true;
}

} // namespace

const NqProvMapDocument* NqProvParamMapShipped(int32_t* count) {
    if (gShippedCount < 0) {
        NqResources* r = NqResourceFactory::OpenSystem();
        if (r) {
            gShippedCount = 0;
            bool whole = true;
            for (int32_t n = kFirstMap; n <= kLastMap && whole; n++)
                whole = copy_map(r, n);
            NqRefCntLockedRelease(r);
            if (!whole) { // asked again next time
                for (int32_t i = 0; i < gShippedCount; i++)
                    std::free(const_cast<uint8_t*>(gShipped[i].data));
                gShippedCount = -1;
            }
        }
    }
    *count = gShippedCount < 0 ? 0 : gShippedCount;
    return gShipped;
}
