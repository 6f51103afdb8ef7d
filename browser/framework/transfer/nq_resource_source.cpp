// The resource source: an entry of a resource container written into the sink at once.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {

class NqResourceSource : public NqContentSource {
  public:
    NqResourceSource(NqResources* resources, NqResHandle res) : fResources(resources), fRes(res) {
        NqRefCntLockedAddRef(fResources);
    }
    ~NqResourceSource() override { NqRefCntLockedRelease(fResources); }
    bool start(NqContentSink* sink) override {
        if (!NQ_CHECK_MSG(sink, "sink")) return false;
        NqString type;
        fResources->getResourceType(fRes, &type);
        takeSink(sink);
        bool done = false;
        if (sink->startType(type.getTextOrNull())) {
            sink->setInfo(0);
            int32_t size = fResources->getResourceSize(fRes);
            const void* bytes = size > 0 ? fResources->lock(fRes) : nullptr;
            done = size == 0 || (bytes && WriteAll(sink, bytes, size));
            if (bytes) fResources->unlock(fRes);
        }
        if (done)
            sink->end();
        else
            sink->error(kNqErrRefused);
        dropSink();
        return true;
    }

  private:
    NqResources* fResources;
    NqResHandle fRes;
};

} // namespace

NqContentSource* NqContentSource::CreateResource(NqResources* resources, uint32_t id) {
    if (!NQ_CHECK_MSG(resources != nullptr && id != 0, "resources != NULL && resid != 0"))
        return nullptr;
    NqResHandle res = resources->getHandle(id);
    if (res.isEmpty()) return nullptr;
    return new NqResourceSource(resources, res);
}
