// The "history:" scheme: the folder content of a record, sent to the folder service; the
// scheme's registration at the toolkit's first level.
#include <cstring>

#include "browser/apps/common/NaFolderContent.h"
#include "browser/apps/history/NaHistoryDataSource.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"

namespace {

constexpr const char* kFolderType = NaFolderContent::kFolderType;

// The history folder's data source, made when the folder service first asks for it.
NqDataSource* make_history_source(uint32_t folderID) {
    NaHistoryDataSource* source = new NaHistoryDataSource(folderID);
    if (source->init()) return source;
    source->Release();
    return nullptr;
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
    uint32_t id = service ? NaHistoryFolderIdOf(service->getURLPath(), service->getURLQuery()) : kIDNone;
    NqContent* content = NaHistoryContentNew(id);
    bool taken = NqService::RequestWithContent(kFolderType, content, response);
    content->Release();
    if (result) *result = 1;
    return taken;
}

void NaHistoryScheme_Register() {
    if (!NqService::IsRegistered("history")) NqService::RegisterProc("history", &NaHistorySchemeProc);
}
