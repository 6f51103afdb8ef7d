// The suite's standard dialogs, built in one place: a message with one of the button sets
// (kinds 0-9), the ready-made notices (saved, no space, delete confirmation), a rename prompt,
// the download dialogs and certificate details. Every function builds an NqDialog, shows it
// and returns its id; the answer comes later as an event posted to the caller's sink: a
// "common-dialog" event holding the response in its 16-bit payload, or the caller's own event
// with the response as its integer parameter "DialogEventType".
#pragma once

#include <cstdint>

class NqEvent;
class NqString;

class NqCommonDialog {
  public:
    enum Response : int32_t {
        kPositive = 0, // first button, or a timed dialog's time-out
        kNegative = 1, // second button, and the dismissal of most kinds
        kContinue = 2, // "Continue browsing" of the download-complete dialog
        kExit = 3,     // Exit of kind 7, and its dismissal
    };
    // Button sets: 0 OK; 1 Cancel; 2 OK/Cancel; 3 Overwrite/Cancel; 4 Download/Cancel;
    // 5 progress over Cancel; 6 Yes/No; 7 OK/Exit; 8 and above none (only a time-out answers).
    enum Kind : int32_t {
        kOK = 0,
        kCancel = 1,
        kOKCancel = 2,
        kOverwriteCancel = 3,
        kDownloadCancel = 4,
        kProgressCancel = 5,
        kYesNo = 6,
        kOKExit = 7,
        kKindCount = 10,
    };
    static constexpr const char* kResponseParam = "DialogEventType";
    static constexpr const char* kNewNameEntry = "new-name";

    // The registered type of "common-dialog" events.
    static uint16_t EventType();

    static uint32_t Show(const char* message, int32_t kind, uint32_t sink, const char* title,
                         int32_t timeoutMs, int32_t intent);
    // The event (taken) answers: the first soft key sends it, the others copies of it. With
    // answerAnyDismissal a dismissal by code answers as the user's dismissal does, so a caller
    // that waits for the answer always gets one (for dialogs without a time-out).
    static uint32_t ShowForEvent(NqEvent* event, const char* message, int32_t kind,
                                 const char* title, int32_t timeoutMs, int32_t intent,
                                 bool answerAnyDismissal = false);
    static uint32_t ShowNotice(const char* message, uint32_t sink, const char* title,
                               int32_t timeoutMs);
    static uint32_t ShowNoticeForEvent(NqEvent* event, const char* message, const char* title,
                                       int32_t timeoutMs);
    static uint32_t ShowSaved(const char* name, uint32_t sink);
    static uint32_t ShowNoSpaceForDownload(uint32_t sink);
    static uint32_t ConfirmDelete(uint32_t sink);
    static uint32_t ConfirmDeleteForEvent(NqEvent* event);
    // A choice dialog with the text entry "new-name" (or entryName); the typed name travels
    // with OK's event.
    static uint32_t ShowRename(NqEvent* event, const char* prompt, const char* initialText,
                               int32_t maxChars, int32_t inputMode,
                               const char* entryName = kNewNameEntry);
    // Saved to the location ("Device" when nil), the name and the size; Launch, Back and,
    // when offered, Continue browsing (responses 0, 1, 2).
    static uint32_t ShowDownloadComplete(const char* location, bool offerContinue, uint32_t sink,
                                         const char* name, uint32_t size);
    static uint32_t ShowDownloadDetails(const char* name, uint8_t major, uint8_t minor,
                                        uint8_t micro, const char* vendor,
                                        const char* description, uint32_t size, uint32_t sink,
                                        const char* type);
    struct Certificate {
        int32_t version;
        const char* serial; // may be nil
        const char* signatureAlgorithm;
        const char* issuer;
        const char* validFrom;
        const char* validTo;
        const char* subject;
    };
    static uint32_t ShowCertificate(const char* heading, const Certificate& certificate,
                                    uint32_t sink);

    static bool IsDialogEvent(const NqEvent* event);
    static NqEvent* FromEvent(NqEvent* event);
    // A new "common-dialog" event for the sink with the response.
    static NqEvent* NewEvent(int32_t response, uint32_t sink);
    static int32_t EventResponse(const NqEvent* event);
    static void SetResponse(NqEvent* event, int32_t response);
    // False when the event carries no response (nil out: reported, false).
    static bool GetResponse(const NqEvent* event, int32_t* response);
    // A heap copy (parameters copied) with the response set.
    static NqEvent* CopyEvent(const NqEvent* event, int32_t response);
};

// The common dialogs' start in the suite's life cycle: registers the "common-dialog" event type
// before any application waits for an answer of that type (the registry empties when the event
// module stops, and EventType registers it again on first use after that).
void NqCommonDialog_Start();
