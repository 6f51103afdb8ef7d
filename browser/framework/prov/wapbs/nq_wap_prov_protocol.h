// The entry of client provisioning documents: pushed by the network to the push application
// "x-wap-application:wapprov", or fetched by the handset from the provisioning URL of a
// bootstrap entry when a provisioning request starts. Either way the document goes to the
// bootstrap, which checks and applies it.
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/prov/param/nq_prov_session.h"

struct NqMID;
struct NqRequestAction;
class NqNetDialog;

class NqWapProvProtocol : public NqProvRequest {
  public:
    static constexpr const char* kAppURI = "x-wap-application:wapprov";
    static constexpr int32_t kNoSettingsCloses = 20000;
    static constexpr int32_t kKind = 4;

    NqWapProvProtocol();
    ~NqWapProvProtocol() override;

    // A pushed document (the caller keeps its references): the session-start question when
    // the document passes the security precheck; anything else is dropped.
    static void PushReceived(MimeHeaderList* headers, NqMID* document);
    // A fetched document from sourceUrl. It is applied without a question only when it came
    // over TLS with a verified server (secure) from exactly a configured provisioning URL;
    // otherwise its "sec"/"mac" must authenticate it like a pushed one (from a configured
    // URL, or one below it); else it ends with the failure result.
    static void DocumentFetched(MimeHeaderList* headers, NqMID* document, const char* sourceUrl,
                                bool secure);

    // The provisioning request: the first bootstrap URL, the user's agreement, then the fetch.
    bool Start(int32_t kind, const char* name, const char* a, const char* b) override;
    void Finish(uint8_t result);

    // The answers (the handlers' and the network dialog's).
    void SessionStartAnswer(int32_t decline);
    void Fetch();
    void CancelFetch();
    // The authentication answer: code 0 with credentials retries the request with them; a
    // cancel, code 2, or a fetch that asked for no credentials ends with result 0.
    void AuthenticationAnswer(int32_t code, bool cancelled, const char* user,
                              const char* password);

    // What the fetch received (its callbacks).
    void OnStart(int32_t status, MimeHeaderList* headers);
    void OnData(NqMID* data);
    void OnEnd(int32_t status);

    const char* Url() const { return fUrl; }

  private:
    NqRequestAction* fAction = nullptr;
    char* fUrl = nullptr;
    MimeHeaderList* fHeaders = nullptr;
    NqMID* fBody = nullptr;
    int32_t fStatus = 0;
    bool fMayRetry = true, fAnnounced = false, fAuthAsked = false, fFinished = false;
    bool fDocument = false;
};

// Posts a provisioning UI request: to the active request's reply target, else to the
// "provagent" service.
void NqWapProvPostUI(class NqProvUIEvent* event);
// The push listener of "x-wap-application:wapprov" (started with the bootstrap's init object).
void NqWapProvPushStart();
void NqWapProvPushStop();
