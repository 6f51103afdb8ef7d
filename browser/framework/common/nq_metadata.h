// The suite's named parameter list: a name and a chain of typed entries, newest first. An entry
// with the same name and type as a new one is replaced. The first entries live in storage inside
// the list (a bump area, emptied when the list is), the rest in suite-heap blocks of their own.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"

// The procedure of a pointer entry: with copy 1 it answers the pointer a copy stores (a new
// reference, a copied object); with copy 0 it releases the pointer.
using NqMetaPtrProc = void* (*)(void* ptr, int32_t copy, int32_t type);

// The hash of a parameter name: a rotate and exclusive-or per character.
constexpr uint32_t NqParamNameHashStep(uint32_t h, char c) {
    return ((h << 5) | (h >> 27)) ^ uint8_t(c);
}

// A parameter name fixed when the program is built, measured and hashed once (at compile time
// for a constant): lookups and additions under it skip that work. It names the same entries as
// its text does.
class NqParamName {
  public:
    explicit constexpr NqParamName(const char* text) : fText(text) {
        uint32_t h = 0;
        uint32_t n = 0;
        for (; text[n]; n++)
            h = NqParamNameHashStep(h, text[n]);
        fLength = n + 1;
        fHash = h;
    }
    constexpr const char* text() const { return fText; }
    constexpr uint32_t length() const { return fLength; } // with its NUL
    constexpr uint32_t hash() const { return fHash; }

  private:
    const char* fText;
    uint32_t fLength = 0;
    uint32_t fHash = 0;
};

class NqMetaData : public NqHeapObject {
  public:
    enum Type : int32_t {
        kBool = 0,
        kInt = 1,
        kScalar = 2,
        kPtr = 3,
        kBinary = 4,
        kString = 5,
        kMetaData = 6,
    };

    explicit NqMetaData(const char* name = nullptr);
    NqMetaData(const NqMetaData& other); // NqMetaData_copy
    ~NqMetaData();
    NqMetaData& operator=(const NqMetaData&) = delete;
    void assign(const NqMetaData& other);
    void swap(NqMetaData& other);

    void setName(const char* name);
    const char* name() const { return fName ? fName : ""; }
    bool isNamed(const char* name) const;

    void addBool(const char* name, bool value);
    void addInt(const char* name, int32_t value);
    void addIntArray(const char* name, int32_t count, const int32_t* values);
    void addScalar(const char* name, int32_t value);
    void addScalarArray(const char* name, int32_t count, const int32_t* values);
    void addPtr(const char* name, void* ptr);
    void addPtrWithProc(const char* name, void* ptr, NqMetaPtrProc proc, bool reference);
    void addBinary(const char* name, const void* bytes, int32_t size);
    void addString(const char* name, const char* text);
    void addMetaData(const char* name, const NqMetaData& list);
    void* addEntry(const char* name, int32_t type, int32_t count, const void* data, int32_t size);
    void addInt(const NqParamName& name, int32_t value);
    void addPtrWithProc(const NqParamName& name, void* ptr, NqMetaPtrProc proc, bool reference);

    bool findBool(const char* name, bool* value) const;
    bool findInt(const char* name, int32_t* value) const;
    bool findScalar(const char* name, int32_t* value) const;
    const int32_t* findIntArray(const char* name, int32_t* count, int32_t* copy) const;
    const int32_t* findScalarArray(const char* name, int32_t* count, int32_t* copy) const;
    bool findPtr(const char* name, void** ptr, NqMetaPtrProc* proc) const;
    const void* findBinary(const char* name, int32_t* size, void* copy) const;
    const char* findString(const char* name, int32_t* length) const;
    bool isString(const char* name, const char* text) const;
    const NqMetaData* findMetaData(const char* name, NqMetaData* copy) const;
    bool findBool(const NqParamName& name, bool* value) const;
    bool findInt(const NqParamName& name, int32_t* value) const;
    bool findPtr(const NqParamName& name, void** ptr, NqMetaPtrProc* proc) const;

    bool remove(const char* name, int32_t type);
    void removeAll();
    bool detachPtr(const char* name, void** ptr);
    bool detachPtr(const NqParamName& name, void** ptr);
    int32_t count() const;
    const char* getAt(int32_t index, int32_t* type, int32_t* count, const void** value, void** ptr,
                      NqMetaPtrProc* proc) const;
    bool equals(const NqMetaData& other) const;

    struct Entry;

  private:
    // An event's few parameters fit: three integers and a pointer under 22-character names.
    static constexpr uint32_t kInlineBytes = 224;

    Entry* find(const char* name, int32_t type) const;
    Entry* find(const NqParamName& name, int32_t type) const;
    void* addMeasured(const NqParamName& name, int32_t type, int32_t count, const void* data,
                      int32_t size);
    void copyFrom(const NqMetaData& other);
    Entry* allocEntry(size_t bytes);
    void freeEntry(Entry* e);
    bool holds(const Entry* e) const;
    void takeEntries(NqMetaData& from);
    char* fName = nullptr;
    Entry* fHead = nullptr;
    uint32_t fInlineUsed = 0;
    // A bit per type and one of 64 per name and type of the entries held (and perhaps of some
    // gone since; cleared when the list is empty): most lookups that miss answer at once.
    uint32_t fTypes = 0;
    uint64_t fNames = 0;
    alignas(8) uint8_t fInline[kInlineBytes];
};
