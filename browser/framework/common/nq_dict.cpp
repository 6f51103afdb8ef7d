#include "browser/framework/common/nq_dict.h"

#include <cstring>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/memory/nq_heap.h"

namespace {
constexpr uint32_t kRecordExtra = 3; // 16-bit big-endian length and the NUL
}

NqMDict::NqMDict(int32_t elemSize) : fElemSize(uint16_t(elemSize)) {
    NQ_ASSERT(elemSize > 0);
}

NqMDict::~NqMDict() {
    RemoveAll();
}

int32_t NqMDict::Count() const {
    return NqArrayMid_Count(fValues);
}

// The entry index of a name, with its record's offset and total length; -1 when absent.
int32_t NqMDict::Find(const char* name, uint32_t* offset, uint32_t* length) {
    if (!fNames) return -1;
    uint32_t len = uint32_t(strlen(name));
    NqAutoMidLock lock(fNames);
    const uint8_t* buf = static_cast<const uint8_t*>(lock.ptr());
    uint32_t size = uint32_t(NqMidGetSize(fNames));
    int32_t index = 0;
    for (uint32_t p = 0; p + 2 <= size; index++) {
        uint32_t n = uint32_t(buf[p] << 8 | buf[p + 1]);
        if (n == 0) break;
        if (p + n + kRecordExtra > size) break; // damaged: stop at the handle's end
        if (n == len && buf[p + 2] == uint8_t(name[0]) && memcmp(buf + p + 2, name, len) == 0) {
            if (offset) *offset = p;
            if (length) *length = n + kRecordExtra;
            return index;
        }
        p += n + kRecordExtra;
    }
    return -1;
}

bool NqMDict::Set(const char* name, const void* value, void* oldValue) {
    if (!NQ_CHECK(name && value)) return false;
    size_t len = strlen(name);
    if (!NQ_CHECK_MSG(len > 0 && len <= 0xFFFF, "NqToU16(strlen(name))")) return false;
    NqAutoMidArrayEditor values(&fValues, fElemSize);
    int32_t index = Find(name, nullptr, nullptr);
    if (index >= 0) {
        if (oldValue) values.Read(index, 1, oldValue);
        values.Write(index, 1, value, kNqMemSeverityFatal);
        return false;
    }
    if (!fNames) {
        fNames = NqMidNew(2);
        uint8_t* t = static_cast<uint8_t*>(NqMidGetPtr(fNames));
        t[0] = t[1] = 0;
    }
    NqAutoMidLock lock(fNames);
    uint32_t size = uint32_t(NqMidGetSize(fNames));
    uint8_t* buf = static_cast<uint8_t*>(
        NqMidResizeLocked(fNames, int32_t(size + uint32_t(len) + kRecordExtra)));
    NQ_ASSERT(buf[size - 1] == 0 && buf[size - 2] == 0);
    uint8_t* r = buf + size - 2;
    r[0] = uint8_t(len >> 8);
    r[1] = uint8_t(len);
    memcpy(r + 2, name, len + 1);
    r[2 + len + 1] = 0;
    r[2 + len + 2] = 0;
    values.Write(-1, 1, value, kNqMemSeverityFatal);
    return true;
}

bool NqMDict::Get(const char* name, void* value) {
    if (!NQ_CHECK(name != nullptr)) return false;
    int32_t index = Find(name, nullptr, nullptr);
    if (index < 0) return false;
    if (value) {
        NqAutoMidArray view(fValues, fElemSize);
        memcpy(value, view[index], fElemSize);
    }
    return true;
}

bool NqMDict::Remove(const char* name, void* value) {
    if (!NQ_CHECK(name != nullptr)) return false;
    uint32_t offset = 0, length = 0;
    int32_t index = Find(name, &offset, &length);
    if (index < 0) return false;
    bool last;
    {
        NqAutoMidArrayEditor values(&fValues, fElemSize);
        values.Remove(index, 1, value);
        last = values.count() == 0;
    }
    if (last) {
        NqMidDelete(fNames);
        fNames = nullptr;
        return true;
    }
    {
        NqAutoMidLock lock(fNames);
        uint8_t* buf = static_cast<uint8_t*>(lock.ptr());
        uint32_t size = uint32_t(NqMidGetSize(fNames));
        NQ_ASSERT(size >= offset + length);
        memmove(buf + offset, buf + offset + length, size - offset - length);
    }
    NqMidResize(fNames, NqMidGetSize(fNames) - int32_t(length));
    return true;
}

