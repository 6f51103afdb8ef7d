// The image reader: entries found by id (directly or through the fixed-id table), read in
// place for images in memory, locked into handles for compressed entries and files.
#include "browser/framework/resource/nq_resources_impl.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_ostream.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_bytes.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/resource/nq_resources_registry.h"

NqResourcesImpl::~NqResourcesImpl() {
    for (int32_t i = 0; i < fLockedCount; i++) {
        NQ_ASSERT_MSG(NqMidGetLocks(fLocked[i].mid) == 0, "Locked Resource being deleted!");
        NqMidDelete(fLocked[i].mid);
    }
    if (fLocked) NqFree(fLocked);
    if (fIdsOwned && fIds) NqFree(const_cast<uint8_t*>(fIds));
    nq_resources_registry_remove(this);
    if (fFileOpen) fStream.close();
}

bool NqResourcesImpl::Fetch(void* self, uint32_t pos, void* out, uint32_t n) {
    return static_cast<NqResourcesImpl*>(self)->fetch(pos, out, n);
}

bool NqResourcesImpl::fetch(uint32_t pos, void* out, uint32_t n) {
    uint32_t length = fImage.fSize;
    if (pos > length || n > length - pos) return false;
    if (fImage.fData) {
        nq_memcpy(out, static_cast<const uint8_t*>(fImage.fData) + pos, n);
        return true;
    }
    return fStream.readAt(pos, out, int32_t(n)) == int32_t(n);
}

