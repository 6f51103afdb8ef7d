// The "history:" scheme: the folder content of a record, sent to the folder service; the
// scheme's registration at the toolkit's first level.
#include <cstring>

#include "browser/apps/history/NaHistoryDataSource.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"

namespace {

constexpr char kFolderType[] = "kelvane/folder";

class NaHistoryContent : public NqContent {
  public:
    explicit NaHistoryContent(uint32_t folderID) : fFolderID(folderID) {}
    ~NaHistoryContent() override {
        if (fSource) fSource->Release();
    }
    uint32_t getCapabilities() override { return kCanDataSource; }
    NqDataSource* getDataSource() override {
        if (!fSource) {
            fSource = new NaHistoryDataSource(fFolderID);
            if (!fSource->init()) {
                fSource->Release();
                fSource = nullptr;
            }
        }
        return fSource;
    }
    const char* getMimeType() override { return kFolderType; }
    void getMimeType(NqString* out) override {
        if (out) out->set(kFolderType);
    }

  private:
    uint32_t fFolderID;
    NaHistoryDataSource* fSource = nullptr;
};

class HistorySchemeInit : public NqInitObject {
  public:
    HistorySchemeInit() : NqInitObject(kFirstToolkit) {}
    void Init() override { NaHistoryScheme_Register(); }
};
HistorySchemeInit gHistorySchemeInit;

} // namespace

NqContent* NaHistoryContentNew(uint32_t folderID) { return new NaHistoryContent(folderID); }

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
