// The script bridge: runs a compiled WMLScript unit fetched by a go, in a machine of budget 75,
// one slice per engine step; parses the call text of the URL's fragment, checks the unit's
// access pragmas against the calling page and serves the machine's requests for the browser
// (dialogs through the built-in decks 20499-20501, variables, navigation carried out when the
// script ends, URL functions, loadString and calls to other units, a chain of at most 4).
//
// One script runs at a time; the fetches and dialogs it needs go through the host table that
// the engine's owner installs (NavScriptSetHost). Answers come back through NavScriptOnReply,
// NavScriptOnError and the dialog answers; the script goes on at the next NavScriptStep.
#pragma once

#include <cstdint>

struct NqMID;
struct WmlsVM;
struct WmlsUnit;

constexpr int32_t kScriptBudget = 75;       // instructions per slice
constexpr int32_t kScriptChainMax = 4;      // units calling units
constexpr int32_t kScriptSliceLimit = 2000; // slices without a key before the script is aborted
constexpr int32_t kScriptErrChain = -1;     // a fifth unit
constexpr int32_t kScriptErrNoMachine = -3;
constexpr int32_t kScriptErrCall = -5;    // no call text, bad list or wrong argument count
constexpr int32_t kScriptErrAccess = -16; // the access pragmas refuse the calling page
constexpr int32_t kScriptErrSlices = -17; // ran past the slice limit
constexpr int32_t kScriptDeckAlert = 20499;
constexpr int32_t kScriptDeckPrompt = 20500;
constexpr int32_t kScriptDeckConfirm = 20501;

// What the bridge asks of the engine's owner. Every member may be null (a fetch then fails
// with 404, a dialog answers at once with its default, the others do nothing).
struct ScriptHost {
    // Starts the fetch of a unit or a string (accept: the content type asked, "" for any);
    // the answer comes through NavScriptOnReply or NavScriptOnError, possibly before it returns.
    void (*fetch)(NqMID* ctx, const char* url, const char* accept);
    // Opens the built-in dialog deck with its variables ("message", "ok", "cancel", "default");
    // the deck answers through an "internal:WMLS:dialog-" URL given to NavScriptDialogUrl.
    void (*dialog)(NqMID* ctx, int32_t deck, NqMID* vars);
    void (*prev)(NqMID* ctx);
    void (*newContext)(NqMID* ctx);
    void (*refresh)(NqMID* ctx);
    // The script ended (0, or the status of its failure or abort), before its navigation.
    void (*ended)(NqMID* ctx, int32_t status);
};
void NavScriptSetHost(const ScriptHost* host);

// Starts a script on the context from a fetched unit: url is the unit's final URL (without
// its fragment), call the fragment's call text (null: none). A script already running is
// ended with abort first. 0 when it runs, else the status it ended with.
int32_t NavScriptStart(NqMID* ctx, const char* url, const uint8_t* unit, int32_t length,
                       const char* call);
// One slice of the running script: 1 when there is nothing to do (none runs, or it waits for
// a dialog or a fetch), 0 otherwise.
int32_t NavScriptStep();
int32_t NavScriptRunning();
// Ends the running script (abort drops its navigation) through all units.
void NavScriptEnd(int32_t abort);
// A key reached the engine: the slice count starts again.
void NavScriptNoteKey();

// The fetch's answer: the bytes and their content type, or a failure status (0 counts 404).
void NavScriptOnReply(const char* contentType, const uint8_t* data, int32_t length);
void NavScriptOnError(int32_t status);
// The dialogs' answers; NavScriptDialogUrl takes the dialog decks' "internal:WMLS:dialog-"
// URLs (alert-input, confirm-input+Y or +N, prompt-input+TEXT escaped): false for another.
void NavScriptAlertDone();
void NavScriptConfirmAnswer(int32_t value);
void NavScriptPromptAnswer(const char* text);
bool NavScriptDialogUrl(const char* url);
// Whether a script dialog is open.
int32_t NavScriptDialogOpen();

// The call of a unit's function from a call text "name(arg, 'a,b', ...)": arguments split at
// ',' outside single quotes, trimmed, unescaped, read as WMLScript literals or else strings,
// pushed, and the function called. 0, -5 for a bad text or a wrong argument count, or the
// machine's status.
int32_t WmlsPrepareCall(WmlsUnit* unit, const char* call);
// Whether the calling page's URL passes the unit's access pragmas (domain on a '.' boundary,
// by default the unit's host; path on a '/' boundary, by default "/", a relative path resolved
// against the unit's URL): 0 or -16.
int32_t WmlsCheckAccess(WmlsUnit* unit, const char* unitUrl, const char* callerUrl);
// Whether a URL passes an access domain and path (the deck access rule).
bool NavAccessMatches(const char* domain, const char* path, const char* url);
