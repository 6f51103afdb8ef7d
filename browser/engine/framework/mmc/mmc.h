// Remote management: a management document ("mmc" with "method" elements) read into commands
// (open, read, write, commit, disconnect, retry on named objects), run one after another in
// the module's session against a settings store, and answered with one result per reported
// command in a reply document of the same kind (here the XML kind 4, one attribute a line).
#pragma once

#include <cstdint>

struct NqMID;
struct RequestResult;

constexpr int32_t kMmcMaxCommands = 32;
constexpr int32_t kMmcTextMax = 256;
constexpr int32_t kMmcValueMax = 1024;

enum MmcCommand : uint8_t { kMmcNone, kMmcRead, kMmcWrite, kMmcCommit, kMmcDisconnect,
                            kMmcOpen, kMmcRetry };

// Statuses of a command (0 ok); MmcStatusText gives the reply's words.
enum MmcStatus : int16_t {
    kMmcOk = 0, kMmcOutOfMem = -100, kMmcBadObject = -101, kMmcUnknownError = -102,
    kMmcDeviceBusy = -108, kMmcInvalidValueRef = -150, kMmcUnknownObject = -153,
    kMmcBadValue = -156, kMmcTimeout = -157, kMmcNewDocArrived = -158, kMmcBadData = -160,
    kMmcWriteOnly = -162, kMmcNoSession = -163, kMmcKnownEmpty = -164,
    kMmcUnknownMethod = -165, kMmcReadOnly = -166, kMmcAlreadyOpen = -167,
    kMmcRetryInvalid = -168, kMmcInvalidMmcID = -169, kMmcAbort = -170,
};
const char* MmcStatusText(int32_t status);

struct MmcElement {
    MmcCommand command;
    bool sizeGiven, report;
    int32_t offset, size;
    int16_t status;
    char id[kMmcTextMax];
    char object[kMmcTextMax];
    char valueref[kMmcTextMax];
    char value[kMmcValueMax];
    bool hasValue;
    char retryHeader[kMmcTextMax];
    char retryValue[kMmcTextMax];
    char readValue[kMmcValueMax]; // what a read found
    bool readHasValue;
    // A binary value read: its byte count in readValue, its content type, and its content id
    // ("cid:element.N@handset") in valueref; the value travels as its own part of the reply.
    int32_t readLength;
    char valueType[64];
};

struct MmcDocument {
    char statusUri[kMmcTextMax];
    char mmcId[kMmcTextMax];
    int32_t count; // valid elements, in order
    MmcElement elements[kMmcMaxCommands];
};

// Reads a management document (WBXML: token pages of public id 0x1106, 0x110C or 0x110E, or
// the literal names a compiled text document carries). False when it does not open or its root
// is not "mmc"; invalid "method" elements are skipped, more than kMmcMaxCommands refuse it.
bool MmcReadDocument(const uint8_t* wbxml, int32_t length, MmcDocument* out);

// The settings the commands reach: read (0, or -164 when absent), write (null deletes), commit.
struct MmcStore {
    int32_t (*read)(const char* key, char* out, int32_t room);
    int32_t (*write)(const char* key, const char* value);
    int32_t (*commit)();
    // When given, a read goes here instead: the element's readValue filled (a text with its
    // NUL, or a binary value with readLength, valueType and a content id in valueref).
    int32_t (*readElement)(MmcElement* m) = nullptr;
};
void MmcSetStore(const MmcStore* store); // null: the configuration store
using MmcClock = uint32_t (*)();         // ms
void MmcSetClock(MmcClock clock);

// Runs the document in the module's session; the reply (XML, kind 4) is written into reply
// (room bytes with its NUL). False when nothing is answered (no status URI, no results, a
// reply that does not fit).
bool MmcRunDocument(MmcDocument* doc, char* reply, int32_t room);
// Runs a whole document at once, answering nothing: its commands one after another until one
// fails (any status but ok, KnownEmpty and UnknownMethod), then the session ends (what was
// written is committed). True when every command ran and succeeded; false for a document of
// another session's id (nothing run).
bool MmcRunDocumentNow(MmcDocument* doc);
// The idle timer: a session idle longer than "browser:psa.idletime" seconds ends. True when it
// ended now.
bool MmcPoll();
bool MmcSessionOpen();
const char* MmcSessionId();
void MmcReset();
// The user ends remote management: the session ends (what it wrote is committed, as at every
// session's end) and the module's state is cleared.
void MmcAbort();
// Writes the XML reply of a run document (kind 4): its length, or -1 when it does not fit.
int32_t MmcWriteXmlReply(const MmcDocument* doc, const char* sessionId, char* out, int32_t room);
// Ends the session as a "disconnect" does (what was written is committed, the held request
// cancelled): the status.
int32_t MmcEndSession();

// A page request answered by a management document (the request layer's conflict detour, the
// action parked in its blocked queue). Taken only while no session is open, no document runs
// and no reply is in flight: the action is held (one reference), the document (kinds 3 and 4,
// document->entityMID) is run and its reply posted to its status URI as a multipart/related
// message through the request manager. A "retry" sends the held request again (with its
// retry header line); a session that ends without one cancels it, so its consumers hear 25.
// False when not taken or when the document cannot be read (nothing is held).
bool MmcStartHeldRequest(NqMID* action, const RequestResult* document);
// The same for a document no page request waits on (the provisioning boot's answer, a
// management document the engine was given): run, and its reply posted through the selection's
// proxy for the status URI; a "retry" has nothing to send again (-168). False while a session
// is open, a document runs or a reply is in flight, or when the document cannot be read.
bool MmcStartRequest(const RequestResult* document);
// The held request is forgotten (its reference dropped) when it is this one.
void MmcForgetHeldRequest(NqMID* action);
// The "retry" command: the held request sent again, a raw header line "HEADER: VALUE" added
// first when both are given. 0, or -168 without a held request.
int32_t MmcRetryHeld(const char* header, const char* value);
// A reply of the module is on its way to a status URI.
bool MmcReplyInFlight();
// Posts the reply of a run document (reply: its XML text) to the document's status URI as a
// multipart/related message, each binary value read as a part of its own after it; the
// answer (its status, and what it carried) goes to answered instead of the module's own
// handling. False when nothing was posted.
using MmcReplyAnswer = void (*)(int32_t status, const RequestResult* answer);
bool MmcPostReply(const MmcDocument* doc, const char* reply, MmcReplyAnswer answered);
// The management document an answer carries (the WBXML kind, the XML kind compiled, or a
// compiled deck whose root is "mmc"): false when it carries none.
bool MmcReadAnswer(const RequestResult* answer, MmcDocument* out);
// At every session's end: the held request cancelled (its consumers hear 25) and a reply in
// flight cancelled.
void MmcCancelHeld();
// How the session reaches the held request ("retry" and the session's end); set by
// MmcStartHeldRequest, so the runner alone (as the fuzz target runs it) holds nothing.
struct MmcHeldCalls {
    int32_t (*retry)(const char* header, const char* value);
    void (*cancel)();
};
void MmcSetHeldCalls(const MmcHeldCalls* calls);
