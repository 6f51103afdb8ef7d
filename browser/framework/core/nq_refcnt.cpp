#include "browser/framework/core/nq_refcnt.h"

#include "browser/framework/core/nq_assert.h"

NqRefCnt::~NqRefCnt() {
    NQ_ASSERT(fRefCnt == 1);
}

void NqRefCnt::Destroy() {
    NQ_ASSERT(fRefCnt == 1);
    delete this;
}

// A count at its limit stays there (reported): it never wraps into a count that would destroy
// a live object.
namespace {
// A null receiver is a caller's error that is reported, not followed.
bool present(const NqRefCnt* self) {
    const NqRefCnt* volatile p = self;
    return p != nullptr;
}
} // namespace

void NqRefCnt::AddRef() {
    if (!NQ_CHECK_MSG(present(this) && fRefCnt > 0, "this != nil && fRefCnt > 0")) return;
    if (!NQ_CHECK_MSG(fRefCnt <= kMaxRefs - 1, "sanity check for refcnt")) return;
    fRefCnt++;
}

void NqRefCnt::Release() {
    if (!NQ_CHECK_MSG(present(this), "this != nil")) return;
    if (!NQ_CHECK(fRefCnt >= 1) || !NQ_CHECK(fRefCnt <= kMaxRefs)) return;
    if (fRefCnt == 1)
        Destroy();
    else
        fRefCnt--;
}

NqAutoRefCnt::~NqAutoRefCnt() {
    if (fObject) fObject->Release();
}

void NqAutoRefCnt::Set(NqRefCnt* object, bool addRef) {
    if (addRef) {
        if (object == fObject) return;
        if (object) object->AddRef();
    }
    NqRefCnt* old = fObject;
    fObject = object;
    if (old) old->Release();
}
