// Saving the current page (Snap) and updating a saved page (Resnap) as one operation under a
// progress dialog, and the short-lived application "snapshotapp" that asks for a name, runs
// the save and reports how it went.
#pragma once

#include <cstdint>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/view/NqApplication.h"

// Saves the page of a capture (the engine's page record, TVSnapshotPage) as a new saved page
// named name, at once: its record added, sized against the budget and stored by the engine
// under the record's id. The status (0 saved, 2 no room, 3 too large, 4 failed), the record's
// error (add()) and the id (0 unless added); a page not saved leaves no record.
int32_t NaSnapshotSavePage(const char* name, NqRefCnt* context, uint32_t* id, int32_t* error);

class NaSnapshotSnapper : public NqEventSink {
  public:
    enum Operation : int32_t { kNone = 0, kSnap = 1, kResnap = 2 };
    static constexpr char kStatusParam[] = "sts.NaSnapshotSnapper";
    static constexpr char kErrorParam[] = "err.NaSnapshotSnapper";
    static constexpr char kIdParam[] = "id.NaSnapshotSnapper";
    // The progress dialogs' mark-up: an update's and a save's.
    static constexpr uint32_t kUpdateLayout = 25016, kSaveLayout = 25024;
    // An update's progress moves every this many milliseconds.
    static constexpr int32_t kTickMs = 500;

    NaSnapshotSnapper();
    ~NaSnapshotSnapper() override;
    // Each takes the done event, posted once when the operation ends (also when it fails).
    void Snap(const char* name, NqRefCnt* context, NqEvent* doneEvent);
    void Resnap(uint32_t id, NqEvent* doneEvent);
    bool HandleEvent(NqEvent* event) override;

    // Readers of the reply: a missing status reads 4, a missing error 1, a missing id 0.
    static int32_t ReplyStatus(const NqEvent* reply);
    static int32_t ReplyError(const NqEvent* reply);
    static uint32_t ReplyId(const NqEvent* reply);
    static NaSnapshotSnapper* Running();
    // The progress dialog (0 none) and its bar's entry (0: the dialog has none, progress goes
    // to a progress-manager transaction).
    uint32_t progressDialog() const { return fProgressDialog; }
    int32_t progressEntry() const { return fProgressEntry; }

  private:
    void start(Operation op, const char* title, uint16_t code);
    void doSave();
    void doUpdate();
    void requestFinished(int32_t status);
    void checkProgress(int32_t moreRequests);
    void finish();
    void tick(const NqEvent* event);
    void postTick();
    void closeProgress();
    static void RequestProc(int32_t status);

    Operation fOperation = kNone;
    int32_t fRequestCount = 0;
    NqEvent* fpResponse = nullptr;
    int32_t fWorstStatus = kSnapStsSaved;
    uint32_t fProgressDialog = 0;
    int32_t fProgressEntry = 0;
    bool fInTransaction = false;
    int32_t fTransaction = 0;
    int32_t fRequestsDone = 0;
    int32_t fTickSerial = 0; // the running update's ticks carry it
    static constexpr char kTickParam[] = "tick.NaSnapshotSnapper";
    NqRefCnt* fContext = nullptr;
    uint32_t fPageID = 0;
    NqString fName;
};

class NaSnapshotApp : public NqApplication {
  public:
    NaSnapshotApp();
    ~NaSnapshotApp() override;
    bool HandleEvent(NqEvent* event) override;
    // The last dialog the application showed (0 none).
    uint32_t lastDialog() const { return fDialog; }
    bool closing() const { return fClosing; }

  private:
    enum Asked : int32_t { kNothing = 0, kName = 1, kMessage = 2, kMakeRoom = 3 };
    void askName(const char* prompt);
    void message(const char* text);
    void makeRoom();
    void save();
    void report(int32_t status, int32_t error, uint32_t id);
    void close();

    NqString fName;
    NqRefCnt* fContext = nullptr;
    NaSnapshotDateSettings fDates;
    NaSnapshotSnapper* fSnapper = nullptr;
    Asked fAsked = kNothing;
    uint32_t fDialog = 0;
    bool fClosing = false;
};

// The application table's factory of "snapshotapp".
NqApplication* snapshotapp();
