// The page a save works on over the engine's record of the page shown (the glue's
// TVSnapshotPage): its URL, title, request data and variables, its size by the engine's estimate,
// and the engine's save of the page and its parts under the sequence.
#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/apps/snapshot/na_snapshot_neighbours.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/engine/glue/tv_snapshot.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"

namespace {

NqMID* retained(NqMID* mid) {
    if (mid) NqMidRef(mid);
    return mid;
}

class PageRecordContext : public NaSnapshotContext {
  public:
    explicit PageRecordContext(TVSnapshotPage* page) : fPage(page) { fPage->AddRef(); }
    ~PageRecordContext() override { fPage->Release(); }
    void getUrl(NqString* out) override { TVSnapshotGetUrl(fPage, out); }
    void getTitle(NqString* out) override { TVSnapshotGetTitle(fPage, out); }
    NqMID* getPostData() override { return retained(TVSnapshotGetRequestData(fPage)); }
    NqMID* getWmlVars() override { return retained(TVSnapshotGetVars(fPage)); }
    void getSize(int32_t* bytes, int32_t* entries) override {
        TVSnapshotEstimate(fPage, bytes, entries);
    }
    // The engine's statuses as the saved pages report them: a part the cache may not keep
    // saves nothing, which the application reports as a failed save.
    int32_t store(uint32_t sequence) override {
        switch (TVSnapshotSave(fPage, sequence)) {
        case kSnapSaveOk:
            return kSnapStsSaved;
        case kSnapSaveStoreFailed:
            return kSnapStsNoRoom;
        default:
            return kSnapStsPuntError;
        }
    }

  private:
    TVSnapshotPage* fPage;
};

} // namespace

NaSnapshotContext* NaSnapshotContextOfPage(TVSnapshotPage* page) {
    return page ? new PageRecordContext(page) : nullptr;
}
