// Provisioning UI requests: the one event a provisioning protocol posts when it needs the user
// (accept a session, a PIN, a login, a confirmation, a text or a choice, progress, a message),
// shown by the provisioning agent, answered through the handler that travels inside it.
//
// The event's type is registered by name ("NqProvUI-event-type"); its 16-bit payload is the
// request, its 32-bit payload a progress percentage. Named parameters: "p" the prompt (a
// standard prompt number below kNqProvStandardNotifyLast, or a shared text), "f" the input
// format (requests 2 and 4), "s" the choices (a packed string list), "r" the handler, "df" and
// "dt" the notify options (request 8). A shared text is a heap block of a one-byte reference
// count and the text with its NUL, freed when the last event holding it lets it go.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event.h"

class NqProvHandler;
struct NqMID;

enum NqProvUIRequest : uint16_t {
    kNqProvRequestSessionStart = 0,
    kNqProvRequestLogin = 1,
    kNqProvRequestBootPIN = 2,
    kNqProvRequestConfirmation = 3,
    kNqProvRequestPromptText = 4,
    kNqProvRequestPromptSelect = 5,
    kNqProvRequestProgress = 6,
    kNqProvRequestProgressDone = 7,
    kNqProvRequestNotify = 8,
    kNqProvRequestSessionEnd = 9,
    kNqProvRequestActivityStart = 10,
    kNqProvRequestActivityEnd = 11,
    kNqProvRequestLast = 12,
};
constexpr int32_t kNqProvStandardNotifyLast = 12;

class NqProvUIEvent : public NqEvent {
  public:
    static uint16_t Type(); // 0 when the type could not be registered
    static NqProvUIEvent* Cast(NqEvent* event);

    // A request above 11 is reported; the event then carries no request (GetRequest answers
    // kNqProvRequestLast).
    explicit NqProvUIEvent(uint16_t request, uint32_t target = 0);
    uint16_t GetRequest() const;

    // The prompt: a text (copied into a shared text) or a standard number; false when refused
    // (a number not below kNqProvStandardNotifyLast). GetPrompt answers the text, or nil and
    // the standard number (-1 without a prompt).
    bool SetPromptText(const char* text);
    bool SetPromptStd(int32_t number);
    const char* GetPrompt(int32_t* standard) const;

    // The input format of requests 2 and 4: its characters checked ('*', digits, A M N X a m
    // n x; others are reported and skipped). GetFormat: nil when absent.
    bool SetFormat(const char* format);
    const char* GetFormat() const;

    // The choices of request 5.
    bool AddChoice(const char* text);
    int32_t ChoiceCount() const;
    // The null-terminated table of the choices, valid until UnlockChoices.
    const char* const* LockChoices();
    void UnlockChoices();

    // The handler: the event holds its own reference; GetHandler adds one for the caller.
    void SetHandler(NqProvHandler* handler);
    NqProvHandler* GetHandler() const;

    bool SetProgress(int32_t percent); // 0 to 100
    int32_t GetProgress() const;

    // Request 8 only.
    bool SetNotifyOptions(bool dismissable, int32_t delayMs);
    bool GetNotifyOptions(bool* dismissable, int32_t* delayMs) const;

    // A shared text of the text (count 1), its references, and its text.
    static uint8_t* NewSharedText(const char* text);
    static void* SharedTextProc(void* text, int32_t copy, int32_t type);
    static int32_t SharedTextCount(const uint8_t* text) { return text ? text[0] : 0; }
};
