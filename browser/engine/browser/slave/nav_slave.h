// The content slave: the last part of every navigation context, describing the page at the
// context's current history position in the form the rest of the engine reads directly (the
// request and result of that page, its open compiled document and variables, the card the
// URL's fragment chose, the card's bindings and timer, its base URL and the bits that change
// how it is handled), and the application of navigation outcomes to a context (NavApplyResult:
// history, variables, the slave rebuilt, then the WML intrinsic events the outcome calls for).
// All zero when the context holds no document. Handles are 32-bit words.
#pragma once

#include <cstdint>

#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/wbxml/wbxml.h"

struct NqMID;

// The root-document record of a history entry.
struct NavRootDoc {
    RequestResult document; // docFlags bit 0: the stale mark
    uint32_t attached;      // handle given to the glue's history list
    uint32_t kidsMID;       // ActionSet of the document's embedded loads
    uint32_t navWords[4];   // the navigation layer's; the second: document borrowed
};
static_assert(sizeof(NavRootDoc) == 56);

constexpr int32_t kNavBindingWords = 39;
// Card bindings of the table (its other slots are the navigation layer's). A binding's number is
// the event type it answers (events/card_events.h), so the keys 177-179 (the engine's own
// onenterbackward, onenterforward and timer keys) run bindings 28-30 and one number means one
// binding everywhere.
constexpr int32_t kBindingEnterBackward = 28;
constexpr int32_t kBindingEnterForward = 29;
constexpr int32_t kBindingTimer = 30;

struct NavContentSlave {
    NavRootDoc currentRecord;                          // with its own references
    RequestResult result;                              // its responseUriMID: the context's URL
    RequestParams request;                             // the first eight fields are used
    NavRootDoc previousContextRecord;
    uint32_t previousContextRequest[kRequestParamsHeadWords];
    uint32_t activationId;
    uint32_t currentSequence; // the activation's visit sequence
    uint32_t windowKind;      // 0 no card, 1 dialog, 2 menu, 3 full
    uint32_t contentBits;     // bytes: content bits 1, 2 and 3 (kContent*)
    uint32_t currentDocumentMID;
    uint32_t documentRef;
    uint32_t markableName;
    WBXMLDoc reader; // valid when kContentReaderOpen is set
    uint32_t postKey;
    uint32_t fragment;
    uint32_t currentVarsMID;
    uint32_t baseUrl;
    WBXMLDesc currentCard;
    uint32_t bindings; // kNavBindingWords words
    WBXMLDesc timerElement;
    uint32_t timerName;
    uint32_t refreshUrl;
    int32_t timerValue; // milliseconds; -1 no timer
    uint32_t previousRequest[kRequestParamsHeadWords];
    uint32_t previousContextDocument;
    uint32_t previousContextWordA, previousContextWordB;
};

// Content bits: byte 0 is content bits 1, byte 1 content bits 2, byte 2 content bits 3; bit 31
// is ours: the reader is open.
constexpr uint32_t kContentHasDocument = 1u << 0, kContentWasApplying = 1u << 1,
                   kContentSamePage = 1u << 2, kContentMarkable = 1u << 3,
                   kContentNotDisplayed = 1u << 4, kContentHdml = 1u << 5,
                   kContentNoCard = 1u << 6, kContentTimerKept = 1u << 7,
                   kContentEnginePage = 1u << 8, kContentProxyTrusted = 1u << 9,
                   kContentTrustedUrl = 1u << 10, kContentFragmentNoCard = 1u << 12,
                   kContentFirstCard = 1u << 13, kContentEnteredBackward = 1u << 14,
                   kContentEnteredForward = 1u << 15, kContentHasPrevRequest = 1u << 16,
                   kContentHasPrevContext = 1u << 17, kContentPrevProxyTrusted = 1u << 18,
                   kContentUserNavigation = 1u << 19, kContentReaderOpen = 1u << 31;

// Builds the slave of ctx from its current process activation; NavSlaveRelease undoes it.
void NavSlaveSetup(NqMID* ctx);
void NavSlaveRelease(NavContentSlave* slave);
void NavRebuildCurrent(NqMID* ctx);
void NavSlaveMarkable(NqMID* ctx);
void NavSlaveDisplayProps(NqMID* ctx);
// The delay of a "p:timer" value (tenths of a second) or a refresh delay (seconds), in
// milliseconds: -1 for a text that is not a number, negative, or beyond 32 bits of
// milliseconds.
int32_t NavTimerTenths(const char* text);
int32_t NavRefreshSeconds(const char* text);

// The record of a navigation task's outcome.
struct NavTaskRecord {
    NavRootDoc document;
    uint8_t resultFlags; // bit 0 to context flags 2 bit 1; bit 2 refresh; bit 3 no enter
                         // bindings; bit 4 rebuild only
    uint8_t unused[3];
    WBXMLDesc waxElement;
    uint16_t waxDeckLength;
    uint8_t goFlags;
    int8_t contextDelta;
    uint32_t contextWordA, contextWordB;
    uint8_t historyMode;
    int8_t historyDelta;
    uint16_t unused2;
    uint32_t request[kRequestParamsHeadWords];
    uint32_t dataA;
    uint32_t cardObject;
    uint8_t entryFlags;
    uint8_t unused3[3];
    uint32_t variablesToSet;
    uint8_t truncate;
    uint8_t unused4[3];
    uint32_t taskAction; // kActionExit, kActionOnThrow or 0
    WBXMLDesc eventTag;
    uint32_t eventDeckLength;
    uint32_t eventValues; // NUL-separated texts
    uint32_t taskEventExceptionNameMID;
    uint32_t binding;
    uint32_t followUpTask;
    uint32_t followUpUrl;
};
constexpr uint32_t kActionExit = 31, kActionOnThrow = 32;
constexpr uint8_t kResultRefresh = 4, kResultNoEnter = 8, kResultRebuildOnly = 16;
constexpr uint8_t kGoLeave = 1, kGoLeaveIfSecond = 2, kGoRebuildProcess = 4, kGoMarkDollar = 16,
                  kGoMoveByDelta = 32, kGoPopByIndex = 64;

void NavTaskRecordRetain(NavTaskRecord* record);
void NavTaskRecordRelease(NavTaskRecord* record);
int32_t NavTaskRecordForPrev(NqMID* ctx, NavTaskRecord* record, uint32_t task, NqMID* url);
int32_t NavTaskRecordForReload(NqMID* ctx, NavTaskRecord* record, uint32_t task, NqMID* url);
void NavTaskRecordForCurrent(NqMID* ctx, NavTaskRecord* record);

void NavApplyResult(NqMID* ctx, NavTaskRecord* record);
void NavRebuildSlave(NqMID* ctx);
void NavFinishApply(NqMID* ctx);
void NavContextRestartTop(NqMID* ctx);
void NavSetVariable(NqMID* ctx, const char* name, const char* value);
void NavClearVariables(NqMID* ctx);
void NavSetTimerValue(NqMID* ctx, int32_t value);

// The context's stamp: its page counter plus the slave's activation id.
uint32_t NavContextStamp(NqMID* ctx);
