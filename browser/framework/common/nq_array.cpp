#include "browser/framework/common/nq_array.h"

#include "browser/framework/memory/nq_heap.h"

namespace {

constexpr int32_t kHeader = int32_t(sizeof(MBlockHeader));
constexpr int32_t kStackElement = 16;

MBlockHeader* header_of(const NqMID* mid) {
    return static_cast<MBlockHeader*>(NqMidGetPtr(mid));
}

bool size_invariant(const NqMID* mid, int32_t elemSize) {
    MBlockHeader* h = header_of(mid);
    return h && elemSize * h->allocated + kHeader == NqMidGetSize(mid);
}

// Shifts the elements between two positions by one toward the old one and stores the moved
// element at the new position.
void move_element(uint8_t* elems, int32_t elemSize, int32_t oldIndex, int32_t newIndex) {
    if (oldIndex == newIndex) return;
    uint8_t local[kStackElement];
    uint8_t* saved =
        elemSize <= kStackElement ? local : static_cast<uint8_t*>(NqMallocEx(elemSize, 4));
    memcpy(saved, elems + oldIndex * elemSize, size_t(elemSize));
    if (oldIndex < newIndex)
        memmove(elems + oldIndex * elemSize, elems + (oldIndex + 1) * elemSize,
                size_t((newIndex - oldIndex) * elemSize));
    else
        memmove(elems + (newIndex + 1) * elemSize, elems + newIndex * elemSize,
                size_t((oldIndex - newIndex) * elemSize));
    memcpy(elems + newIndex * elemSize, saved, size_t(elemSize));
    if (saved != local) NqFree(saved);
}

} // namespace

int32_t NqArrayMid_Count(const NqMID* mid) {
    MBlockHeader* h = mid ? header_of(mid) : nullptr;
    return h ? h->count : 0;
}

int32_t NqArrayMid_ElemSize(const NqMID* mid) {
    MBlockHeader* h = mid ? header_of(mid) : nullptr;
    if (!h || h->allocated == 0) {
        NqAssertFailed("GetBlockAlloc(block) == 0", __FILE__, __LINE__);
        return -1;
    }
    return (NqMidGetSize(mid) - kHeader) / h->allocated;
}

void* NqArrayMid_Lock(NqMID* mid, int32_t* count) {
    if (!mid) {
        if (count) *count = 0;
        return nullptr;
    }
    MBlockHeader* h = static_cast<MBlockHeader*>(NqMidLock(mid));
    if (count) *count = h ? h->count : 0;
    return h ? h + 1 : nullptr;
}

// --- read view --------------------------------------------------------------------------------

NqAutoMidArray::NqAutoMidArray(NqMID* mid, int32_t elemSize)
    : fMID(mid), fElem(nullptr), fCount(0), fElemSize(uint16_t(elemSize)) {
    NQ_ASSERT(elemSize > 0);
    if (!mid) return;
    NQ_ASSERT_MSG(size_invariant(mid, elemSize),
                  "elemSize * GetBlockAlloc(block) + sizeof(MBlockHeader) == midSize");
    MBlockHeader* h = static_cast<MBlockHeader*>(NqMidLock(mid));
    if (!h) return;
    fElem = reinterpret_cast<uint8_t*>(h + 1);
    fCount = h->count;
}

NqAutoMidArray::~NqAutoMidArray() {
    if (fMID)
        NqMidUnlock(fMID);
    else {
        NQ_ASSERT(fElem == nullptr);
        NQ_ASSERT(fCount == 0);
    }
}

void* NqAutoMidArray::operator[](int32_t index) {
    if (!NQ_CHECK(unsigned(index) < unsigned(fCount))) return nullptr;
    return fElem + index * fElemSize;
}

void NqAutoMidArray::Move(int32_t oldIndex, int32_t newIndex) {
    if (!NQ_CHECK(fMID)) return;
    if (!NQ_CHECK(oldIndex >= 0 && oldIndex < fCount) ||
        !NQ_CHECK(newIndex >= 0 && newIndex < fCount))
        return;
    move_element(fElem, fElemSize, oldIndex, newIndex);
}

void NqAutoMidArray::Release() {
    if (fMID) NqMidUnlock(fMID);
    fMID = nullptr;
    fElem = nullptr;
    fCount = 0;
}

// --- editor -----------------------------------------------------------------------------------

NqAutoMidArrayEditor::NqAutoMidArrayEditor(NqMID** variable, int32_t elemSize)
    : fMID(variable), fElemSize(uint16_t(elemSize)) {
    NQ_ASSERT(elemSize > 0);
    if (!*fMID) {
        NqMID* m = NqMidNew(kHeader);
        static_cast<MBlockHeader*>(NqMidGetPtr(m))[0] = {0, 0, 0};
        *fMID = m;
    }
    NqMidLock(*fMID);
    NQ_ASSERT(fMID && *fMID);
    NQ_ASSERT_MSG(size_invariant(*fMID, elemSize),
                  "GetBlockAlloc(ptr) * elemSize + sizeof(MBlockHeader) == NqMidGetSize(mid)");
}

