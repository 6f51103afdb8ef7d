// The four kinds of service registration and the dispatch by name, family and URL scheme.
#include "browser/framework/apps/NqService.h"

#include <cstring>

#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/apps/nq_service_internal.h"
#include "browser/framework/common/nq_ostream.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/memory/nq_heap.h"

namespace {
using H = NqEventHandler;
constexpr int32_t kBoth = H::kGlobal_Search | H::kApp_Search;

bool app_service(int32_t verb, const char*, void* user, NqEvent* e) {
    if (verb == H::kExit_Verb) {
        nq_stdc_free(static_cast<char*>(user));
        return false;
    }
    NQ_ASSERT_MSG(verb == H::kHandle_Verb, "v == NqEventHandler::kExit_Verb");
    NQ_ASSERT_MSG(e && e->getType() == kService_NqEvent, "evt->isServiceEvent()");
    NqAppLauncher::Launch(static_cast<const char*>(user), true, e);
    return true;
}

bool factory_service(int32_t verb, const char* name, void* user, NqEvent* e) {
    if (verb == H::kExit_Verb) return false;
    NQ_ASSERT_MSG(verb == H::kHandle_Verb, "v == NqEventHandler::kExit_Verb");
    auto factory = reinterpret_cast<NqService::FactoryProc>(user);
    uint32_t sink = factory(verb, name, user, e);
    if (!sink) return false;
    NqEvent::PostTo(e, sink);
    return true;
}

bool proc_service(int32_t verb, const char*, void* user, NqEvent* e) {
    if (verb == H::kExit_Verb) return false;
    NQ_ASSERT_MSG(verb == H::kHandle_Verb, "v == NqEventHandler::kExit_Verb");
    NqServiceEvent* request = NqServiceEvent::FromEvent(e);
    if (!request) return false;
    uint16_t m = request->getFast16();
    NqEvent* response = m == NqServiceEvent::kRequest || m == NqServiceEvent::kRequestPreview
                            ? request->getResponse()
                            : nullptr;
    int32_t result = 0;
    bool keeps = reinterpret_cast<NqService::Proc>(user)(m, request->getURLPath(), response,
                                                         &result, request);
    if (response && !keeps) {
        NqServiceEvent::SetResult(response, result);
        NqEvent::Post(response);
    }
    delete request;
    return true;
}

bool content_service(int32_t verb, const char*, void* user, NqEvent* e) {
    if (verb == H::kExit_Verb) return false;
    NQ_ASSERT_MSG(verb == H::kHandle_Verb, "v == NqEventHandler::kExit_Verb");
    NqServiceEvent* request = NqServiceEvent::FromEvent(e);
    if (!request) return false;
    uint16_t m = request->getFast16();
    NqEvent* response = m == NqServiceEvent::kRequest || m == NqServiceEvent::kRequestPreview
                            ? request->getResponse()
                            : nullptr;
    NqContent* made =
        reinterpret_cast<NqService::ContentProc>(user)(m, request->GetContent(), request);
    NqAutoRefCnt hold(made);
    if (response) {
        NqServiceEvent::SetResult(response, made ? 1 : 0);
        if (made) response->addRefCnt(kServiceContent, made);
        NqEvent::Post(response);
    } else if (made) {
        uint32_t flags = made->getFlags();
        if ((flags & NqContent::kHandlesItself_Flag) && !(flags & NqContent::kNoSelfHandling_Flag))
            made->handleSelf();
        else
            NqFinder::RequestService(made, nullptr);
    }
    // The request goes in every case, also when the content handles itself: nothing else holds
    // it.
    delete request;
    return true;
}

bool register_global(const char* name, H::Proc proc, void* user) {
    return H::Register(name, proc, user, H::kGlobal_Search);
}

// The family of a MIME type: the name cut after its first '/', or nil when it has none.
bool family_of(const char* name, char* out, size_t room) {
    const char* slash = strchr(name, '/');
    if (!slash || size_t(slash - name) + 2 > room) return false;
    size_t n = size_t(slash - name) + 1;
    memcpy(out, name, n);
    out[n] = '\0';
    return true;
}

bool request(uint16_t message, const char* url, NqEvent* response, const char* base) {
    if (!NQ_CHECK(url != nullptr)) return false;
    char resolved[1024];
    if (base && UrlIsRelative(url)) {
        if (!UrlResolve(resolved, base, url)) return false;
        url = resolved;
    }
    NqServiceEvent* e = new NqServiceEvent(message, response, 0, 0);
    if (NqService::DispatchURL(url, e)) return true;
    e->getResponse(); // the caller's again
    delete e;
    return false;
}

bool request_content(uint16_t message, const char* name, NqContent* content, NqEvent* response) {
    NqServiceEvent* e = new NqServiceEvent(message, response, 0, 0);
    e->SetContent(content);
    if (NqService::Dispatch(name, e)) return true;
    e->getResponse();
    delete e;
    return false;
}
} // namespace

// The content of a request lives with the services, beside the content object it names.
void NqServiceEvent::SetContent(NqContent* content) {
    if (content) addRefCnt(kServiceContent, content);
}

NqContent* NqServiceEvent::GetContent() const {
    return static_cast<NqContent*>(findRefCnt(kServiceContent));
}

