// What the engine's entry points and navigation contexts use of the engine core's other share:
// navigation tasks and requests, bindings, the display code, the engine timers, the persistent
// store and the plug-in layer. The navigation tasks and requests are browser/engine/browser/nav,
// the display code browser/engine/browser/display, the resource tables tasks/resource_sets.cpp;
// engine_call_log.cpp keeps the log of calls and engine_test_hooks.cpp the host tests' and
// tools' hooks (at the end).
#pragma once

#include <cstdint>

#include "browser/engine/browser/events/card_events.h" // bindings and event actions
#include "browser/engine/browser/tasks/tasks.h"        // internal URLs, store actions
#include "browser/engine/framework/wbxml/wbxml.h"

struct NqMID;
struct NavRootDoc;

// Navigation tasks and requests on a context.
void NavTaskStart(NqMID* ctx, int32_t task, NqMID* url, NqMID* postData);
void NavTaskStartSynced(NqMID* ctx, int32_t task, NqMID* url, NqMID* postData);
// A go with a body of Content-Type type (a post).
void NavTaskStartPost(NqMID* ctx, int32_t task, NqMID* url, NqMID* body, const char* type);
void NavRequestStart(NqMID* ctx, int32_t kind, NqMID* url, NqMID* postData, NqMID* headers,
                     int32_t spawn);
void NavGoAbort(NqMID* ctx);
void NavCancelNavigation(NqMID* ctx);
void NavContextClearRequest(NqMID* ctx);
void NavRemoveChildrenAndEnd(int32_t force);
void NavShowInternalText(NqMID* ctx, int32_t message, const char* url);
void NavCompleteContent(NqMID* record);
void NavSelectResources(); // the resource table of the current language (tasks/resource_sets.cpp)
// The navigation layer's own reclaim steps (context/nav_reclaim.cpp), 1 when they freed
// memory: A the same-page record, B the laid-out cards of the history entries not shown. A
// host's step (tests) may run first in A: a step that freed something answers for it.
int32_t NavReclaimA(NqMID* ctx);
int32_t NavReclaimB(NqMID* ctx);
using NavReclaimStep = int32_t (*)(NqMID* ctx);
void NavSetReclaimHostStep(NavReclaimStep step);
void NavRootDocRetain(NavRootDoc* rootDoc); // its document, children set and attached handle
void NavRootDocRelease(NavRootDoc* rootDoc);

// Documents, cards and bindings of the current deck (the reader is the content slave's; the
// card's bindings, event actions, onthrow and onexit and the background fetch of the deck's
// rel="next" links are card_events.h).
void NavRethrow(NqMID* ctx, NqMID* name, NqMID* values, int32_t zero);
int32_t NavPageProperty(WBXMLDoc* doc, const char* name, NqMID* fragment, int32_t firstCard,
                        int32_t fallback);
NqMID* NavCardTitle(WBXMLDoc* doc, WBXMLDesc card, int32_t room);
// The page a context shows as alerts and the browser menu name it (page_head.cpp): its URL
// with '#' and the card's name when the shown card has one (a fragment of the URL itself
// replaced), and the card's title of 1 to 1023 characters; new handles, null for none.
NqMID* BrowserPageUrlForAlert(NqMID* ctx);
NqMID* BrowserPageTitleForAlert(NqMID* ctx);
int32_t NavSetSameRecord(NqMID* ctx, const NavRootDoc* rootDoc);
NqMID* NavAppEntry(WBXMLDoc* doc);
// The display stamp (display.cpp): the page of ctx (null: the current context) whose variables
// the display shows, with a checksum of them. NavDisplaySyncVars, before a task of ctx starts:
// when the stamped page's variables changed since, the card is laid out again with them and
// stamped anew; 1 when it was.
void NavDisplayStamp(NqMID* ctx);
int32_t NavDisplaySyncVars(NqMID* ctx);
// Continues a navigation after the security prompt was accepted (takes the record's and the
// action's references); the security prompt request that the context made for the prompt
// carries when it shows doc (security_prompt.cpp; null: none, and never another context's user
// data); the list of the page's embedded loads freed.
struct NavTaskRecord;
void NavGoContinue(NqMID* ctx, NavTaskRecord* task, NqMID* action);
NqMID* NavDocumentPromptRequest(WBXMLDoc* doc);
void NavEmbeddedListFree();
// URLs of the engine.
NqMID* BrowserResolveUrl(NqMID* base, NqMID* relative);

// The display code.
void NavDisplaySync();
void NavDisplayStart();
void NavDisplayStop(int32_t softKeys);
void NavDisplaySuspend(); // the display's pause when the application is hidden
void NavDisplayReshow();
void NavDisplayClear();
NqMID* NavDisplayTarget(NqMID* current); // the context that receives user events
void NavDisplayRefreshDisplayed();
void NavPageSeen();
int32_t NavPageChanged();
int32_t NavSplashStart(int32_t one); // 0 when the splash screen is up already
int32_t NavSplashShown();
void NavDisplayLoadsStop();
void NavLeaveMode(int32_t zero);
int32_t NavEmbeddedLoadsPending(); // entries of the page's embedded loads without a status
void NavDefaultDisplaySettings();
void NavModulesInit();      // the navigation modules' initialisers
void NavResetResourceSet(); // the selected resource set, at start-up
// The display code's stop step at engine stop: the first half of the state reset and the
// removal of all child contexts.
void NavDisplayShutdown();

// Plug-ins are browser/engine/plugin/plugin.h (the timers browser/engine/browser/timers/timers.h,
// the persistent store browser/engine/store/store.h).

// --- the call log and the test hooks ---------------------------------------------------------
// The engine's stand-ins and the host roads of its tasks append each call's name and arguments
// and a ';' (formatted by StrVFormat; the log keeps its first 4 KiB).
void EngineStandinLog(const char* format, ...);
const char* engine_standin_log();
void engine_standin_reset_log();
// The bindings the current card has (bit n: binding n; they run without a card, through the
// event actions' override).
void engine_core_standin_set_bindings(uint64_t bits);
void engine_core_standin_reset();
// Navigation tasks: a function that serves NavTaskStart and NavTaskStartSynced in place of the
// engine's navigation road (a host tool that loads the URL on its own road and applies its
// result); null: the engine's road (browser/engine/browser/nav).
using EngineStandinTaskRunner = void (*)(NqMID* ctx, int32_t task, NqMID* url);
void engine_core_standin_set_task_runner(EngineStandinTaskRunner runner);
// A function that serves NavTaskStartPost, the go of a card binding with method="post": the
// URL and its body (the go's postfields, URL-encoded) with its Content-Type; null: the task
// runner serves it without the body, or the engine's road when there is no task runner.
using EngineStandinPostRunner = void (*)(NqMID* ctx, int32_t task, NqMID* url, NqMID* body,
                                         const char* type);
void engine_core_standin_set_post_runner(EngineStandinPostRunner runner);
// A function that serves NavGoContinue (the navigation the security prompt let go on, with the
// action; the record and the action are released after it); null: the engine's road.
using EngineStandinGoContinue = void (*)(NqMID* ctx, NqMID* action);
void engine_core_standin_set_go_continue(EngineStandinGoContinue go);
// A function that serves NavDoEventAction in place of the card's bindings (it may change the
// context's document, as an onshow that navigates does); null: the card's bindings run.
using EngineStandinEventAction = int32_t (*)(NqMID* ctx, int32_t type);
void engine_core_standin_set_event_action(EngineStandinEventAction action);
