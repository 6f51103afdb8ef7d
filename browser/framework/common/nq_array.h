// Arrays: NqTArray, a growable array of plain elements in suite-heap storage, and arrays kept
// inside a movable handle as {MBlockHeader (8 bytes), elements}, read through NqAutoMidArray and
// edited through NqAutoMidArrayEditor. The element size of a handle array is not stored: every user
// supplies it. A handle-array variable is nil or a handle with at least one element in use.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/memory/nq_mid.h"

template <typename T> class NqTArray {
  public:
    NqTArray() = default;
    ~NqTArray() { Free(); }
    NqTArray(const NqTArray&) = delete;
    NqTArray& operator=(const NqTArray&) = delete;

    int32_t count() const { return fUseCount; }
    bool empty() const { return fUseCount == 0; }
    int32_t allocated() const { return fAlloc; }
    T& operator[](int32_t index) {
        NQ_ASSERT(unsigned(index) < unsigned(fUseCount));
        return fElems[index];
    }
    T& top() {
        NQ_ASSERT(fUseCount > 0);
        return fElems[fUseCount - 1];
    }
    void Insert(int32_t index, const T& element) {
        if (!NQ_CHECK(unsigned(index) <= unsigned(fUseCount))) return;
        if (fUseCount + 1 > fAlloc) {
            int32_t n = fAlloc ? fAlloc : fUseCount + 1;
            do
                n *= 2;
            while (n < fUseCount + 1);
            T* grown = static_cast<T*>(NqOperatorNew(size_t(n) * sizeof(T)));
            if (fElems) {
                memcpy(static_cast<void*>(grown), fElems, size_t(index) * sizeof(T));
                memcpy(static_cast<void*>(grown + index + 1), fElems + index,
                       size_t(fUseCount - index) * sizeof(T));
                NqOperatorDelete(fElems);
            }
            fElems = grown;
            fAlloc = n;
        } else {
            memmove(static_cast<void*>(fElems + index + 1), fElems + index,
                    size_t(fUseCount - index) * sizeof(T));
        }
        fElems[index] = element;
        fUseCount++;
    }
    void Append(const T& element) { Insert(fUseCount, element); }
    void RemoveAt(int32_t index) {
        if (!NQ_CHECK(unsigned(index) < unsigned(fUseCount))) return;
        if (fUseCount == 1) {
            Free();
            return;
        }
        memmove(static_cast<void*>(fElems + index), fElems + index + 1,
                size_t(fUseCount - index - 1) * sizeof(T));
        fUseCount--;
    }
    void RemoveAtUnordered(int32_t index) {
        if (!NQ_CHECK(unsigned(index) < unsigned(fUseCount))) return;
        if (fUseCount == 1) {
            Free();
            return;
        }
        fElems[index] = fElems[fUseCount - 1];
        fUseCount--;
    }
    // The storage is replaced, not copied: callers refill it.
    void SetCount(int32_t n) {
        if (n <= 0) {
            Free();
            return;
        }
        int32_t old = fUseCount;
        if (n > fAlloc) {
            NQ_ASSERT((n) > 0);
            if (fElems) NqOperatorDelete(fElems);
            fElems = static_cast<T*>(NqOperatorNew(size_t(n) * sizeof(T)));
            fAlloc = n;
            old = 0;
        }
        if constexpr (std::is_pointer_v<T>)
            for (int32_t i = old; i < n; i++)
                fElems[i] = nullptr;
        fUseCount = n;
    }

  private:
    void Free() {
        if (fElems) NqOperatorDelete(fElems);
        fElems = nullptr;
        fUseCount = fAlloc = 0;
    }
    T* fElems = nullptr;
    int32_t fUseCount = 0;
    int32_t fAlloc = 0;
};

// The header of a handle array. Its padding keeps the elements 8-aligned: they may hold host
// pointers.
struct MBlockHeader {
    uint16_t count;
    uint16_t allocated;
    uint32_t reserved;
};

int32_t NqArrayMid_Count(const NqMID* mid);
int32_t NqArrayMid_ElemSize(const NqMID* mid);
void* NqArrayMid_Lock(NqMID* mid, int32_t* count);

