// The base of the engine's shared objects (blitters, transfer modes, colour tables, shaders and
// the like): a reference count that starts at 1. The release that finds the count at 1 deletes
// the object; a release below 1 throws (kNqExceptionType, kAglErrBadState).
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"

class hsGRefObject : public NqHeapObject {
  public:
    hsGRefObject() : fRefCnt(1) {}
    virtual ~hsGRefObject() {}
    hsGRefObject(const hsGRefObject&) = delete;
    hsGRefObject& operator=(const hsGRefObject&) = delete;

    void AddRef() { fRefCnt++; }
    void Release();
    int32_t RefCount() const { return fRefCnt; }

  protected:
    int32_t fRefCnt;
};

// Sets *slot to object with a reference added first, then releases the old one (so setting the
// same object again is safe).
template <typename T> void hsGRefAssign(T** slot, T* object) {
    if (object) object->AddRef();
    if (*slot) (*slot)->Release();
    *slot = object;
}
template <typename T> void hsGRefClear(T** slot) {
    if (*slot) (*slot)->Release();
    *slot = nullptr;
}
