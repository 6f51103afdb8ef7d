// The content service: the registrations with which the content layer answers markup content
// (opened in the browser as "text/html"), "resource:" names of the built-in folder documents,
// "app:" requests (an application's service, or the generated folder of every application) and
// the URLs of the network and telephony schemes (content that posts to the browser).
#include "browser/framework/content/nq_content_service.h"

#include <cstring>

#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {

constexpr uint32_t kMarkupFlags = 2050;
constexpr char kFolderType[] = "kelvane/folder";
constexpr char kShownType[] = "text/html";

const char* const kMarkupTypes[] = {
    "text/html",
    "application/xhtml+xml",
    "application/vnd.wap.xhtml+xml",
    "application/vnd.wap.wmlc",
    "application/vnd.wap.wmlscriptc",
    "text/vnd.wap.wml",
};
const char* const kURLSchemes[] = {"http", "https", "internal", "tel", "wtai", "snap"};

const struct {
    const char* path;
    uint32_t id;
} kResources[] = {
    {"home", 25100},  {"games", 25101}, {"apps", 25102},
    {"stuff", 25104}, {"java", 25105},  {"settings", 25106},
};

NqMID* mid_of_text(const char* text) {
    return text ? NqMidFromBytes(text, int32_t(strlen(text)) + 1, 3) : nullptr;
}

// Collects the bytes and shows them in the browser as "text/html" at the URL.
class NqShowContentSink : public NqMemorySink {
  public:
    explicit NqShowContentSink(NqMID* url) : fURL(url) {
        if (fURL) NqMidRef(fURL);
    }
    ~NqShowContentSink() override {
        if (fURL) NqMidUnref(fURL);
    }
    void deliver(NqMID* data) override {
        const char* url = fURL ? static_cast<const char*>(NqMidLock(fURL)) : nullptr;
        NqBrowserInvocationService::ShowContent(data, kShownType, url, nullptr);
        if (url) NqMidUnlock(fURL);
    }
    bool onData(const void*, int32_t) override { return false; }

  private:
    NqMID* fURL;
};

class NqMarkupContent : public NqContentWrapper {
  public:
    explicit NqMarkupContent(NqContent* inner) : NqContentWrapper(inner) {}
    uint32_t getCapabilities() override {
        uint32_t caps = NqContentWrapper::getCapabilities();
        if (getURL()) caps |= kCanOpen;
        return caps;
    }
    bool open() override {
        NqMID* url = getURL();
        NQ_ASSERT_MSG(url, "this->getURL()");
        NqContentSource* source = getInner()->getSource(1);
        if (!source) return false;
        NqShowContentSink* sink = new NqShowContentSink(url);
        sink->AddRef(); // ours while the source starts; the sink's own goes at its end
        source->start(sink);
        sink->Release();
        source->Release();
        return true;
    }
};

// A URL of the network or telephony schemes: a GET source, or posted to the browser.
class NqURLContent : public NqContent {
  public:
    NqURLContent(NqMID* url, NqMID* vars, NqMID* postData)
        : fURL(url), fVars(vars), fPostData(postData) {
        if (fURL) NqMidRef(fURL);
        if (fVars) NqMidRef(fVars);
        if (fPostData) NqMidRef(fPostData);
    }
    ~NqURLContent() override {
        if (fURL) NqMidUnref(fURL);
        if (fVars) NqMidUnref(fVars);
        if (fPostData) NqMidUnref(fPostData);
    }
    uint32_t getCapabilities() override { return kCanSource | kCanOpen; }
    bool getInfo(uint32_t*) override { return false; }
    NqMID* getURL() override { return fURL; }
    NqContentSource* getSource(uint32_t) override {
        const char* url = fURL ? static_cast<const char*>(NqMidLock(fURL)) : nullptr;
        NqContentSource* source =
            url ? NqContentSource::CreateURL(url, static_cast<const char*>(nullptr), 0, nullptr, 0)
                : nullptr;
        if (url) NqMidUnlock(fURL);
        return source;
    }
    bool open() override {
        const char* url = fURL ? static_cast<const char*>(NqMidLock(fURL)) : nullptr;
        NqBrowserInvocationService::PostURL(url, true, 0, nullptr, fVars, fPostData, false);
        if (url) NqMidUnlock(fURL);
        return true;
    }

  private:
    NqMID* fURL;
    NqMID* fVars;
    NqMID* fPostData;
};

NqContent* markup_factory(uint16_t message, NqContent* content, NqEvent*) {
    if (message != NqServiceEvent::kRequest || !content) return nullptr;
    NqContent* volatile made = nullptr;
    NQ_TRY(frame) {
        made = new NqMarkupContent(content);
    }
    NQ_CATCH(frame) {
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}

bool resource_proc(uint16_t message, const char* path, NqEvent* response, int32_t* result,
                   NqEvent* request) {
    if (message != NqServiceEvent::kRequest) return false;
    uint32_t id = NqContentServiceResourceID(path);
    if (!id) return false;
    NqResources* resources = NqResourceFactory::OpenSystem();
    if (!resources) return false;
    const char* urlText = request ? request->findString(kServiceURL) : nullptr;
    NqMID* url = mid_of_text(urlText);
    NqContent* content = NqContent::CreateFromResource(resources, id, url);
    bool answer = false;
    NqResHandle found = resources->getHandle(id);
    if (content && !found.isEmpty()) {
        // The request goes to the service of the resource's own type; the built-in folder
        // documents are kept as XML (text or compiled) and are folders to the services.
        NqString type;
        resources->getResourceType(found, &type);
        const char* service = type.text();
        if (!strcmp(service, "text/xml") || !strcmp(service, "application/x-compiled-xml"))
            service = kFolderType;
        answer = NqService::RequestWithContent(service, content, response);
        if (result) *result = answer ? 1 : 0;
        content->Release();
    }
    if (url) NqMidUnref(url);
    resources->Release();
    return answer;
}

bool url_proc(uint16_t message, const char* path, NqEvent* response, int32_t* result,
              NqEvent* request) {
    (void)path;
    if (message != NqServiceEvent::kRequest || !request) return false;
    NqMID* vars = nullptr;
    NqMID* postData = nullptr;
    NqBrowserInvocationService::GetVars(request, &vars, &postData);
    const char* url = request->findString(kServiceURL);
    if (!response) {
        NqBrowserInvocationService::PostURL(url, true, 0, nullptr, vars, postData, false);
        return false;
    }
    NqMID* urlMID = mid_of_text(url);
    NqContent* content = new NqURLContent(urlMID, vars, postData);
    if (urlMID) NqMidUnref(urlMID);
    response->addRefCnt(kServiceContent, content);
    content->Release();
    if (result) *result = 1;
    return false;
}

} // namespace

uint32_t NqContentServiceResourceID(const char* path) {
    if (!path) return 0;
    for (const auto& r : kResources)
        if (strcmp(r.path, path) == 0) return r.id;
    return 0;
}

void NqContentService_Register() {
    for (const char* type : kMarkupTypes)
        if (!NqService::IsRegistered(type))
            NqService::RegisterContentHandler(type, false, kMarkupFlags, &markup_factory);
    if (!NqService::IsRegistered("resource")) NqService::RegisterProc("resource", &resource_proc);
    NqContentService_RegisterApps();
    NqContentService_RegisterFiles();
    for (const char* scheme : kURLSchemes)
        if (!NqService::IsRegistered(scheme)) NqService::RegisterProc(scheme, &url_proc);
}

NqContent* NqContentServiceMarkup(NqContent* inner) {
    return markup_factory(NqServiceEvent::kRequest, inner, nullptr);
}