void NqMDict::GetAt(int32_t index, char** name, void* value) {
    if (!NQ_CHECK(index >= 0 && index < NqArrayMid_Count(fValues))) return;
    if (name) {
        NqAutoMidLock lock(fNames);
        const uint8_t* buf = static_cast<const uint8_t*>(lock.ptr());
        uint32_t p = 0;
        for (int32_t i = 0; i < index; i++) {
            uint32_t n = uint32_t(buf[p] << 8 | buf[p + 1]);
            NQ_ASSERT(n > 0);
            p += n + kRecordExtra;
        }
        uint32_t n = uint32_t(buf[p] << 8 | buf[p + 1]);
        char* copy = static_cast<char*>(NqMallocEx(int32_t(n + 1), kNqMemSeverityFatal));
        memcpy(copy, buf + p + 2, n + 1);
        *name = copy;
    }
    if (value) {
        NqAutoMidArray view(fValues, fElemSize);
        memcpy(value, view[index], fElemSize);
    }
}

void NqMDict::RemoveAll() {
    if (!fNames) NQ_ASSERT(fValues == nullptr);
    NqMidDelete(fNames);
    NqMidDelete(fValues);
    fNames = fValues = nullptr;
}

// --- NqRefDict --------------------------------------------------------------------------------

NqRefDict::~NqRefDict() {
    RemoveAll();
    if (fMID) {
        NQ_ASSERT(NqMidGetRefs(fMID) == 1);
        NqMidDelete(fMID);
        fMID = nullptr;
    }
}

int32_t NqRefDict::Count() const {
    return NqArrayMid_Count(fMID);
}

NqRefCnt* NqRefDict::Get(uint32_t key) {
    if (!fMID) return nullptr;
    NqAutoMidArray pairs(fMID, int32_t(sizeof(Pair)));
    for (int32_t i = 0; i < pairs.count(); i++)
        if (pairs.get<Pair>(i).fKey == key) return pairs.get<Pair>(i).fValue;
    return nullptr;
}

bool NqRefDict::Set(uint32_t key, NqRefCnt* object) {
    int32_t found = -1;
    if (fMID) {
        NqAutoMidArray pairs(fMID, int32_t(sizeof(Pair)));
        for (int32_t i = 0; i < pairs.count() && found < 0; i++)
            if (pairs.get<Pair>(i).fKey == key) found = i;
    }
    if (found < 0 && !object) return false;
    NqAutoMidArrayEditor pairs(&fMID, int32_t(sizeof(Pair)));
    if (found >= 0) {
        Pair* p = static_cast<Pair*>(pairs.at(found));
        NQ_ASSERT_MSG(p->fValue, "pair->fValue");
        if (p->fValue == object) return false;
        if (!object) {
            NqRefCnt* old = p->fValue;
            pairs.RemoveAt(found, nullptr);
            if (old) old->Release();
            return true;
        }
        object->AddRef();
        NqRefCnt* old = p->fValue;
        p->fValue = object;
        if (old) old->Release();
        return true;
    }
    Pair pair = {key, object};
    object->AddRef();
    if (!pairs.Write(-1, 1, &pair, kNqMemSeverityFatal)) {
        object->Release();
        return false;
    }
    return true;
}

void NqRefDict::RemoveAll() {
    if (!fMID) return;
    int32_t n = NqArrayMid_Count(fMID);
    for (int32_t i = n - 1; i >= 0; i--) {
        NqRefCnt* o;
        {
            NqAutoMidArray pairs(fMID, int32_t(sizeof(Pair)));
            o = pairs.get<Pair>(i).fValue;
        }
        NQ_ASSERT_MSG(o, "pairs[i].fValue");
        if (o) o->Release();
    }
    NqAutoMidArrayEditor pairs(&fMID, int32_t(sizeof(Pair)));
    pairs.SetCount(0, kNqMemSeverityFatal);
}
