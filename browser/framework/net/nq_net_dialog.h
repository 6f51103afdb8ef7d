// A network question or message in front of the user on behalf of a request: an authentication
// prompt (name and password), a yes/no confirmation, an error or busy message. The dialog's
// first command (or its dismissal) calls the owner's completion once; the object then ends
// itself (kinds 3 and 4 open no dialog and stay).
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"

class NqNetDialog : public NqEventSink {
  public:
    enum Kind : int32_t {
        kAuthentication = 0,
        kConfirmation = 1,
        kMessage = 2,
        kNoDialog3 = 3,
        kNoDialog4 = 4,
        kNoDialog5 = 5,
        kQuestion = 6, // a message with OK and cancel in the dialog's fourth layout
    };
    enum Command : int32_t { kAccept = 0, kCancel = 1 };
    // Dialog texts (the second resource container).
    enum Text : int32_t { kYesText = 3, kNoText = 4, kNameText = 5, kPasswordText = 6 };
    static constexpr int32_t kBusyStatus = 600;

    // (context, kind, command, count, texts): the authentication kind passes 2 texts, the
    // fields "name" and "pass"; the password text lasts only for the call.
    using Completion = void (*)(void* context, int32_t kind, int32_t command, int32_t count,
                                const char* const* texts);

    // A dialog of the kind with the message of the network status.
    NqNetDialog(int32_t kind, int32_t status, void* context, Completion fn);
    // The authentication prompt: the network text titleID (with one "%s") formatted with the
    // realm as its message.
    static NqNetDialog* NewAuthentication(int32_t titleID, const char* realm, void* context,
                                          Completion fn);
    // A message of texts A and B, each after its resource text (0: none) from the network texts
    // or, with dialogTexts, from the dialog texts; one soft key.
    static NqNetDialog* NewInformation(bool dialogTexts, int32_t idA, const char* textA,
                                       int32_t idB, const char* textB, void* context,
                                       Completion fn);
    static NqNetDialog* NewBusy(void* context, Completion fn);
    ~NqNetDialog() override; // closes the dialog

    bool HandleEvent(NqEvent* event) override;
    int32_t kind() const { return fKind; }
    uint32_t dialogID() const { return fDialogID; } // 0: none open
    static const char* DialogText(int32_t id);      // nil for an unknown id

  private:
    NqNetDialog(int32_t kind, void* context, Completion fn);
    void open(const char* message);

    Completion fFn;
    void* fContext;
    int32_t fKind;
    uint32_t fDialogID = 0;
};
