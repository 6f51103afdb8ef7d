// The category service and the content it hands to the folder service.
#include "browser/apps/ams/NaFileService.h"

#include <cstring>

#include "browser/apps/ams/NqCategoryContent.h"
#include "browser/apps/ams/NqCategoryDatasourceManager.h"
#include "browser/apps/ams/NqCategoryEntry.h"
#include "browser/apps/ams/NqCategorySupport.h"
#include "browser/apps/common/NqFolderDataSource.h"
#include "browser/apps/common/NqDataSourceSorter.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_folder.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"

namespace {
constexpr char kFolderType[] = "kelvane/folder";

// The folder the folder service shows for a category: the category content's sorted rows; a
// folder row opens inside the category and back goes up to the category's own folder; the
// content's folder events (entered, left, reloaded, marking) reach the view through this folder.
class NqCategoryFolder : public NqFolderDataSource {
  public:
    explicit NqCategoryFolder(NqCategoryContent* content) : fContent(content) {
        fContent->AddRef();
        NqEventSink::AddListener(fContent, this);
    }
    ~NqCategoryFolder() override {
        NqEventSink::RemoveListener(fContent, this);
        fContent->Release();
    }
    NqDataSource* getItemSource() override { return fContent->getEntries(); }
    // Read as a data source, the folder answers with the category's rows.
    int32_t getRowCount() override { return rows() ? rows()->getRowCount() : 0; }
    int32_t getFieldCount(int32_t kind) override {
        return rows() ? rows()->getFieldCount(kind) : 0;
    }
    NqImage* getImage(int32_t number, int32_t row) override {
        return rows() ? rows()->getImage(number, row) : nullptr;
    }
    bool getString(NqString* out, int32_t number, int32_t row) override {
        return rows() && rows()->getString(out, number, row);
    }
    int32_t getInteger(int32_t number, int32_t row) override {
        return rows() ? rows()->getInteger(number, row) : 0;
    }
    const NqString& getTitle() override { return fContent->getTitle(); }
    // The layout document is the category's view in use ("Change view" picks another).
    const NqString& getSkin() override { return fContent->getViewURL(); }
    // The soft keys of a row are the category's, for the row of its sorted rows the view's
    // menu shows: the row's own set, the set without a selection, the marking set, or none
    // while marking with nothing marked. Their commands go to the category content, which
    // reads the rows they act on from the selection the view adds when one is pressed.
    NqSoftKeys* getContextSoftKeys(int32_t row, int32_t context) override {
        switch (context) {
        case 0:
            return fContent->GetSoftKeys(row, NqCategoryContent::kRowKeys);
        case 1:
            return fContent->GetSoftKeys(-1, NqCategoryContent::kNoRowKeys);
        case 2:
            return fContent->GetSoftKeys(row, NqCategoryContent::kMultiKeys);
        default:
            return fContent->GetSoftKeys(row, NqCategoryContent::kNoKeys);
        }
    }
    bool canMark() override { return true; }
    bool isContainer(int32_t row, bool) override {
        NqDataSource* rows = getItemSource();
        return rows && row >= 0 && row < rows->getRowCount() &&
               rows->getInteger(8, row) == NqCategoryEntry::kFolderRow;
    }
    bool openRow(int32_t row, int32_t) override {
        if (!isContainer(row, false)) return false;
        NqString path;
        if (!getItemSource()->getString(&path, NqCategoryEntry::kPathString, row)) return false;
        fContent->EnterFolder(path.text(), NqCategoryContent::kEntered);
        return true;
    }
    bool goBack() override { return fContent->GoUp(); }
    // A category of sub-categories shows its peers as tabs; choosing one shows its folder.
    NqDataSource* getTabSource() override { return fContent->getPeers(); }
    int32_t getInitialTab() override {
        return fContent->getCurrentPeer() < 0 ? 0 : fContent->getCurrentPeer();
    }
    void tabSelected(int32_t index, NqTabManager*) override {
        if (fContent->getPeers()) fContent->SelectPeer(index);
    }
    // The content menu that shows the rows: its scrolling tells the preview images which rows
    // are on screen, its selection which one to fetch first.
    void setMenu(NqMenuView* menu) override {
        if (NqCategoryDatasourceManager* manager = fContent->getManager())
            manager->attachListView(menu);
    }
    bool HandleEvent(NqEvent* event) override {
        if (NqFolderEvent::IsFolderEvent(event)) {
            NqEventSink::SendToListeners(this, event);
            return true;
        }
        return NqFolderDataSource::HandleEvent(event);
    }

