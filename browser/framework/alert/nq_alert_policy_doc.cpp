// The policy map an evaluation reads: a document set in its place, or the first resource of the
// policy map's type among the suite's resources, locked for the evaluation and let go after it.
#include "browser/framework/alert/nq_alert_policy.h"

#include "browser/framework/resource/nq_resources.h"

namespace {

// A document set in place of the suite's own (nil: the one among the suite's resources).
const uint8_t* gDoc;
int32_t gDocLength;

} // namespace

namespace NqAlertPolicy {

void SetDocument(const uint8_t* data, int32_t length) {
    gDoc = data;
    gDocLength = data ? length : 0;
}

NqMID* LoadShippedMap() {
    NqResources* r = NqResourceFactory::OpenSystem();
    if (!r) return nullptr;
    NqMID* copy = nullptr;
    NqResHandle h = r->getHandleByType(kNqAlertPolicyMapType, 0);
    int32_t size = h.isEmpty() ? 0 : r->getResourceSize(h);
    if (size > 0 && (copy = NqMidNew(size)) != nullptr && !r->read(h, NqMidGetPtr(copy))) {
        NqMidUnref(copy);
        copy = nullptr;
    }
    NqRefCntLockedRelease(r);
    return copy;
}

PolicyDocument::PolicyDocument() {
    if (gDoc) {
        fData = gDoc;
        fLength = gDocLength;
        return;
    }
    fResources = NqResourceFactory::OpenSystem();
    if (!fResources) return;
    fHandle = fResources->getHandleByType(kNqAlertPolicyMapType, 0);
    if (!fHandle.isEmpty()) {
        fData = static_cast<const uint8_t*>(fResources->lock(fHandle));
        fLength = fData ? fResources->getResourceSize(fHandle) : 0;
    }
}

PolicyDocument::~PolicyDocument() {
    if (!fResources) return;
    if (fData) fResources->unlock(fHandle);
    NqRefCntLockedRelease(fResources);
}

} // namespace NqAlertPolicy