NqAutoMidArrayEditor::~NqAutoMidArrayEditor() {
    Unbind();
}

MBlockHeader* NqAutoMidArrayEditor::header() const {
    return fMID ? header_of(*fMID) : nullptr;
}

int32_t NqAutoMidArrayEditor::count() const {
    MBlockHeader* h = header();
    return h ? h->count : 0;
}

int32_t NqAutoMidArrayEditor::allocated() const {
    MBlockHeader* h = header();
    return h ? h->allocated : 0;
}

void* NqAutoMidArrayEditor::at(int32_t index) {
    if (!NQ_CHECK(index >= 0 && index < this->count())) return nullptr;
    return reinterpret_cast<uint8_t*>(header() + 1) + index * fElemSize;
}

void* NqAutoMidArrayEditor::begin() {
    return header() ? header() + 1 : nullptr;
}

void* NqAutoMidArrayEditor::end() {
    return header() ? reinterpret_cast<uint8_t*>(header() + 1) + count() * fElemSize : nullptr;
}

void* NqAutoMidArrayEditor::Realloc(int32_t c, int32_t a, int32_t severity) {
    MBlockHeader* h = header();
    NQ_ASSERT(a < 0 || c <= a); // an allocated count given is at least the count
    if (c < 0) c = h->count;
    if (a < 0) a = h->allocated;
    if (c == 0 && a == 0) {
        SetCount(0, severity);
        return nullptr;
    }
    if (a < c) a = c + c / 2;
    if (a > 65535) a = 65535;
    if (c > a) return nullptr;
    int32_t sev = severity == kNqMemSeverityFatal && a > c ? 3 : severity;
    void* p = NqMidResizeLockedEx(*fMID, kHeader + a * fElemSize, sev);
    if (p) {
        static_cast<MBlockHeader*>(p)[0] = {uint16_t(c), uint16_t(a), 0};
        return p;
    }
    if (a > c) {
        p = NqMidResizeLockedEx(*fMID, kHeader + c * fElemSize, severity);
        if (p) static_cast<MBlockHeader*>(p)[0] = {uint16_t(c), uint16_t(c), 0};
    }
    return p;
}

void* NqAutoMidArrayEditor::InsertSpace(int32_t index, int32_t n, int32_t severity) {
    if (!NQ_CHECK(n >= 0)) return nullptr;
    int32_t cur = count();
    if (index < 0) index = cur;
    if (!NQ_CHECK(index <= cur)) return nullptr;
    if (n == 0) return reinterpret_cast<uint8_t*>(header() + 1) + index * fElemSize;
    if (cur + n > 65535) return NqMemOutOfMemory(-1, severity);
    if (cur + n > allocated()) {
        if (!Realloc(cur + n, -1, severity)) return nullptr;
    } else {
        header()->count = uint16_t(cur + n);
    }
    uint8_t* e = reinterpret_cast<uint8_t*>(header() + 1);
    memmove(e + (index + n) * fElemSize, e + index * fElemSize, size_t((cur - index) * fElemSize));
    return e + index * fElemSize;
}

void* NqAutoMidArrayEditor::Insert(int32_t index, int32_t severity) {
    return InsertSpace(index, 1, severity);
}

bool NqAutoMidArrayEditor::Write(int32_t index, int32_t n, const void* source, int32_t severity) {
    if (!NQ_CHECK(n >= 0) || !NQ_CHECK(n == 0 || source != nullptr)) return false;
    if (n == 0) return true;
    void* dst;
    if (index == -1) {
        dst = InsertSpace(-1, n, severity);
        if (!dst) return false;
    } else {
        if (!NQ_CHECK_MSG(index >= 0 && index + n <= count(),
                          "index >= 0 && index + count <= GetBlockCount(dst)"))
            return false;
        dst = at(index);
    }
    memcpy(dst, source, size_t(n * fElemSize));
    return true;
}

void NqAutoMidArrayEditor::Read(int32_t index, int32_t n, void* destination) {
    if (!NQ_CHECK(n >= 0) || !NQ_CHECK(n == 0 || destination != nullptr)) return;
    if (n == 0) return;
    if (!NQ_CHECK_MSG(index >= 0 && index + n <= count(),
                      "index >= 0 && index + count <= GetBlockCount(src)"))
        return;
    memcpy(destination, at(index), size_t(n * fElemSize));
}

void NqAutoMidArrayEditor::Remove(int32_t index, int32_t n, void* destination) {
    int32_t total = count();
    if (!NQ_CHECK_MSG(index >= 0 && n >= 0 && index + n <= total,
                      "index >= 0 && count >= 0 && index + count <= totalCount"))
        return;
    if (n == 0) return;
    uint8_t* e = reinterpret_cast<uint8_t*>(header() + 1);
    if (destination) memcpy(destination, e + index * fElemSize, size_t(n * fElemSize));
    if (n == total) {
        SetCount(0, kNqMemSeverityFatal);
        return;
    }
    memmove(e + index * fElemSize, e + (index + n) * fElemSize,
            size_t((total - index - n) * fElemSize));
    header()->count = uint16_t(total - n);
}