  private:
    NqDataSource* rows() { return fContent->getEntries(); }
    NqCategoryContent* fContent; // one reference: the view may keep the folder longer
};

// The content of a category request: the path, the filter, the pick mode and the select verb;
// its rows are made when the folder service first asks for them.
class NqCategoryRequestContent : public NqContent {
  public:
    NqCategoryRequestContent(const char* path, NqRefCnt* filter, int32_t pickMode, NqRefCnt* verb)
        : fPath(path), fFilter(filter), fPickMode(pickMode), fVerb(verb) {
        NqString url = NqString::concat("cat:", NqString(path ? path : ""));
        fURL = NqMidFromBytes(url.text(), url.length() + 1, 3);
    }
    ~NqCategoryRequestContent() override {
        if (fFolder) fFolder->Release();
        if (fContent) fContent->Release();
        if (fURL) NqMidUnref(fURL);
        if (fFilter) fFilter->Release();
        if (fVerb) fVerb->Release();
    }
    uint32_t getCapabilities() override { return kCanDataSource; }
    NqMID* getURL() override { return fURL; }
    uint32_t getFlags() override { return 128; }
    const char* getMimeType() override { return kFolderType; }
    void getMimeType(NqString* out) override {
        if (out) out->set(kFolderType);
    }
    NqDataSource* getDataSource() override {
        // A request's filter may be a folder filter or a role filter, which cannot be told
        // apart here: the rows are not filtered by it (the picker checks its pick).
        // The pick verb (the picker's requests make it a pair of texts): its second text
        // labels the row that picks the folder shown, its first the Select key.
        if (!fContent) {
            auto* verb = static_cast<NqStringPairRef*>(fVerb);
            fContent = new NqCategoryContent(fPath.text(), nullptr, fPickMode,
                                             verb ? verb->fSecond.text() : nullptr,
                                             verb ? verb->fFirst.text() : nullptr);
        }
        if (!fFolder) fFolder = new NqCategoryFolder(fContent);
        return fFolder; // this content keeps it
    }
    NqCategoryContent* content() const { return fContent; }

  private:
    NqString fPath;
    NqRefCnt* fFilter;
    int32_t fPickMode;
    NqRefCnt* fVerb;
    NqCategoryContent* fContent = nullptr;
    NqCategoryFolder* fFolder = nullptr;
    NqMID* fURL = nullptr; // "cat:" and the path
};

bool cat_proc(uint16_t message, const char* path, NqEvent* response, int32_t* result,
              NqEvent* request) {
    if (message == NqServiceEvent::kRequest)
        return NaFileService::RequestCategory(path, response, result, request);
    if (message == NqServiceEvent::kRequestPreview)
        return NaFileService::PreviewCategory(path, response, result);
    return false;
}

class FileServiceInit : public NqInitObject {
  public:
    FileServiceInit() : NqInitObject(kLastToolkit) {}
    void Init() override { NaFileService::Register(); }
};
FileServiceInit gFileServiceInit;
} // namespace

bool NaFileService::Register() {
    if (NqService::IsRegistered(kCategoryService)) return false;
    return NqService::RegisterProc(kCategoryService, cat_proc);
}

bool NaFileService::PreviewCategory(const char*, NqEvent*, int32_t* result) {
    if (result) *result = 1;
    return false;
}

bool NaFileService::RequestCategory(const char* path, NqEvent* response, int32_t* result,
                                    NqEvent* request) {
    int32_t pickMode = 0;
    switch (request ? NqFinderPicker::GetPickType(request) : 0) {
    case 0:
        break;
    case 1:
        pickMode = NqCategoryDatasourceManager::kPickFolder;
        break;
    case 2:
        pickMode = NqCategoryDatasourceManager::kPickFile;
        break;
    default:
        NQ_ASSERT_MSG(false, "GetPickType(request) == kUndefinedType");
        break;
    }
    // A category path is a path of the suite's tree ("//" would name an authority); the empty
    // path is the unnamed category, whose sub-categories are the categories.
    if (!path || (path[0] == '/' && path[1] == '/')) {
        NQ_ASSERT_MSG(false, "category path");
        return false;
    }
    if (result) *result = 1;
    NqRefCnt* filter = request ? NqFinderPicker::GetFilter(request) : nullptr;
    NqRefCnt* verb = request ? NqFinderPicker::GetSelectVerb(request) : nullptr;
    auto* content = new NqCategoryRequestContent(path, filter, pickMode, verb);
    bool taken = NqService::RequestWithContent(kFolderType, content, response);
    content->Release();
    return taken;
}
