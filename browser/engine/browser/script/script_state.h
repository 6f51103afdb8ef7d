// The running script's state, shared by the bridge's files.
#pragma once

#include <cstdint>

#include "browser/engine/browser/script/script_bridge.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/wmlsvm/wmlsvm.h"

struct ScriptLevel {
    NqMID* code; // the unit's bytes (fixed for the machine's life)
    WmlsVM* vm;
    WmlsUnit* unit;
    int32_t status; // the request the unit waits on, 0 when none
    char url[kUrlMax];
    char callName[256]; // a call to another unit waiting for it: the function and its arguments
    int32_t callArgc;
};

// What the script waits for.
// kScriptWaitPhone: the user's answer to a WTAI call, tone string or phone-book entry.
enum ScriptWait : int32_t {
    kScriptWaitNone,
    kScriptWaitDialog,
    kScriptWaitFetch,
    kScriptWaitPhone
};

struct ScriptRun {
    NqMID* ctx;
    int32_t running;
    int32_t depth; // units in levels
    ScriptLevel levels[kScriptChainMax];
    int32_t wait;
    int32_t answered; // the awaited answer is there
    int32_t slices;
    // Answers.
    int32_t confirm;
    char prompt[kUrlMax];
    int32_t loadStatus; // 0, 404, 406 or the request's status
    NqMID* fetched;     // the fetched bytes (one reference)
    int32_t fetchedLength;
    int32_t phoneResult; // the WTAI result of the answered request
    uint32_t phoneAsk;   // the number of the request asked about last
    char accept[128];    // the type the fetch asked for
    char fetchUrl[kUrlMax];
    // Navigation asked for.
    char go[kUrlMax];
    int32_t prev;
    char base[kUrlMax];   // the context's URL at start: the calling page
    char caller[kUrlMax]; // the calling page with its card
    int32_t endStatus;
};

ScriptRun* ScriptState();
const ScriptHost* ScriptHostTable();
// Serves one request code of the innermost unit: 0 to go on, 1 when the script waits, a
// negative status to end it.
int32_t ScriptServe(ScriptRun* run, ScriptLevel* level, int32_t code);
// Finishes the request the innermost unit waits on with the answer that arrived.
int32_t ScriptFinish(ScriptRun* run, ScriptLevel* level);
// Makes a string result of the request's arguments (n of them).
int32_t ScriptStringResult(WmlsVM* vm, StackElement* args, int32_t n, const char* text,
                           int32_t length);
// Opens a dialog deck with the variables given as name, value pairs (count pairs).
void ScriptOpenDialog(ScriptRun* run, int32_t deck, const char* const* pairs, int32_t count);
// Starts a fetch of a unit or string; the script waits.
void ScriptFetch(ScriptRun* run, const char* url, const char* accept);
// A new level for a fetched unit: loaded, access checked against callerUrl. 0 or a status.
int32_t ScriptLevelLoad(ScriptRun* run, const char* url, const uint8_t* data, int32_t length,
                        const char* callerUrl);
void ScriptLevelFree(ScriptLevel* level);
