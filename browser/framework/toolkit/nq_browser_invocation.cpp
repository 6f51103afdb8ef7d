// The browser invocation requests.
#include "browser/framework/toolkit/NqBrowserInvocationService.h"

#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_refcnt.h"

namespace {
const char kService[] = "NqBrowserInvocationService";

// A request being built: deleted when an exception passes, handed on by Dispatch.
class Request : public NqStackCleanup {
  public:
    Request(int32_t action, uint32_t target, const char* url, const char* title)
        : fEvent(new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, target)) {
        fEvent->addInt("NqTovaroAction", action);
        if (url) fEvent->addString("NqTovaroUrl", url);
        if (title) fEvent->addString("NqTovaroTitle", title);
    }
    ~Request() override { delete fEvent; }
    NqServiceEvent* operator->() const { return fEvent; }
    NqServiceEvent* get() const { return fEvent; }
    bool Dispatch() {
        NqServiceEvent* e = fEvent;
        fEvent = nullptr;
        if (NqService::Dispatch(kService, e)) return true;
        delete e;
        return false;
    }

  private:
    NqServiceEvent* fEvent;
};
} // namespace

bool NqBrowserInvocationService::OpenURL(const char* url, uint32_t context, const char* title) {
    Request r(kOpenURL, context, url, title);
    return r.Dispatch();
}

bool NqBrowserInvocationService::OpenURLResetState(const char* url, uint32_t context,
                                                   const char* title) {
    Request r(kOpenURL, context, url, title);
    r->addBool("NqTovaroResetState", true);
    return r.Dispatch();
}

bool NqBrowserInvocationService::ShowURL(const char* url, uint32_t context, const char* title) {
    Request r(kShowURL, context, url, title);
    return r.Dispatch();
}

bool NqBrowserInvocationService::ShowURLWithSoftkeys(const char* url, uint32_t context,
                                                     const char* title, NqRefCnt* softkeys,
                                                     NqMID* appIdMID, NqMID* providerIdMID) {
    Request r(kShowURL, context, url, title);
    if (softkeys) r->addRefCnt("NqTovaroShowSoftkeys", softkeys);
    if (appIdMID) r->addMid("NqTovaroAppIdMID", appIdMID);
    if (providerIdMID) r->addMid("NqTovaroProviderIdMID", providerIdMID);
    return r.Dispatch();
}

bool NqBrowserInvocationService::ShowMultipart(NqMID* multipartMID, uint32_t context,
                                               const char* url, const char* title,
                                               NqRefCnt* softkeys, uint32_t softkeyReceiverID,
                                               NqMID* documentMID) {
    if (softkeys && !NQ_CHECK_MSG(softkeyReceiverID != 0, "softkeyReceiverID != 0")) return false;
    Request r(kShowMultipart, context, url, title);
    if (multipartMID) r->addMid("NqTovarMultipart", multipartMID);
    if (softkeys) r->addRefCnt("NqTovaroSoftkey", softkeys);
    if (softkeyReceiverID) r->addInt("NqTovaroSoftkeyReceiver", int32_t(softkeyReceiverID));
    if (documentMID) r->addMid("NqTovaroXHTMLDoc", documentMID);
    return r.Dispatch();
}

bool NqBrowserInvocationService::ShowContent(NqMID* contentMID, const char* type,
                                             const char* absUrl, NqMID* mimeHeadersMID) {
    if (!NQ_CHECK_MSG(contentMID && type && absUrl, "contentMID && type && absUrl")) return false;
    Request r(kShowContent, 0, absUrl, nullptr);
    r->addMid("NqTovaroXHTMLDoc", contentMID);
    r->addString("NqTovaroContentType", type);
    if (mimeHeadersMID) r->addMid("NqTovaroMimeHeader", mimeHeadersMID);
    return r.Dispatch();
}

bool NqBrowserInvocationService::PostURL(const char* url, bool spawn, uint32_t context,
                                         const char* title, NqMID* wmlVarsMID, NqMID* postDataMID,
                                         bool multipart) {
    Request r(kPostURL, context, url, title);
    r->addBool("NqTovaroSpawn", spawn);
    r->addBool("NqTovaroPostMultipart", multipart);
    SetVars(r.get(), wmlVarsMID, postDataMID);
    return r.Dispatch();
}

void NqBrowserInvocationService::SetVars(NqEvent* e, NqMID* wmlVarsMID, NqMID* postDataMID) {
    if (!NQ_CHECK(e != nullptr)) return;
    if (wmlVarsMID) e->addMid("NqTovaroWMLVars", wmlVarsMID);
    if (postDataMID) e->addMid("NqTovaroPostData", postDataMID);
}

void NqBrowserInvocationService::GetVars(const NqEvent* e, NqMID** wmlVarsMID,
                                         NqMID** postDataMID) {
    if (wmlVarsMID) *wmlVarsMID = e ? e->findMid("NqTovaroWMLVars") : nullptr;
    if (postDataMID) *postDataMID = e ? e->findMid("NqTovaroPostData") : nullptr;
}

bool NqBrowserInvocationService::GetVarsData(const NqEvent* e, const NqMetaData** vars) {
    const NqMetaData* list = e ? e->findMetaData("NqTovaroVarsData") : nullptr;
    if (vars) *vars = list;
    return list != nullptr;
}

bool NqBrowserInvocationService::GetUrlPost(const NqEvent* e, NqString* out) {
    return e && e->findStringAsNqString("NqTovaroUrlPost", out);
}

bool NqBrowserInvocationService::GetUrlRef(const NqEvent* e, NqString* out) {
    return e && e->findStringAsNqString("NqTovaroUrlRef", out);
}

bool NqBrowserInvocationService::IsMmsPost(const NqEvent* e) {
    return e && e->getType() == kCustom_NqEvent && e->hasBool("MmsPostEvent", true);
}
