// The requests a push proxy sends over the push connection: one session per connection with
// its timer (3 minutes at first, 60 s after each X-Wap-Push-Info, 10 s once a push is marked
// "last"), the proxy's authentication by Basic credentials, the CPI tag of the handset's
// capabilities, and the answers of OPTIONS and POST "/wappush".
#pragma once

#include <cstdint>

struct NqMID;
struct NqNetProxyInstance;
using MimeHeaderList = NqMID;

enum PushHttpState : int32_t {
    kPushHttpSessionClosed = 0,
    kPushHttpSessionOpen = 1,
    kPushHttpSessionClosing = 2,
};

constexpr int32_t kPushHttpCredentialMax = 64;
constexpr uint32_t kPushHttpFirstTimeout = 180000, kPushHttpKeepAlive = 60000,
                   kPushHttpLastDelay = 10000;

struct PushHttpSession {
    PushHttpState state;
    bool authRequired; // the proxy must still send its Basic credentials
    bool timerRunning;
    uint32_t deadline; // ms on the session clock while the timer runs
    NqNetProxyInstance* proxy; // one reference while open, or none
    char user[kPushHttpCredentialMax];
    char password[kPushHttpCredentialMax];
    PushHttpSession* next;
};

// The session clock (ms); tests set their own. Null: the system's.
using PushHttpClock = uint32_t (*)();
void PushHttpSetClock(PushHttpClock clock);

// Opens the session: the proxy's credential user name and password (parameters 12 and 13; a
// password makes authentication required), the first timer, linked at the head of the list.
void PushHttpOpen(PushHttpSession* session, NqNetProxyInstance* proxy);
// The same with the credentials given (none: no authentication).
void PushHttpOpenWith(PushHttpSession* session, const char* user, const char* password);
void PushHttpKeepAlive(PushHttpSession* session, uint32_t ms);
void PushHttpClosing(PushHttpSession* session, uint32_t delay); // 0: closes at once
void PushHttpClose(PushHttpSession* session);
void PushHttpCloseAll();
void PushHttpReset();
bool PushHttpAnyOpen();
// Closes the sessions whose timer ran out; true when this one is closed now.
bool PushHttpPoll(PushHttpSession* session);

// The handset's CPI tag (8 Base64 characters of the first 4 bytes of the SHA-1 of the
// capability headers' text with its NUL) into out (9 bytes).
void PushHttpCpiTag(char* out);

// One request of the push proxy: the response status (0: the answer comes later, through the
// proxy's push reply) and the response headers as a new list (*response, the caller's).
// method and uri are the request line's; headers and body stay the caller's.
int32_t PushHttpRequest(PushHttpSession* session, NqNetProxyInstance* proxy, const char* method,
                        const char* uri, MimeHeaderList* headers, NqMID* body,
                        MimeHeaderList** response);
// The reason phrase of a status.
const char* PushHttpReason(int32_t status);
