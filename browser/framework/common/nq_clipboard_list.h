// NqClipboardList: the most recent strings (file paths, in the content manager's use) with one
// mode word, exchanged with the device clipboard as a block {u32 mode, string bag serial}.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string_bag.h"

class NqClipboardList {
  public:
    static constexpr int32_t kMaxEntries = 99;
    static constexpr int32_t kClipboardFormat = 1;

    NqClipboardList() = default;
    int32_t count() const { return fBag.count(); }
    bool add(const char* text); // to the front; an equal entry moves there
    uint32_t mode() const { return fMode; }
    void setMode(uint32_t mode) { fMode = mode; }
    const NqStringBag& bag() const { return fBag; }

    NqMID* serialize() const; // a new handle
    bool deserialize(const void* block, int32_t size);
    bool load(); // from the device clipboard; false when it holds nothing
    void save() const;

    class Iterator {
      public:
        explicit Iterator(const NqClipboardList& list) : fIt(list.fBag) {}
        const char* next(int32_t* length) {
            int32_t offset;
            return fIt.next(&offset, length);
        }
        void reset() { fIt.reset(); }

      private:
        NqStringBag::Iterator fIt;
    };

  private:
    NqStringBag fBag;
    uint32_t fMode = 0;
};