uint32_t NqResourcesImpl::word(uint32_t pos) {
    uint8_t b[4] = {0, 0, 0, 0};
    fetch(pos, b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool NqResourcesImpl::checkOpened() {
    OresSource source{this, Fetch, fImage.fSize};
    if (!ores_check(source, &fLayout)) return false;
    if (fLayout.version == 2) {
        uint32_t bytes = 8 * fLayout.count;
        if (fImage.fData) {
            fIds = static_cast<const uint8_t*>(fImage.fData) + fLayout.idTable;
        } else if (bytes) {
            uint8_t* copy = static_cast<uint8_t*>(NqMallocEx(int32_t(bytes), 3));
            if (!copy || !fetch(fLayout.idTable, copy, bytes)) {
                if (copy) NqFree(copy);
                return false;
            }
            fIds = copy;
            fIdsOwned = true;
        }
    }
    return true;
}

bool NqResourcesImpl::openROM(const NqResImage* image) {
    if (!image || !image->fData || image->fSize < 4) return false;
    if (nq_memcmp(image->fData, "ORES", 4) != 0) return false;
    fImage = *image;
    uint32_t version = word(4);
    if (version != 1 && version != 2) {
        NQ_ASSERT_MSG(false, "Bad resource version!");
        return false;
    }
    return checkOpened();
}

bool NqResourcesImpl::openFile(const char* path) {
    if (!path || !*path) return false;
    fName.set(path);
    if (fStream.open(path) != 0) return false;
    fFileOpen = true;
    fImage.fSize = fStream.getLength();
    // Unlike an image in memory a file's magic is not asked for, but its layout is checked.
    return checkOpened();
}

bool NqResourcesImpl::getURI(uint32_t id, NqString* out) {
    if (!NQ_CHECK(id != 0) || !out) return false;
    char number[12];
    nq_snprintf(number, sizeof number, "%d", int32_t(id));
    if (!fName.isEmpty()) {
        out->set("res:");
        out->append(fName.text());
    } else if (fImage.fData) {
        char hex[20] = "0x";
        nq_resources_hex(reinterpret_cast<uintptr_t>(fImage.fData), hex + 2);
        out->set("res:");
        out->append(hex);
    } else {
        return false;
    }
    out->append("?");
    out->append(number);
    return true;
}

NqResHandle NqResourcesImpl::getHandle(uint32_t id) {
    uint32_t index = id; // 1-based entry number
    if (fLayout.version == 2) {
        index = 0;
        int32_t lo = 0, hi = int32_t(fLayout.count) - 1;
        while (lo <= hi) {
            int32_t mid = lo + (hi - lo) / 2;
            uint32_t pair[2];
            nq_memcpy(pair, fIds + 8 * mid, 8);
            if (pair[0] == id) {
                index = pair[1] + 1;
                break;
            }
            if (pair[0] < id)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
    }
    if (index == 0 || index > fLayout.count) return NqResHandle{0, 0};
    uint32_t offset = word(4 * (index + 2));
    return NqResHandle{index + 3 + offset / 4, 0};
}

bool NqResourcesImpl::entryOf(NqResHandle res, Entry* e) {
    uint64_t pos = 4 * uint64_t(res.fEntry);
    if (res.fEntry < 4 || pos + 8 > fImage.fSize) return false;
    e->stored = word(uint32_t(pos));
    e->group = word(uint32_t(pos + 4));
    e->dataPos = uint32_t(pos + 8);
    return e->group < fLayout.types && uint64_t(e->dataPos) + e->stored <= fImage.fSize;
}

uint32_t NqResourcesImpl::groupPos(uint32_t group) {
    uint32_t offset = word(4 * (fLayout.entries + 4 + group));
    return uint32_t(ores_group_pos(fLayout.entries, group, offset));
}

bool NqResourcesImpl::groupName(uint32_t group, char name[kOresTypeNameMax]) {
    if (group >= fLayout.types) return false;
    uint32_t pos = groupPos(group) + 12;
    uint32_t room = fImage.fSize - pos;
    uint32_t n = room < kOresTypeNameMax ? room : kOresTypeNameMax;
    if (!fetch(pos, name, n)) return false;
    name[kOresTypeNameMax - 1] = 0;
    return true;
}

bool NqResourcesImpl::compressed(uint32_t group) {
    char name[kOresTypeNameMax];
    return groupName(group, name) && name[0] == '/';
}

int32_t NqResourcesImpl::getResourceSize(NqResHandle res) {
    Entry e;
    if (!entryOf(res, &e)) return 0;
    if (compressed(e.group)) return int32_t(word(e.dataPos));
    NQ_ASSERT(e.stored != 0);
    return int32_t(e.stored);
}

void NqResourcesImpl::getResourceType(NqResHandle res, NqString* type) {
    Entry e;
    char name[kOresTypeNameMax];
    if (!type) return;
    if (!entryOf(res, &e) || !groupName(e.group, name)) {
        type->set("");
        return;
    }
    type->set(name[0] == '/' ? name + 1 : name);
}

bool NqResourcesImpl::read(NqResHandle res, void* buffer) {
    return readBytes(res, 0, uint32_t(getResourceSize(res)), buffer);
}

bool NqResourcesImpl::readBytes(NqResHandle res, uint32_t offset, uint32_t length, void* buffer) {
    Entry e;
    if (!entryOf(res, &e) || !buffer) return false;
    uint32_t size = uint32_t(getResourceSize(res));
    if (!NQ_CHECK(offset <= size && length <= size - offset)) return false;
    if (length == 0) return true;
    if (fImage.fData && !compressed(e.group)) return fetch(e.dataPos + offset, buffer, length);
    const uint8_t* data = static_cast<const uint8_t*>(lock(res));
    if (!data) return false;
    nq_memcpy(buffer, data + offset, length);
    unlock(res);
    return true;
}

NqMID* NqResourcesImpl::loadLocked(const Entry& e, int32_t size) {
    NqMID* mid = NqMidAlloc(size, 3);
    uint8_t* out = static_cast<uint8_t*>(NqMidLock(mid));
    if (!out) {
        if (mid) NqMidDelete(mid);
        return nullptr;
    }
    bool ok;
    if (!compressed(e.group)) {
        ok = fetch(e.dataPos, out, uint32_t(size));
        NQ_ASSERT_MSG(ok, "Failed to lock file resource!");
    } else {
        // The stream after the size word; a file's is read into a scratch block first.
        const uint8_t* stream = nullptr;
        void* scratch = nullptr;
        uint32_t streamLength = e.stored - 4;
        if (fImage.fData) {
            stream = static_cast<const uint8_t*>(fImage.fData) + e.dataPos + 4;
        } else if ((scratch = NqTempAlloc(int32_t(streamLength ? streamLength : 1), 3)) &&
                   fetch(e.dataPos + 4, scratch, streamLength)) {
            stream = static_cast<const uint8_t*>(scratch);
        }
        uint32_t produced = uint32_t(size);
        ok = stream && NqInflate(out, &produced, stream, streamLength) == 0 &&
             produced == uint32_t(size);
        if (scratch) NqTempFree(scratch);
        NQ_ASSERT_MSG(ok, "compressed resource does not inflate to its size");
    }
    if (!ok) {
        NqMidUnlock(mid);
        NqMidDelete(mid);
        return nullptr;
    }
    return mid;
}

const void* NqResourcesImpl::lock(NqResHandle res) {
    Entry e;
    if (!entryOf(res, &e)) return nullptr;
    if (fImage.fData && !compressed(e.group))
        return static_cast<const uint8_t*>(fImage.fData) + e.dataPos;
    for (int32_t i = 0; i < fLockedCount; i++)
        if (fLocked[i].entry == res.fEntry) return NqMidLock(fLocked[i].mid);
    int32_t size = getResourceSize(res);
    if (size <= 0) return nullptr;
    if (fLockedCount == fLockedCapacity) {
        int32_t grown = fLockedCapacity ? 2 * fLockedCapacity : 4;
        void* p = NqRealloc(fLocked, int32_t(sizeof(Locked)) * grown);
        if (!p) return nullptr;
        fLocked = static_cast<Locked*>(p);
        fLockedCapacity = grown;
    }
    NqMID* mid = loadLocked(e, size);
    if (!mid) return nullptr;
    fLocked[fLockedCount++] = Locked{res.fEntry, res.fAux, mid};
    return NqMidGetPtr(mid);
}

void NqResourcesImpl::unlock(NqResHandle res) {
    Entry e;
    if (!entryOf(res, &e)) return;
    if (fImage.fData && !compressed(e.group)) return;
    for (int32_t i = 0; i < fLockedCount; i++) {
        if (fLocked[i].entry != res.fEntry) continue;
        NqMidUnlock(fLocked[i].mid);
        if (NqMidGetLocks(fLocked[i].mid) == 0) {
            NqMidDelete(fLocked[i].mid);
            fLocked[i] = fLocked[--fLockedCount];
        }
        return;
    }
    NQ_ASSERT_MSG(false, "Cannot unlock resource that has not been locked");
}

int32_t NqResourcesImpl::getCount() {
    return int32_t(fLayout.count);
}

NqResHandle NqResourcesImpl::getHandleAt(int32_t index) {
    if (index < 0 || uint32_t(index) >= fLayout.count) return NqResHandle{0, 0};
    uint32_t offset = word(4 * (uint32_t(index) + 3));
    return NqResHandle{uint32_t(index) + 4 + offset / 4, 0};
}

int32_t NqResourcesImpl::getTypeFirst(const char* typeName) {
    if (!fImage.fData || !typeName) return 0;
    char name[kOresTypeNameMax];
    for (uint32_t g = 0; g < fLayout.types; g++)
        if (groupName(g, name) && nq_strcmp(name, typeName) == 0)
            return int32_t(word(groupPos(g) + 4));
    return 0;
}

NqResHandle NqResourcesImpl::getHandleByType(const char* typeName, int32_t n) {
    if (!fImage.fData || !typeName || n < 0) return NqResHandle{0, 0};
    char name[kOresTypeNameMax];
    for (uint32_t g = 0; g < fLayout.types; g++) {
        if (!groupName(g, name) || nq_strcmp(name, typeName) != 0) continue;
        uint32_t pos = groupPos(g);
        if (uint32_t(n) >= word(pos + 8)) return NqResHandle{0, 0};
        return getHandleAt(int32_t(word(pos + 4)) + n);
    }
    return NqResHandle{0, 0};
}

int32_t NqResourcesImpl::getTypeCount() {
    return fImage.fData ? int32_t(fLayout.types) : 0;
}

void NqResourcesImpl::getTypeName(int32_t group, NqString* out) {
    char name[kOresTypeNameMax];
    if (!out) return;
    if (!fImage.fData || group < 0 || !groupName(uint32_t(group), name)) {
        out->set("");
        return;
    }
    out->set(name[0] == '/' ? name + 1 : name);
}
