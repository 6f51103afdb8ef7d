// Reference-counted objects: the creator holds the first reference; the release that finds the
// count at 1 destroys the object (through Destroy, which classes may replace). Counts are not
// atomic (see NqRefCntLockedAddRef for objects shared between threads).
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_heap_object.h"

class NqRefCnt : public NqHeapObject {
  public:
    NqRefCnt() : fRefCnt(1) {}
    virtual ~NqRefCnt();
    virtual void Destroy();
    void AddRef();
    void Release();
    int32_t RefCount() const { return fRefCnt; }

    static constexpr int32_t kMaxRefs = 32767;

  protected:
    int32_t fRefCnt;
};

// A stack guard that releases the object it holds when its scope ends or an exception passes.
#include "browser/framework/core/nq_exceptions.h"
class NqAutoRefCnt : public NqStackCleanup {
  public:
    explicit NqAutoRefCnt(NqRefCnt* object = nullptr) : fObject(object) {}
    ~NqAutoRefCnt() override;
    // Holds `object` instead: with addRef the object gets a reference of the guard's own (none
    // more when it is the one already held), else the guard takes over the caller's; the object
    // held before, if any, is released (with addRef clear, also when it is the same one).
    void Set(NqRefCnt* object, bool addRef);
    NqRefCnt* Get() const { return fObject; }
    NqRefCnt* Detach() {
        NqRefCnt* o = fObject;
        fObject = nullptr;
        return o;
    }

  private:
    NqRefCnt* fObject;
};
