// Stand-in of the suite's resource services: the typed reads of NqResources, the shared-object
// reference calls (one loop thread: no lock yet), an in-memory container, and system resources
// holding the build's handset description (resource 1500).
#include <cstring>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_resources.h"
#include "browser/framework/core/nq_assert.h"

// The build's resource files (nq_system_resources.cpp, generated).
extern const unsigned char kNqSysHandsetXml[];
extern const int32_t kNqSysHandsetXmlSize;
extern const char kNqSysHandsetXmlType[];

void NqRefCntLockedAddRef(NqRefCnt* object) {
    if (object) object->AddRef();
}

void NqRefCntLockedRelease(NqRefCnt* object) {
    if (object) object->Release();
}

namespace {

bool read_word(NqResources* r, uint32_t id, void* out) {
    NqResHandle h = r->findResource(id);
    if (!h.fEntry) return false;
    NQ_ASSERT(r->getResourceSize(h) == 4);
    if (r->getResourceSize(h) != 4) return false;
    const void* p = r->lockResource(h);
    if (p && out) memcpy(out, p, 4);
    r->unlockResource(h);
    return p != nullptr;
}

NqMemResources* gSystem;

} // namespace

bool NqResources::getS32(uint32_t id, int32_t* value) {
    return read_word(this, id, value);
}

bool NqResources::getScalar(uint32_t id, int32_t* value) {
    return read_word(this, id, value);
}

bool NqResources::getColor(uint32_t id, NqColor* color) {
    NqResHandle h = findResource(id);
    if (!h.fEntry) return false;
    if (!NQ_CHECK_MSG(getResourceSize(h) == sizeof(NqColor),
                      "this->getResourceSize(res) == sizeof(NqColor)"))
        return false;
    return read_word(this, id, color);
}

bool NqResources::getString(uint32_t id, NqString* out) {
    NqResHandle h = findResource(id);
    if (!h.fEntry) return false;
    int32_t n = getResourceSize(h);
    const char* p = static_cast<const char*>(lockResource(h));
    if (p) {
        while (n > 0 && p[n - 1] == 0)
            n--;
        if (out) out->setBytes(p, n);
    }
    unlockResource(h);
    return p != nullptr;
}

NqMID* NqResources::loadMID(uint32_t id) {
    NqResHandle h = findResource(id);
    if (!h.fEntry) return nullptr;
    int32_t n = getResourceSize(h);
    const void* p = lockResource(h);
    NqMID* mid = p ? NqMidFromBytes(p, n, 4) : nullptr;
    unlockResource(h);
    return mid;
}

NqMemResources::~NqMemResources() {
    if (fEntries) NqOperatorDelete(fEntries);
    if (gSystem == this) gSystem = nullptr;
}

void NqMemResources::add(uint32_t id, const char* type, const void* bytes, int32_t size) {
    for (int32_t i = 0; i < fCount; i++) {
        if (fEntries[i].id == id) {
            fEntries[i] = Entry{id, type, bytes, size};
            return;
        }
    }
    Entry* grown = static_cast<Entry*>(NqOperatorNew(sizeof(Entry) * size_t(fCount + 1)));
    if (fEntries) {
        memcpy(static_cast<void*>(grown), fEntries, sizeof(Entry) * size_t(fCount));
        NqOperatorDelete(fEntries);
    }
    fEntries = grown;
    fEntries[fCount++] = Entry{id, type, bytes, size};
}

void NqMemResources::remove(uint32_t id) {
    for (int32_t i = 0; i < fCount; i++) {
        if (fEntries[i].id == id) {
            fEntries[i] = fEntries[--fCount];
            return;
        }
    }
}

NqMemResources::Entry* NqMemResources::find(NqResHandle res) {
    return res.fEntry && res.fIndex < uint32_t(fCount) ? &fEntries[res.fIndex] : nullptr;
}

NqResHandle NqMemResources::findResource(uint32_t id) {
    for (int32_t i = 0; i < fCount; i++)
        if (fEntries[i].id == id) return NqResHandle{1, uint32_t(i)};
    return NqResHandle{0, 0};
}

int32_t NqMemResources::getResourceSize(NqResHandle res) {
    Entry* e = find(res);
    return e ? e->size : 0;
}

void NqMemResources::getResourceType(NqResHandle res, NqString* type) {
    Entry* e = find(res);
    type->set(e && e->type ? e->type : "");
}

const void* NqMemResources::lockResource(NqResHandle res) {
    Entry* e = find(res);
    if (!e) return nullptr;
    fLocks++;
    return e->bytes;
}

void NqMemResources::unlockResource(NqResHandle res) {
    if (find(res) && NQ_CHECK(fLocks > 0)) fLocks--;
}

NqMemResources* NqSystemResourcesStandin() {
    if (!gSystem) {
        gSystem = new NqMemResources;
        gSystem->add(1500, kNqSysHandsetXmlType, kNqSysHandsetXml, kNqSysHandsetXmlSize);
    }
    return gSystem;
}

NqResources* NqResourceFactory::OpenSystem() {
    NqMemResources* r = NqSystemResourcesStandin();
    r->AddRef();
    return r;
}

void NqResources_Start() {}

void NqResources_Stop() {
    if (gSystem) gSystem->Release();
    gSystem = nullptr;
}
