// Saving the current page (Snap) and updating a saved page (Resnap) as one operation under a
// progress dialog, and the short-lived application "snapshotapp" that asks for a name, runs
// the save and reports how it went.
#pragma once

#include <cstdint>

#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/view/NqApplication.h"

class NaSnapshotSnapper : public NqEventSink {
  public:
    enum Operation : int32_t { kNone = 0, kSnap = 1, kResnap = 2 };
    static constexpr char kStatusParam[] = "sts.NaSnapshotSnapper";
    static constexpr char kErrorParam[] = "err.NaSnapshotSnapper";
    static constexpr char kIdParam[] = "id.NaSnapshotSnapper";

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

  private:
    void start(Operation op, const char* title, uint16_t code);
    void doSave();
    void doUpdate();
    void requestFinished(int32_t status);
    void checkProgress(int32_t moreRequests);
    void finish();
    static void RequestProc(int32_t status);

    Operation fOperation = kNone;
    int32_t fRequestCount = 0;
    NqEvent* fpResponse = nullptr;
    int32_t fWorstStatus = kSnapStsSaved;
    uint32_t fProgressDialog = 0;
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
