// What the event module uses of its neighbours that are built elsewhere: the app contexts of
// the calling thread (nq_appctx.h), the tag list of the toolkit (a stand-in in
// event_standin.cpp until it exists), and the event loop's wake and run-level switch of the device layer (dev_loop.h).
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"
#include "ruda/klvn/devlayer/dev_loop.h"

class NqRefCnt;

#include "browser/framework/apps/nq_appctx.h"


// Tagged values in a memory handle. Kinds: 0 a plain word, 1 a reference-counted object and
// 2 a memory handle, each of the last two holding one reference of its own.
class NqMTagList {
  public:
    enum Kind : int32_t { kWord = 0, kRefCnt = 1, kMid = 2 };
    NqMTagList() = default;
    ~NqMTagList();
    NqMTagList(const NqMTagList&) = delete;
    NqMTagList& operator=(const NqMTagList&) = delete;

    bool find(int32_t tag, uintptr_t* value) const;
    NqRefCnt* findRefCnt(int32_t tag) const;
    NqMID* findMid(int32_t tag) const;
    // Replaces an entry of the same tag (releasing what it held); objects and handles get a
    // reference of the list's own.
    void addWord(int32_t tag, uintptr_t value);
    void addRefCnt(int32_t tag, NqRefCnt* object);
    void addMid(int32_t tag, NqMID* mid);
    bool remove(int32_t tag);
    void clear();
    NqMID* handle() const { return fMID; }

  private:
    void add(int32_t tag, int32_t kind, uintptr_t value);
    NqMID* fMID = nullptr;
};
