// The WTAI public library: make a call, send DTMF tones and add a phone-book entry, reached from
// pages as "wtai://wp/mc", "wtai://wp/sd" and "wtai://wp/ap" and from scripts as library 512.
// Results are WTAI result codes: 0 success, -1 general failure, -100, -102..-104 phone-book
// errors, -108 tones refused, -200 invalid parameter.
//
// Nothing reaches the phone without the user's consent: every page request and every script
// call first opens a confirmation dialog that shows the number (or the entry), and only a yes
// runs the operation. A no gives the result of a refused call (-1).
#pragma once

#include <cstdint>

struct NqMID;

constexpr int32_t kWtaiOk = 0;
constexpr int32_t kWtaiFailed = -1;
constexpr int32_t kWtaiDtmfRefused = -108;
constexpr int32_t kWtaiInvalid = -200;
constexpr int32_t kWtaiMaxParams = 2;
constexpr uint32_t kWtaiConfirmDialog = 0x20052; // the yes/no confirmation dialog

// The three operations, run at once (the callers have the user's consent).
int32_t WtaiMakeCall(const char* number);
int32_t WtaiSendDtmf(const char* tones);
int32_t WtaiAddPhoneBookEntry(const char* number, const char* name);

// Digits only, optionally after one leading '+' (then at least two digits); "" is valid.
bool WtaiNumberValid(const char* number);
// Decodes exactly count (1 or 2) parameters of rest, each introduced by ';', into new NUL
// terminated handles: true on success; false with every output null otherwise (a character
// outside the allowed set, a bad %-escape or one that decodes to 0, text after the last one).
bool WtaiParseParams(const char* rest, int32_t count, NqMID** outputs);
// Sets name in *variables to the result: "" for 0, the decimal number for a failure. False
// (nothing set) for a value outside -200..0.
bool WtaiSetResultVar(const char* name, int32_t value, NqMID** variables);

// The functions of the URL forms, told by the text after "wtai://wp/".
enum WtaiFunction : int32_t { kWtaiMakeCall = 0, kWtaiSendDtmf = 1, kWtaiAddEntry = 2 };
const char* WtaiFunctionName(WtaiFunction function); // "mc", "sd", "ap"

// A request checked and waiting for the user's answer.
struct WtaiRequest {
    WtaiFunction function;
    char value[2][256]; // number or tones; the name of an entry
    char resultVar[64]; // "" when the URL names none
    uint8_t tel;        // a "tel:" call: the number is handed to the phone as it stands
};
// Parses a URL form (rest: the text after the function's prefix, e.g. ";123!r"): kWtaiOk with
// the request filled, or kWtaiInvalid for a bad parameter list or value (the operation's own
// checks: the number, the tones).
int32_t WtaiUrlParse(WtaiFunction function, const char* rest, WtaiRequest* request);
// Digits, '#', '*' and 'A' to 'D' only; a request's values as its operation checks them; text
// copied when it fits (with its NUL) into size bytes.
bool WtaiDtmfValid(const char* tones);
bool WtaiValuesValid(const WtaiRequest* request);
bool WtaiCopyText(char* out, int32_t size, const char* text);
// Runs a checked request (the user said yes) and answers its result.
int32_t WtaiRun(const WtaiRequest* request);

// The URL forms run without asking (the caller has the user's consent): the result code, and
// the result variable, when the URL names one, set in *variables.
int32_t WtaiUrlMakeCall(const char* rest, NqMID** variables);
int32_t WtaiUrlSendDtmf(const char* rest, NqMID** variables);
int32_t WtaiUrlAddPhoneBookEntry(const char* rest, NqMID** variables);

// The text the confirmation shows for a request: "Call NUMBER?", "Send tones TONES?", "Add NAME
// NUMBER to the phone book?".
void WtaiConfirmText(const WtaiRequest* request, char* out, int32_t size);

// What a confirmed request reports when it ends: the function, its result, and the result
// variable (empty when none); user is the value given to WtaiAsk.
using WtaiDone = void (*)(uint32_t user, const WtaiRequest* request, int32_t result);
// Asks the user about a checked request in a confirmation dialog; the answer runs it (yes) or
// gives kWtaiFailed (no, or a newer dialog in its place) and calls done. False when the dialog
// could not open (done is called at once with kWtaiFailed).
bool WtaiAsk(const WtaiRequest* request, uint32_t user, WtaiDone done);

// A page's request: a "wtai://wp/mc", "sd" or "ap" URL or a "tel:" URL on the context. Bad
// parameters end at once with -200; otherwise the user is asked, and the answer's result goes
// into the context's result variable. Answers the immediate result: kWtaiOk when asked,
// kWtaiInvalid for a bad URL, kWtaiFailed for a URL that is no WTAI or tel request.
int32_t WtaiUrlDispatch(NqMID* ctx, const char* url);

// Library 512: a script's call (makeCall: the number; sendDTMF: the tones; addPBEntry: the
// number and the name), checked like a page's: bad values answer kWtaiInvalid at once and done is
// not called. Otherwise the user is asked, done gets the result of the answer (yes: the
// operation's result; no, or no dialog: kWtaiFailed), and kWtaiOk is answered: the caller (the
// script bridge) suspends the script until done.
int32_t WtaiScriptRequest(WtaiFunction function, const char* first, const char* second,
                          uint32_t user, WtaiDone done);

// A listener of every result (function, result): the host tool prints them. Null: none.
using WtaiResultListener = void (*)(WtaiFunction function, int32_t result);
void WtaiSetResultListener(WtaiResultListener listener);
