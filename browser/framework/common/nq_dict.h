// Two small dictionaries searched linearly (a few dozen entries): NqMDict from C-string names
// to fixed-size values, both kept in handles, entries in the order names were first set; and
// NqRefDict from 32-bit keys to reference-counted objects, each holding one reference.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_mid.h"

class NqMDict {
  public:
    explicit NqMDict(int32_t elemSize);
    ~NqMDict();
    NqMDict(const NqMDict&) = delete;
    NqMDict& operator=(const NqMDict&) = delete;

    bool Set(const char* name, const void* value, void* oldValue);
    bool Get(const char* name, void* value);
    bool Remove(const char* name, void* value);
    // name receives a pointer into a copy the caller frees with NqFree (nil when not wanted).
    void GetAt(int32_t index, char** name, void* value);
    int32_t Count() const;
    void RemoveAll();

  private:
    int32_t Find(const char* name, uint32_t* offset, uint32_t* length);
    NqMID* fNames = nullptr;
    NqMID* fValues = nullptr;
    uint16_t fElemSize;
};

class NqRefDict {
  public:
    NqRefDict() = default;
    ~NqRefDict();
    NqRefDict(const NqRefDict&) = delete;
    NqRefDict& operator=(const NqRefDict&) = delete;

    NqRefCnt* Get(uint32_t key);
    bool Set(uint32_t key, NqRefCnt* object);
    void RemoveAll();
    int32_t Count() const;

    struct Pair {
        uint32_t fKey;
        NqRefCnt* fValue;
    };

  private:
    NqMID* fMID = nullptr;
};
