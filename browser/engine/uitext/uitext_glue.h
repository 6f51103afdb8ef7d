// What the engine's text-entry fields use of the engine's glue and interface manager and of its
// layout engine: the engine's memory handles (suite handles), the character functions, the key
// report to the browser application, engine events, one-shot engine timers, engine strings and
// the console, and the layout engine's focused-field query. The key report, the events, the
// timers and the console are uitext_glue.cpp's (through a table of functions a caller installs,
// tests install a double; the console's own road is the glue's TVDebugPrint).
#pragma once

#include <cstdint>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/framework/memory/nq_mid.h"

typedef NqMID* GlueMID;

// UTF-8 characters: the bytes of the character at text (1 for a broken one), the start of the
// one before at (text the start), and the classes and case mappings.
int32_t TVTextCharLength(const char* text);
const char* TVTextPrevChar(const char* start, const char* at);
bool TVTextIsSpace(uint32_t c);
bool TVTextIsDigit(uint32_t c);
bool TVTextIsAlpha(uint32_t c);
uint32_t TVTextMapCharCase(uint32_t c);    // to lower case
uint32_t TVTextMapCharCaseAlt(uint32_t c); // to upper case
const char* TVGetResource(int32_t number); // an engine string, "" for an unknown number

// The key report to the browser application and engine events (1 key, 2 character, 117
// message): through the installed services, else TVReportKeyHandled and BrowserPostEventEx.
void GlueReportKeyHandled(int32_t key, int32_t result);
void GluePostEvent(int32_t type, int32_t code, int32_t flag);
// One-shot engine timers: kind is the entry of the engine's timer table (9 the text input timer,
// which ends the text cycle of the field handle given as argument); the timer's id (0: none
// started, a kind outside the table or no free slot). Cancelling an id that already fired or
// was cancelled does nothing.
uint32_t GlueTimerStart(int32_t kind, void* argument, int32_t milliseconds);
void GlueTimerCancel(uint32_t timer);
void GlueConsoleWrite(const char* text);

// The layout engine's text-entry field that has the focus: none in this system.
GlueMID FuguGetActiveTextEntry();

// The services a caller installs (a nil key report or post goes to the engine's own call, any
// other nil entry does nothing); nil puts back the default.
struct GlueServices {
    void (*reportKeyHandled)(int32_t key, int32_t result);
    void (*postEvent)(int32_t type, int32_t code, int32_t flag);
    uint32_t (*timerStart)(int32_t kind, void* argument, int32_t milliseconds);
    void (*timerCancel)(uint32_t timer);
    void (*consoleWrite)(const char* text);
};
void GlueSetServices(const GlueServices* services);
const GlueServices* GlueServicesInstalled();
