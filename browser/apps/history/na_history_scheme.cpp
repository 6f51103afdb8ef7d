// The "history:" scheme: the folder content of a record, sent to the folder service by a sink
// that the scheme's factory makes for each request; the registration at the toolkit's first
// level.
#include <cstring>

#include "browser/apps/common/NaFolderContent.h"
#include "browser/apps/history/NaHistoryDataSource.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_sink.h"

namespace {

constexpr const char* kFolderType = NaFolderContent::kFolderType;

// The history folder's data source, made when the folder service first asks for it.
NqDataSource* make_history_source(uint32_t folderID) {
    NaHistoryDataSource* source = new NaHistoryDataSource(folderID);
    if (source->init()) return source;
    source->Release();
    return nullptr;
}

// One request of the scheme: its response goes with the folder content when the folder service
// takes it; otherwise it is answered here with result 0. The sink goes once it has served.
class NaHistorySchemeSource : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override {
        NqServiceEvent* request = NqServiceEvent::FromEvent(event);
        if (!request) return NqEventSink::HandleEvent(event);
        uint16_t m = request->getFast16();
        NqEvent* response = m == NqServiceEvent::kRequest || m == NqServiceEvent::kRequestPreview
                                ? request->getResponse()
                                : nullptr;
        int32_t result = 0;
        bool taken = NaHistorySchemeProc(m, request->getURLPath(), response, &result, event);
        if (response && !taken) {
            NqServiceEvent::SetResult(response, 0); // nothing is shown
            NqEvent::Post(response);
        }
        Release();
        return true;
    }
};

uint32_t scheme_factory(int32_t, const char*, void*, NqEvent*) {
    return (new NaHistorySchemeSource)->getSinkID();
}

class HistorySchemeInit : public NqInitObject {
  public:
    HistorySchemeInit() : NqInitObject(kFirstToolkit) {}
    void Init() override { NaHistoryScheme_Register(); }
};
HistorySchemeInit gHistorySchemeInit;

} // namespace

NqContent* NaHistoryContentNew(uint32_t folderID) {
    return new NaFolderContent(make_history_source, folderID);
}

bool NaHistorySchemeProc(uint16_t message, const char*, NqEvent* response, int32_t* result,
                         NqEvent* request) {
    if (message != NqServiceEvent::kRequest) return false;
    if (result) *result = 0;
    NqServiceEvent* service = request ? NqServiceEvent::FromEvent(request) : nullptr;
    uint32_t id =
        service ? NaHistoryFolderIdOf(service->getURLPath(), service->getURLQuery()) : kIDNone;
    NqContent* content = NaHistoryContentNew(id);
    bool taken = NqService::RequestWithContent(kFolderType, content, response);
    content->Release();
    if (result) *result = 1;
    return taken;
}

void NaHistoryScheme_Register() {
    if (!NqService::IsRegistered("history")) NqService::RegisterFactory("history", &scheme_factory);
}
