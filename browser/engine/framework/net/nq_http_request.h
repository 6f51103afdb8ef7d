// The suite's HTTP request class and what it takes, as the device port's Java requests use them:
// header lists, proxies found by name, and the release of memory handles pinned for legacy code.
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/event/nq_event_sink.h"

// Header lists are the engine's (MimeHeaderList, mime_headers.h): header ids from names, a
// repeated header joined to the one before with ", ", and the headers without an id of their own
// in the raw lines, one line each. These take a header by name and give the text form.
const char* MimeHeaderIdName(int32_t id); // nil for an id that is not a header's
// By name: the header's id when it has one, else a raw line (false for an empty name, a name
// with a colon, or a name or text with CR or LF; a second Content-Type or Content-Disposition
// is taken and dropped).
bool MimeHeaderAdd(MimeHeaderList* list, const char* name, const char* text);
// The text form ("Name: value" lines ending in CR LF) into buffer (capacity size,
// NUL-terminated): its length, or -1 when it does not fit; 0 for an empty list or nil.
int32_t MimeHeaderListText(MimeHeaderList* list, char* buffer, int32_t size);
int32_t MimeHeaderRefs(MimeHeaderList* list); // the list's references

// Proxies by name: the configuration's "net:proxy.NAME" holds "ADDRESS:PORT" (an IPv4 address).
struct NqProxy;
NqProxy* ProxyFindByName(const char* name); // nil when no proxy has the name
// The proxy's address (most significant byte first) and port; false for nil.
bool ProxyAddress(const NqProxy* proxy, uint32_t* address, int32_t* port);

// Releases the memory handles pinned for legacy code on this thread.
void NqReleasePinnedHandles();

class NqCertificate;
class NqNetDialog;
class NqNetProxy;
class NqSecInfo;
struct NqMID;
struct NqRequestAction;

// A fetch of a URL through the request manager, the response reported as network events
// (browser/framework/net/nq_network_event.h) addressed to the owner sink, normally the request
// itself. HandleEvent turns them into the on... operations, which subclasses override; the
// defaults open a network dialog for errors and retry or give up.
//
// While the request manager runs (ReqManGetAvailable) a request is an action of the manager
// (request_action.h): its proxy chosen by the selection or given by SetProxy(NqNetProxy*), its
// response streamed back through the action's stream table, its credentials answering the
// challenge the last 401 or 407 carried, its interrupt the action's yield when a foreground
// action needs the bearer. Programs that run no request manager (no network road) get the
// direct exchange of nq_request_manager.h instead.
//
// The request layer calls responseStart, responseData and responseEnd (and responseInterrupt)
// on the framework thread. A status outside 200-299 puts the request in the error state: the
// headers are kept, the body gathered up to kErrorBodyMax bytes, and one error event follows
// the end. A 206 posts no start event.
class NqHTTPRequest : public NqEventSink {
  public:
    enum Method : int32_t { kGet = 0, kPost = 1, kHead = 2, kPut = 3 };
    enum State : int32_t {
        kStateIdle = 1,
        kStateStarted = 2, // response headers seen
        kStateData = 3,    // receiving data
        kStateError = 4,
        kStateDone = 5,
    };
    // Statuses of exchanges that failed before a response came (the request layer's own).
    enum Error : int32_t {
        kErrorBadURL = 1,      // not an http URL this layer can reach
        kErrorNoHost = 2,      // the name did not resolve
        kErrorConnect = 3,     // no connection to the server or proxy
        kErrorSend = 4,        // the request could not be written
        kErrorBadResponse = 5, // what came back is not an HTTP response (a line over 8 KB too)
        kErrorCut = 6,         // the connection ended before the response did
        kErrorNoMemory = 7,
        kErrorSecurity = 44,  // the secure connection failed
        kErrorUntrusted = 53, // the server's certificate does not verify
    };
    static constexpr int32_t kCancelled = 25;
    static constexpr int32_t kErrorBodyMax = 4096;
    static constexpr int32_t kHeadBlockSize = 1024;
    // Body pieces posted and not yet taken at which the request holds the transport's reading
    // (request_flow.h); it lets go at half as many.
    static constexpr int32_t kPiecesHeldMax = 8;
    // Option bit 0: the request layer's feedback callbacks are forwarded; bit 1: a background
    // request (it yields the bearer to foreground ones); bit 7: the interrupt callback is asked
    // for.
    static constexpr uint32_t kOptionFeedback = 1u << 0;
    static constexpr uint32_t kOptionBackground = 1u << 1;
    static constexpr uint32_t kOptionInterrupt = 1u << 7;
    // Status of a request the manager refused to start.
    static constexpr int32_t kErrorNotStarted = 1;

    // owner 0: the request itself.
    explicit NqHTTPRequest(uint32_t owner = 0, uint32_t options = 0);
    // Also takes the other's URL context and proxies (referenced) and its options, with the
    // given option bits added.
    NqHTTPRequest(uint32_t owner, const NqHTTPRequest& other, uint32_t options);
    ~NqHTTPRequest() override;

    // Starting aborts a running request first. The header list stays the caller's (nil: none);
    // a body handle is referenced (nil: readBody gives the body). False when the request
    // layer refused the request (the request is then done, an error event posted).
    bool Get(const char* url, int32_t blockSize, MimeHeaderList* headers);
    bool Post(const char* url, NqMID* body, int32_t blockSize, MimeHeaderList* headers);
    bool Put(const char* url, NqMID* body, int32_t blockSize, MimeHeaderList* headers);
    bool Head(const char* url, MimeHeaderList* headers);
    // Stops the running request (cancel: the request layer's cancel flag); back to idle, any
    // dialog closed. No event of the stopped request is handled after this.
    void Abort(bool cancel = false);
    // Sends the same action again (an action must be attached).
    void Retry();
    void RetryWithAuth(const char* user, const char* password);