void NqAutoMidArrayEditor::RemoveAt(int32_t index, void* destination) {
    int32_t total = count();
    if (!NQ_CHECK(index >= 0 && index < total)) return;
    uint8_t* e = reinterpret_cast<uint8_t*>(header() + 1);
    if (destination) memcpy(destination, e + index * fElemSize, fElemSize);
    if (total == 1) {
        SetCount(0, kNqMemSeverityFatal);
        return;
    }
    memcpy(e + index * fElemSize, e + (total - 1) * fElemSize, fElemSize);
    header()->count = uint16_t(total - 1);
}

void NqAutoMidArrayEditor::Move(int32_t oldIndex, int32_t newIndex) {
    int32_t n = count();
    if (!NQ_CHECK_MSG(oldIndex >= 0 && oldIndex < n,
                      "oldIndex >= 0 && oldIndex < GetBlockCount(ptr)") ||
        !NQ_CHECK_MSG(newIndex >= 0 && newIndex < n,
                      "newIndex >= 0 && newIndex < GetBlockCount(ptr)"))
        return;
    move_element(reinterpret_cast<uint8_t*>(header() + 1), fElemSize, oldIndex, newIndex);
}

bool NqAutoMidArrayEditor::Reserve(int32_t a, int32_t severity) {
    if (!NQ_CHECK(a >= 0 && a <= 65535)) return false;
    if (allocated() >= a) return true;
    return Realloc(-1, a, severity) != nullptr;
}

void* NqAutoMidArrayEditor::SetCount(int32_t n, int32_t severity) {
    if (!NQ_CHECK(n >= 0 && n <= 65535)) return nullptr;
    if (n > 0) {
        void* p = Realloc(n, n, severity);
        return p ? static_cast<MBlockHeader*>(p) + 1 : nullptr;
    }
    if (allocated() > 0 || count() > 0) {
        header()[0] = {0, 0, 0};
        NqMidResize(*fMID, kHeader);
    }
    return nullptr;
}

int32_t NqAutoMidArrayEditor::Compact() {
    int32_t c = count(), a = allocated();
    NQ_ASSERT(c <= a);
    if (c < a) Realloc(c, c, kNqMemSeverityFatal);
    return a - c;
}

void NqAutoMidArrayEditor::Unbind() {
    if (!fMID) return;
    NqMID* m = *fMID;
    if (m) {
        int32_t c = count();
        NqMidUnlock(m);
        if (c == 0 && NqMidGetLocks(m) == 0) {
            NqMidUnref(m);
            *fMID = nullptr;
        }
    }
    fMID = nullptr;
}

// --- holders and guards -----------------------------------------------------------------------

NqMidArrayMember::~NqMidArrayMember() {
    if (!fMID) return;
    NQ_ASSERT(NqMidGetRefs(fMID) == 1);
    NqMidDelete(fMID);
}

NqAutoMid::NqAutoMid(NqMID* mid, bool addRef) : fMID(mid) {
    if (mid && addRef) NqMidRef(mid);
}

NqAutoMid::~NqAutoMid() {
    Clear();
}

void NqAutoMid::Set(NqMID* mid) {
    if (mid == fMID) return;
    if (mid) NqMidRef(mid);
    NqMidUnref(fMID);
    fMID = mid;
}

void NqAutoMid::Adopt(NqMID* mid) {
    NQ_ASSERT(fMID != mid || NqMidGetRefs(fMID) > 1);
    NqMidUnref(fMID);
    fMID = mid;
}

void NqAutoMid::Clear() {
    NqMidUnref(fMID);
    fMID = nullptr;
}

NqMID* NqAutoMid::Detach() {
    NqMID* m = fMID;
    fMID = nullptr;
    return m;
}

NqAutoMidRef::~NqAutoMidRef() {
    NqMidUnref(fMID);
}

void NqAutoMidRef::Set(NqMID* mid) {
    if (mid == fMID) return;
    if (mid) NqMidRef(mid);
    NqMidUnref(fMID);
    fMID = mid;
}

void NqAutoMidRef::Adopt(NqMID* mid) {
    NQ_ASSERT(fMID != mid || NqMidGetRefs(fMID) > 1);
    NqMidUnref(fMID);
    fMID = mid;
}

NqMID* NqAutoMidRef::Detach() {
    NqMID* m = fMID;
    fMID = nullptr;
    return m;
}

NqAutoMidLock::NqAutoMidLock(NqMID* mid) : fMID(mid), fPtr(mid ? NqMidLock(mid) : nullptr) {}

NqAutoMidLock::~NqAutoMidLock() {
    if (fMID) NqMidUnlock(fMID);
}

void* NqAutoMidLock::Set(NqMID* mid) {
    void* p = mid ? NqMidLock(mid) : nullptr;
    if (fMID) NqMidUnlock(fMID);
    fMID = mid;
    fPtr = p;
    return p;
}

NqMID* NqAutoMidLock::Detach() {
    NqMID* m = fMID;
    if (m) NqMidUnlock(m);
    fMID = nullptr;
    fPtr = nullptr;
    return m;
}
