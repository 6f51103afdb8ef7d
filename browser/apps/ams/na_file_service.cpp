// The category service and the content it hands to the folder service.
#include "browser/apps/ams/NaFileService.h"

#include <cstring>

#include "browser/apps/ams/NqCategoryContent.h"
#include "browser/apps/ams/NqCategoryDatasourceManager.h"
#include "browser/apps/common/NqDataSourceSorter.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"

namespace {
constexpr char kFolderType[] = "kelvane/folder";

// The content of a category request: the path, the filter, the pick mode and the select verb;
// its rows are made when the folder service first asks for them.
class NqCategoryRequestContent : public NqContent {
  public:
    NqCategoryRequestContent(const char* path, NqRefCnt* filter, int32_t pickMode,
                             NqRefCnt* verb)
        : fPath(path), fFilter(filter), fPickMode(pickMode), fVerb(verb) {}
    ~NqCategoryRequestContent() override {
        if (fContent) fContent->Release();
        if (fFilter) fFilter->Release();
        if (fVerb) fVerb->Release();
    }
    uint32_t getCapabilities() override { return kCanDataSource; }
    uint32_t getFlags() override { return 128; }
    const char* getMimeType() override { return kFolderType; }
    void getMimeType(NqString* out) override {
        if (out) out->set(kFolderType);
    }
    NqDataSource* getDataSource() override {
        // A request's filter may be a folder filter or a role filter, which cannot be told
        // apart here: the rows are not filtered by it (the picker checks its pick).
        if (!fContent) fContent = new NqCategoryContent(fPath.text(), nullptr, fPickMode, nullptr);
        return fContent->getEntries(); // the content keeps it
    }
    NqCategoryContent* content() const { return fContent; }

  private:
    NqString fPath;
    NqRefCnt* fFilter;
    int32_t fPickMode;
    NqRefCnt* fVerb;
    NqCategoryContent* fContent = nullptr;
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
    case 0: break;
    case 1: pickMode = NqCategoryDatasourceManager::kPickFolder; break;
    case 2: pickMode = NqCategoryDatasourceManager::kPickFile; break;
    default: NQ_ASSERT_MSG(false, "GetPickType(request) == kUndefinedType"); break;
    }
    // A category path is a path of the suite's tree: "//" would name an authority.
    if (!path || !*path || (path[0] == '/' && path[1] == '/')) {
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