// Runs fn(element, index) on a handle array's elements from the last to the first until it
// answers true; the index it stopped at, or -1. The elements are copied out a chunk at a time
// under the handles' lock, so the walk neither pins the handle nor needs a cleanup frame; the
// caller keeps the array from changing meanwhile. A short array is one read.
template <typename T, typename F> int32_t NqArrayMid_FindLast(NqMID* mid, F fn) {
    constexpr int32_t kChunk = 16;
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);
    if (!mid) return -1;
    struct Head {
        MBlockHeader header;
        T elements[kChunk];
    } head;
    int32_t got = NqMidRead(mid, 0, int32_t(sizeof head), &head);
    if (got < int32_t(sizeof(MBlockHeader))) return -1;
    T chunk[kChunk];
    for (int32_t end = head.header.count; end > 0;) {
        int32_t start = end > kChunk ? end - kChunk : 0;
        const T* at = head.elements; // at[0] is element `first`
        int32_t first = 0;
        int32_t bytes = (end - start) * int32_t(sizeof(T));
        int32_t offset = int32_t(sizeof(MBlockHeader)) + start * int32_t(sizeof(T));
        if (start > 0 || got < offset + bytes) {
            if (NqMidRead(mid, offset, bytes, chunk) != bytes) return -1;
            at = chunk;
            first = start;
        }
        for (int32_t i = end - 1; i >= start; i--)
            if (fn(at[i - first], i)) return i;
        end = start;
    }
    return -1;
}

// A read view: the handle stays locked while the view lives.
class NqAutoMidArray : public NqStackCleanup {
  public:
    NqAutoMidArray(NqMID* mid, int32_t elemSize);
    ~NqAutoMidArray() override;
    int32_t count() const { return fCount; }
    void* operator[](int32_t index);
    template <typename T> T& get(int32_t index) { return *static_cast<T*>((*this)[index]); }
    void Move(int32_t oldIndex, int32_t newIndex);
    void Release();

  private:
    NqMID* fMID;
    uint8_t* fElem;
    uint16_t fCount;
    uint16_t fElemSize;
};

// An editor of the caller's handle variable: binding a nil variable makes a 4-byte handle;
// unbinding an emptied array drops it and sets the variable back to nil.
class NqAutoMidArrayEditor : public NqStackCleanup {
  public:
    NqAutoMidArrayEditor(NqMID** variable, int32_t elemSize);
    ~NqAutoMidArrayEditor() override;
    int32_t count() const;
    int32_t allocated() const;
    void* at(int32_t index);
    void* begin();
    void* end();
    void* Insert(int32_t index, int32_t severity);
    void* InsertSpace(int32_t index, int32_t count, int32_t severity);
    bool Write(int32_t index, int32_t count, const void* source, int32_t severity);
    void Read(int32_t index, int32_t count, void* destination);
    void Remove(int32_t index, int32_t count, void* destination);
    void RemoveAt(int32_t index, void* destination);
    void Move(int32_t oldIndex, int32_t newIndex);
    bool Reserve(int32_t allocated, int32_t severity);
    void* SetCount(int32_t count, int32_t severity);
    int32_t Compact();
    void Unbind();

  private:
    void* Realloc(int32_t count, int32_t allocated, int32_t severity);
    MBlockHeader* header() const;
    NqMID** fMID;
    uint16_t fElemSize;
};

// An owning member: the destructor deletes the handle (it must hold the only reference).
class NqMidArrayMember {
  public:
    NqMidArrayMember() = default;
    ~NqMidArrayMember();
    NqMID* fMID = nullptr;
};

// Holds one reference to a handle.
class NqAutoMid {
  public:
    NqAutoMid() = default;
    NqAutoMid(NqMID* mid, bool addRef);
    virtual ~NqAutoMid();
    NqMID* get() const { return fMID; }
    void Set(NqMID* mid);
    void Adopt(NqMID* mid);
    void Clear();
    NqMID* Detach();
    NqAutoMid(const NqAutoMid&) = delete;
    NqAutoMid& operator=(const NqAutoMid&) = delete;

  protected:
    NqMID* fMID = nullptr;
};

// A stack guard owning one reference.
class NqAutoMidRef : public NqStackCleanup {
  public:
    explicit NqAutoMidRef(NqMID* mid = nullptr) : fMID(mid) {}
    ~NqAutoMidRef() override;
    NqMID* get() const { return fMID; }
    void Set(NqMID* mid);
    void Adopt(NqMID* mid);
    NqMID* Detach();

  private:
    NqMID* fMID;
};

// A stack guard holding one lock.
class NqAutoMidLock : public NqStackCleanup {
  public:
    explicit NqAutoMidLock(NqMID* mid = nullptr);
    ~NqAutoMidLock() override;
    void* ptr() const { return fPtr; }
    void* Set(NqMID* mid);
    NqMID* Detach();

  private:
    NqMID* fMID;
    void* fPtr;
};
