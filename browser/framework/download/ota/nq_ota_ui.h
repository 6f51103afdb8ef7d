// The user interface of one OTA download: at most one dialog at a time (questions, notices,
// progress notices, the descriptor details, the folder picker, the completion), the install
// status that applies when the user declines, and whether an answer is awaited. Once closed
// (all downloads were stopped) it shows nothing more. The dialogs go through a replaceable
// table (the suite's common dialogs and the finder's picker by default); their answers reach
// the target as common-dialog events, a picked folder as the picker's answer event.
#pragma once

#include <cstdint>

#include "browser/apps/common/NqCommonDialog.h"

class NqDescriptor;

// One dialog to show. op is the operation that shows it (below), kind the common-dialog kind.
struct NqOtaDialog {
    int32_t op;
    int32_t kind;
    const char* text;
    // The completion dialog: the object's name, its category and size, whether a next URL is
    // offered.
    const char* name;
    const char* location;
    uint32_t size;
    bool offerNext;
    bool waits; // an answer is awaited
    // The signer's question: the certificate shown with it (nil for the other dialogs).
    const NqCommonDialog::Certificate* certificate;
};
class NqEvent;
struct NqOtaDialogs {
    uint32_t (*show)(const NqOtaDialog& dialog, uint32_t target); // the dialog's id
    void (*close)(uint32_t dialog);
    // Asks for a folder for contents of the roles, the Select key and the row that picks the
    // folder shown labelled; the answer event (taken) comes back with the pick. Nil: the
    // finder's picker.
    void (*pickFolder)(NqEvent* answer, uint32_t roles, const char* select, const char* here);
};
// Nil restores the common dialogs; the previous table is answered.
const NqOtaDialogs* NqOtaSetDialogs(const NqOtaDialogs* dialogs);

class NqOtaUI {
  public:
    enum Op : int32_t {
        kNotTrusted = 0,
        kUnsupportedType = 1,
        kStorage = 2,
        kDuplicate = 3,
        kQuestion = 4,
        kDetails = 5,
        kNoticeText = 6,
        kFolderPicker = 7,
        kCompletion = 8,
        kSigner = 9,
        kDeleteData = 10,
        kAppRunning = 12,
        kNotice = 13,
        kStatusNotice = 14,
        kNoticeTextOnly = 15,
        kSendingReport = 17,
        kVerifying = 18,
        kProcessing = 19,
    };
    explicit NqOtaUI(uint32_t target) : fTarget(target) {}
    virtual ~NqOtaUI() { close(); }

    virtual void showNotTrusted(int32_t status);
    virtual void showUnsupportedType(int32_t status, const char* type);
    virtual void showStorage(int32_t status);
    virtual void showDuplicate(int32_t status, int32_t compare);
    virtual void showQuestion(int32_t status, const char* text);
    virtual void showDetails(int32_t status);
    virtual void showNoticeText(int32_t status, const char* text);
    // The folder picker for contents of the type; the answer (taken) carries the pick back
    // (the handler's download event 2). Not while an answer is awaited.
    virtual void showFolderPicker(NqEvent* answer, const char* type);
    virtual void showCompletion(const char* title, bool showNext, const char* name, uint32_t size);
    // Whether to install what the certificate's holder signed (the certificate shown).
    virtual void showSigner(int32_t status, const NqCommonDialog::Certificate* certificate);
    virtual void showDeleteData(int32_t status);
    virtual void showAppRunning(int32_t status);
    virtual void showNotice(int32_t stringID);
    virtual void showStatusNotice(int32_t status);
    virtual void showNoticeTextOnly(int32_t status, const char* text);
    virtual void showSendingReport();
    virtual void showVerifying();
    virtual void showProcessing();
    virtual void close();

    // The string of the status notice for an install status.
    static int32_t StatusString(int32_t status);

    void setDescriptor(NqDescriptor* descriptor) { fDescriptor = descriptor; }
    void setClosed() { fClosed = true; }
    void stopWaiting() { fAwaitingUserResponse = false; }
    bool awaiting() const { return fAwaitingUserResponse; }
    bool closed() const { return fClosed; }
    int32_t status() const { return fStatus; }
    uint32_t dialog() const { return fDialog; }

  protected:
    // Closes the current dialog and shows the new one; false (nothing shown) once closed.
    bool show(int32_t op, int32_t kind, const char* text, int32_t status, bool waits);

    uint32_t fDialog = 0;
    uint32_t fTarget;
    NqDescriptor* fDescriptor = nullptr;
    int32_t fStatus = 0;
    bool fAwaitingUserResponse = false;
    bool fClosed = false;
};
