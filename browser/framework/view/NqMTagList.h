// A compact list of tagged values in one memory handle, where event sinks and views keep their
// optional attachments. Each item is {tag, type, value}; a tag occurs at most once and lookups
// run from the last item to the first. Type 0 is a plain word, type 1 a reference-counted
// object and type 2 a memory handle; for the last two the list holds one reference of its own.
// The handle is made when the first item is added and freed when the last one goes.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"

class NqRefCnt;

class NqMTagList {
  public:
    enum Type : uint16_t { kWord_Type = 0, kRefCnt_Type = 1, kMid_Type = 2, kTypeCount = 3 };

    NqMTagList() = default;
    ~NqMTagList();
    NqMTagList(const NqMTagList&) = delete;
    NqMTagList& operator=(const NqMTagList&) = delete;

    // The value kept under the tag, 0 when there is none; a tag kept with another type is
    // reported and gives 0.
    uintptr_t find(uint16_t tag, uint16_t type) const {
        // A tag whose bit is clear is answered here, without a call.
        return (fTagBits & tagBit(tag)) ? findKept(tag, type) : 0;
    }
    // Keeps the value under the tag and answers the one it replaces (0 for none): a 0 value
    // removes the tag, the value already kept changes nothing, otherwise the new value gets
    // its reference and the old one loses its own.
    uintptr_t set(uint16_t tag, uintptr_t value, uint16_t type);
    // Takes the tag out and answers what it held (its reference already dropped), 0 for none.
    uintptr_t remove(uint16_t tag, uint16_t type);
    // Drops every item, last first.
    void clear();

    int32_t count() const;
    NqMID* handle() const { return fMID; }

    NqRefCnt* findRefCnt(uint16_t tag) const {
        return reinterpret_cast<NqRefCnt*>(find(tag, kRefCnt_Type));
    }
    NqMID* findMid(uint16_t tag) const { return reinterpret_cast<NqMID*>(find(tag, kMid_Type)); }

  private:
    // One bit per tag (the tag's low 5 bits) for every tag added since the list was last empty:
    // a tag whose bit is clear is not in the list, and its lookup takes no lock.
    static uint32_t tagBit(uint16_t tag) { return uint32_t(1) << (tag & 31); }
    // The lookup of a tag whose bit is set.
    uintptr_t findKept(uint16_t tag, uint16_t type) const;

    NqMID* fMID = nullptr;
    uint32_t fTagBits = 0;
};