bool NqService::RegisterApp(const char* service, const char* appName) {
    if (!appName) return false;
    char* copy = nq_stdc_strdup(appName);
    if (register_global(service, app_service, copy)) return true;
    nq_stdc_free(copy);
    return false;
}

bool NqService::RegisterFactory(const char* service, FactoryProc factory) {
    NQ_ASSERT(service && *service);
    if (!NQ_CHECK_MSG(factory != nullptr, "factory != nil")) return false;
    return register_global(service, factory_service, reinterpret_cast<void*>(factory));
}

bool NqService::RegisterProc(const char* service, Proc proc) {
    if (!NQ_CHECK(proc != nullptr)) return false;
    return register_global(service, proc_service, reinterpret_cast<void*>(proc));
}

bool NqService::RegisterContentHandler(const char* type, bool doNotList, uint32_t flags,
                                       ContentProc proc) {
    if (!NQ_CHECK(proc != nullptr)) return false;
    if (!register_global(type, content_service, reinterpret_cast<void*>(proc))) return false;
    if (!doNotList) NqService_AddDevContent(type, flags);
    return true;
}

bool NqService::RegisterAppForType(const char* type, const char* appName, bool doNotList,
                                   uint32_t flags) {
    if (!RegisterApp(type, appName)) return false;
    if (!doNotList) NqService_AddDevContent(type, flags);
    return true;
}

bool NqService::RegisterFactoryForType(const char* type, FactoryProc factory, bool doNotList,
                                       uint32_t flags) {
    if (!RegisterFactory(type, factory)) return false;
    if (!doNotList) NqService_AddDevContent(type, flags);
    return true;
}

bool NqService::UnregisterContentHandler(const char* type) {
    if (!NQ_CHECK_MSG(type != nullptr, "mime_type != nil")) return false;
    bool removed = H::Unregister(type, H::kGlobal_Search);
    NqService_RemoveDevContent(type);
    return removed;
}

bool NqService::IsRegistered(const char* name) {
    return H::IsRegistered(name, kBoth);
}

bool NqService::Dispatch(const char* name, NqEvent* e) {
    if (!name || !e) return false;
    if (H::Dispatch(name, e, kBoth)) return true;
    char family[128];
    if (!family_of(name, family, sizeof family) || strcmp(family, name) == 0) return false;
    return H::Dispatch(family, e, kBoth);
}

void NqService::Send(const char* name, NqEvent* e) {
    if (!Dispatch(name, e)) NqServiceEvent::AnswerAndDelete(e, 0);
}

bool NqService::DispatchURL(const char* url, NqEvent* e) {
    NqServiceEvent* s = NqServiceEvent::FromEvent(e);
    if (!NQ_CHECK(url != nullptr) || !NQ_CHECK_MSG(e != nullptr, "request") || !s) return false;
    if (!s->setURL(url)) return false;
    const char* scheme = s->getURLScheme();
    return scheme && Dispatch(scheme, e);
}

void NqService::SendURL(const char* url, NqEvent* e) {
    if (!DispatchURL(url, e)) NqServiceEvent::AnswerAndDelete(e, 0);
}

bool NqService::RequestURL(const char* url, NqEvent* response, const char* base) {
    return request(NqServiceEvent::kRequest, url, response, base);
}

bool NqService::RequestPreviewURL(const char* url, NqEvent* response, const char* base) {
    return request(NqServiceEvent::kRequestPreview, url, response, base);
}

bool NqService::RequestWithContent(const char* name, NqContent* content, NqEvent* response) {
    return request_content(NqServiceEvent::kRequest, name, content, response);
}

bool NqService::RequestPreviewWithContent(const char* name, NqContent* content, NqEvent* response) {
    return request_content(NqServiceEvent::kRequestPreview, name, content, response);
}

void NqService::PostQuit(uint32_t fast32, uint32_t target) {
    NqEvent::Post(new NqServiceEvent(NqServiceEvent::kQuit, fast32, target));
}

void NqService::RegisterBuiltins() {
    static const char* const kAppServices[][2] = {
        {"NqBrowserInvocationService", "browser"},
        {"editurl", "editurl"},
        {"snapshotsrv", "snapshotapp"},
        {"snapshot-pick", "NqFinderPicker"},
        {"BrowserSettings", "bsettings"},
        {"finder", "NqFinder"},
        {"picker-files", "NqFinderPicker"},
        {"picker-bookmarks", "NqFinderPicker"},
        {"bookmarks", "bookmarks"},
        {"history-picker", "NqFinderPicker"},
        {"NaMetaView", "NaMetaViewApp"},
    };
    for (const auto& s : kAppServices)
        RegisterApp(s[0], s[1]);
    RegisterFactory("provagent", provagent);
    // Every row of the application table launches itself (a name registered above stays).
    for (const NqAppTableRow* r = NqAppTable::First(); r; r = NqAppTable::Next(r))
        if (!IsRegistered(r->name())) RegisterApp(r->name(), r->name());
}

void NqService_Start() {
    // The registrations live in the framework's heap: a start without the core (a services
    // group started before the core group) registers nothing.
    if (NqMemoryManager_Running()) NqService::RegisterBuiltins();
}