    void SetProxy(NqProxy* proxy); // the direct exchange's
    void SetProxy(NqNetProxy* proxy); // the request manager's (referenced; nil: the selection)
    void SetUrlContext(NqMID* context);
    void setCircuitControl(int32_t value); // 0, 1 or 2
    // Option bits B: the 4-bit value handed to the action (its cache flags: bypass, an expired
    // entry answers too, do not store, cache a POST), and bits 4-6 (4 redirects left to the
    // owner, 5 the cache flags' bit 4, 6 no credential bookkeeping); other bits are ignored.
    void setOptionValue(uint32_t value);
    void setOptionBits(uint32_t bits);

    // Of the running action (nil while idle): the URL answered, the server's certificate and
    // the connection's security (nil for a connection that is not secure).
    const char* GetFinalUrl() const;
    NqCertificate* GetServerCertificate() const;
    NqSecInfo* GetSecurityInfo() const;

    int32_t state() const { return fState; }
    bool ended() const { return fEnded; }
    int32_t method() const { return fMethod; }
    uint32_t owner() const { return fOwner ? fOwner : getSinkID(); }
    NqNetDialog* dialog() const { return fDialog; }
    // The network text that titles the open authentication dialog (0: none open).
    int32_t dialogTitle() const { return fDialogTitle; }
    NqProxy* proxy() const { return fProxy; }
    NqNetProxy* netProxy() const { return fNetProxy; }
    // The request manager's action while one is attached (nil otherwise, and for the direct
    // exchange).
    NqMID* action() const { return fManaged; }

    bool HandleEvent(NqEvent* event) override;

    // The owner's side: the header lists and data come with a reference for the callee.
    virtual void onError(int32_t status, MimeHeaderList* headers, NqMID* data);
    virtual void onStart(int32_t status, MimeHeaderList* headers);
    virtual void onData(NqMID* data);
    virtual void onEnd();
    virtual void onInterrupt();
    // The body of a POST or PUT started without a body handle: bytes from offset into buffer
    // (at most n); without a buffer the body's length.
    virtual int32_t readBody(int32_t offset, void* buffer, int32_t n);

    // The request layer's side: the caller keeps its header list and data.
    virtual void responseStart(int32_t status, MimeHeaderList* headers);
    virtual void responseData(NqMID* data);
    virtual void responseEnd(int32_t status);
    virtual void responseInterrupt();

    // The request manager's feedback on the action, forwarded while option bit 0 is set (and
    // the manager runs): taken from the queue, request sent, redirected to the URL (the
    // caller's), delivering the response, body bytes received of the length (0: unknown;
    // false asks no more), upload bytes sent of the total, finished (success false: the
    // action failed with the code; the owner stays held until then), parked waiting on its
    // proxy. The defaults do nothing; feedbackProgress answers true.
    virtual void feedbackStarting();
    virtual void feedbackSent();
    virtual void feedbackRedirected(NqMID* url);
    virtual void feedbackDelivering();
    virtual bool feedbackProgress(int32_t received, int32_t length);
    virtual void feedbackUpload(int32_t sent, int32_t total);
    virtual void feedbackFinished(bool success, int32_t code);
    virtual void feedbackBlocked();

    NqHTTPRequest(const NqHTTPRequest&) = delete;
    NqHTTPRequest& operator=(const NqHTTPRequest&) = delete;

  private:
    bool start(int32_t method, const char* url, NqMID* body, int32_t blockSize,
               MimeHeaderList* headers);
    void enterError(int32_t status, MimeHeaderList* headers);
    void clearError();
    void post(NqEvent* event);
    void newTurn();
    void openErrorDialog(int32_t status);
    static void dialogDone(void* context, int32_t kind, int32_t command, int32_t count,
                           const char* const* texts);
    static void actionEnded(void* owner, int32_t status);
    void detach();
    bool startManaged(int32_t method, const char* url, NqMID* body, MimeHeaderList* sent);
    bool resendManaged(const char* user, const char* password);
    void releaseManaged(bool cancel);
    void keepChallenge(int32_t status, MimeHeaderList* headers);
    void proxyAnswer(uint32_t proxyWord, MimeHeaderList* headers, const char* user,
                     const char* password);

    uint32_t fOwner;
    NqMID* fManaged = nullptr;          // the request manager's action
    NqNetProxy* fNetProxy = nullptr;
    MimeHeaderList* fChallenge = nullptr; // the headers of the last 401 or 407
    int32_t fChallengeStatus = 0;
    int32_t fBlockSize = 1024;
    RequestStreamTable fStream = {};     // the action's stream table and block size
    NqRequestAction* fAction = nullptr;
    NqMID* fUrlContext = nullptr;
    NqProxy* fProxy = nullptr;
    uint32_t fOptionsA = 0;
    uint32_t fOptionsB = 0;
    int32_t fErrorStatus = 0;
    MimeHeaderList* fErrorHeaders = nullptr;
    NqMID* fErrorData = nullptr;
    bool fErrorOverflow = false;
    NqNetDialog* fDialog = nullptr;
    int32_t fMethod = kGet;
    int32_t fState = kStateIdle;
    bool fEnded = false;
    bool fFinishPending = false; // ended; the action's finished feedback still to come
    uint32_t fTurn = 0; // the action's turn: events of an earlier turn are dropped
    int32_t fPiecesPosted = 0; // data events of this turn not yet handled
    bool fHolding = false;     // the action's reading is held for them
    int32_t fDialogTitle = 0;

    friend struct NqHTTPRequestCalls;
};
