// The "snapshot:" scheme: a saved page opened in the browser from its stored copy, or the
// folder of saved pages sent to the folder service, by a sink that the scheme's factory makes
// for each request.
#include <cstdlib>
#include <cstring>

#include "browser/apps/common/NaFolderContent.h"
#include "browser/apps/snapshot/NaSnapshotDataSource.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"

namespace {

constexpr const char* kFolderType = NaFolderContent::kFolderType;

// The saved pages' folder data source (in delete mode when the argument is 1), made when the
// folder service first asks for it.
NqDataSource* make_snapshot_source(uint32_t deleteMode) {
    NaSnapshotDataSource* source = new NaSnapshotDataSource(deleteMode != 0);
    if (source->init()) return source;
    source->Release();
    return nullptr;
}

// One request of the scheme: a folder's response goes with the folder content when the folder
// service takes it; any other request is answered here (1 for an opened page, else 0). The sink
// goes once it has served.
class NaSnapshotSchemeSource : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override {
        NqServiceEvent* request = NqServiceEvent::FromEvent(event);
        if (!request) return NqEventSink::HandleEvent(event);
        uint16_t m = request->getFast16();
        NqEvent* response = m == NqServiceEvent::kRequest || m == NqServiceEvent::kRequestPreview
                                ? request->getResponse()
                                : nullptr;
        int32_t result = 0;
        bool taken = NaSnapshotSchemeProc(m, request->getURLPath(), response, &result, event);
        if (response && !taken) {
            NqServiceEvent::SetResult(response, result);
            NqEvent::Post(response);
        }
        Release();
        return true;
    }
};

uint32_t scheme_factory(int32_t, const char*, void*, NqEvent*) {
    return (new NaSnapshotSchemeSource)->getSinkID();
}

class SnapshotSchemeInit : public NqInitObject {
  public:
    SnapshotSchemeInit() : NqInitObject(kFirstToolkit) {}
    void Init() override { NaSnapshotScheme_Register(); }
};
SnapshotSchemeInit gSnapshotSchemeInit;

} // namespace

NqContent* NaSnapshotContentNew(bool deleteMode) {
    return new NaFolderContent(make_snapshot_source, deleteMode ? 1 : 0);
}

bool NaSnapshotSchemeProc(uint16_t message, const char*, NqEvent* response, int32_t* result,
                          NqEvent* request) {
    if (message != NqServiceEvent::kRequest) return false;
    if (result) *result = 0;
    NqServiceEvent* service = request ? NqServiceEvent::FromEvent(request) : nullptr;
    const char* url = service ? service->getURL() : nullptr;
    const char* rest = url && !std::strncmp(url, "snapshot:", 9) ? url + 9 : "";
    const char* query = std::strchr(rest, '?');
    bool deleteMode = false;
    if (query) {
        deleteMode = !std::strcmp(query + 1, "mode=delete");
        NQ_ASSERT_MSG(deleteMode || std::strncmp(query + 1, "mode=", 5), "mode");
    }
    if (rest[0] == '#') {
        char* end = nullptr;
        unsigned long id = std::strtoul(rest + 1, &end, 10);
        NaSnapshotItem page;
        if (!rest[1] || (end && *end && *end != '?') || id == 0 || page.load(uint32_t(id)) != kOk)
            return false;
        // A page whose stored copy is gone is not opened: it would be a live fetch.
        if (!SnapshotIsStored(page.getID())) return false;
        NqString munged;
        page.getMungedUrl(&munged);
        bool taken =
            NqBrowserInvocationService::PostURL(munged.text(), false, 0, page.getName().text(),
                                                page.getWmlVars(), page.getPostData(), false);
        if (result) *result = taken ? 1 : 0;
        return false;
    }
    NqContent* content = NaSnapshotContentNew(deleteMode);
    bool taken = NqService::RequestWithContent(kFolderType, content, response);
    content->Release();
    if (result) *result = taken ? 1 : 0;
    return taken;
}

void NaSnapshotScheme_Register() {
    if (!NqService::IsRegistered("snapshot"))
        NqService::RegisterFactory("snapshot", &scheme_factory);
}
