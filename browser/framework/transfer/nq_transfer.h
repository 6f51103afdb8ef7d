// Transfers: a content source moved into a content sink in the background, followed by a
// listener through transfer events (type 23). NewTransfer gives a 16-bit id; the transfer
// manager, an event sink created when the layer starts, owns the table of running transfers and
// starts, cancels and removes them as its events arrive. The transfer proxy stands between the
// source and the transaction's current sink (which Redirect may change), keeps the progress
// dialog up to date and turns an interrupted network transfer into a restart when the sink asks.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/transfer/nq_content_source.h"

class NqTransferProgress;

// The transfer event; it adds no fields to NqEvent, so any event of type 23 reads as one.
class NqTransfer : public NqEvent {
  public:
    static constexpr uint16_t kTransfer = 23;
    enum Code : uint16_t {
        kEventStart = 0,             // to the listener, "header": the source's header list
        kEventData = 1,              // to the listener, "size": bytes of this write
        kEventEnd = 2,               // to the listener
        kEventError = 3,             // to the listener, "error": the transfer error code
        kEventNewTransfer = 4,       // to the manager: start (again)
        kEventCancelTransfer = 5,    // to the manager: cancel
        kEventCompleteTransfer = 6,  // to the manager before a restart (ignored)
        kEventInterruptTransfer = 7, // to the manager: the transfer finished, remove it
    };
    // Codes 2, 4, 5, 6 and 7.
    NqTransfer(uint16_t code, int16_t id, uint32_t target);
    // Code 0 with the header list (nil: none; the event holds a reference).
    NqTransfer(uint16_t code, int16_t id, MimeHeaderList* headers, uint32_t target);
    // Code 1 with "size" or code 3 with "error".
    NqTransfer(uint16_t code, int16_t id, int32_t value, uint32_t target);

    uint16_t getTransferType() const;
    int16_t getTransferID() const;
    MimeHeaderList* getHeader() const; // no new reference
    int32_t getSize() const;
    int32_t getError() const;
    // The event when its type is 23, else nil.
    static NqTransfer* FromEvent(NqEvent* event);

    // Starts a transfer of source into sink (both held); total < 0 for an unknown length;
    // listener 0 for none. The id, 0 when source or sink is missing or the layer is not running.
    static int16_t NewTransfer(NqContentSource* source, int32_t total, NqContentSink* sink,
                               const char* name, uint32_t listener, bool noProgressUI);
    // Posts a cancel to the manager; false (nothing posted) for an id no transfer holds.
    static bool Cancel(int16_t id);
    // Hands the rest of a running transfer to another sink and listener; false for an id that
    // is not running.
    static bool Redirect(int16_t id, NqContentSink* sink, uint32_t listener);
    // The manager's sink id, 0 when the layer is not running.
    static uint32_t ManagerID();
    // How many transfers the table holds.
    static int32_t Count();
};

// One transfer's record.
class NqTransferTransaction : public NqRefCnt {
  public:
    enum State : int32_t { kCreated = 0, kEnded = 1, kRunning = 2, kFailed = 3, kRestarting = 4 };
    NqTransferTransaction(int16_t id, NqContentSource* source, int32_t total, NqContentSink* sink,
                          const char* name, uint32_t listener, bool noProgressUI);
    ~NqTransferTransaction() override;
    NqContentSource* getContentSource() const { return fSource; }
    NqContentSink* getContentSink() const { return fSink; }
    // Takes a reference to sink and drops the old one (nil: none).
    void setContentSink(NqContentSink* sink);

    int16_t fID;
    int32_t fTotal;
    NqContentSource* fSource;
    NqContentSink* fSink;
    uint32_t fListener;
    NqString fName;
    int32_t fState = kCreated;
    bool fNoProgressUI;
};

// What the progress dialog and the retry prompt show; tests replace it to watch them.
struct NqTransferDialogs {
    // A progress dialog with one entry: its handle (0: none) and the entry in *entry. The
    // dialog takes the cancel event.
    uint32_t (*showProgress)(const char* name, int32_t maximum, NqEvent* cancel, int32_t* entry);
    void (*update)(uint32_t dialog, int32_t entry, int32_t value);
    // The retry prompt; it takes both events.
    uint32_t (*showRetry)(const char* name, NqEvent* restart, NqEvent* cancel);
    void (*close)(uint32_t dialog);
};
// Nil restores the toolkit's dialogs; the previous table is answered.
const NqTransferDialogs* NqTransferSetDialogs(const NqTransferDialogs* dialogs);

// The progress dialog (or the retry prompt) of one transfer.
class NqTransferProgress {
  public:
    static constexpr int32_t kUnknownTotal = 2147483647;
    ~NqTransferProgress() { close(); }
    void show(const char* name, int32_t total, NqEvent* cancel);
    void showRetry(const char* name, NqEvent* restart, NqEvent* cancel);
    void step(int32_t n);
    void close();
    bool shown() const { return fDialog != 0; }
    uint32_t dialog() const { return fDialog; }
    int32_t entry() const { return fEntry; }

  private:
    uint32_t fDialog = 0;
    int32_t fEntry = 0;
    int32_t fCount = 0;
};

// The sink a transfer's source is started into.
class NqTransferProxy : public NqContentSink {
  public:
    NqTransferProxy(NqTransferTransaction* transaction, uint32_t manager);
    ~NqTransferProxy() override;
    int32_t getChunkSize() override;
    bool start(MimeHeaderList* headers, NqContentSource* source) override;
    bool startType(const char* mimeType) override;
    bool writeMID(NqMID* data, int32_t* consumed) override;
    bool write(const void* bytes, int32_t length, int32_t* written) override;
    void setInfo(uint32_t info) override;
    void setResponseInfo(NqResponseInfo* info) override;
    void end() override;
    void error(int32_t code) override;
    int32_t onStatus(int32_t status) override;

    // The manager's operations.
    void start();
    void cancel();
    void close();
    NqTransferTransaction* getTransaction() const { return fTransaction; }

  private:
    bool running() const { return fTransaction && fTransaction->fState == NqTransferTransaction::kRunning; }
    void finish(bool ok);
    void completeForRestart();
    void toManager(uint16_t code);
    void toListener(NqTransfer* event);

    NqTransferTransaction* fTransaction;
    NqTransferProgress* fProgress = nullptr;
    uint32_t fManager;
    bool fClosed = false;
};

// Reads a file chunk by chunk into a sink, one chunk per event turn (after delay ms when not 0).
class NqFileDataProducer : public NqEventSink {
  public:
    NqFileDataProducer(const char* path, int32_t delay);
    ~NqFileDataProducer() override;
    bool start(NqContentSink* sink);
    bool replaceSink(NqContentSink* sink);
    void stop() { reset(); }
    bool HandleEvent(NqEvent* event) override;
    // Whether a delivery runs.
    bool running() const { return fSink != nullptr; }

  private:
    int32_t open();
    void step();
    void reset();

    NqString fPath;
    int32_t fDelay;
    NqContentSink* fSink = nullptr;
    NqMID* fBuffer = nullptr;
    int32_t fChunk = 0;
    int32_t fBytesConsumed = 0;
    int32_t fBytesRead = 0;
    int32_t fFileDescriptor = -1;
    MimeHeaderList* fHeaders = nullptr;
    uint32_t fPending = 0;
};

// A reference-counted holder of a C callback, called with (value, user data).
class NqTransferCallback : public NqRefCnt {
  public:
    using Proc = void (*)(int32_t value, void* user);
    NqTransferCallback(Proc proc, void* user) : fProc(proc), fUser(user) {}
    void begin() {}
    void notify(int32_t value) {
        if (fProc) fProc(value, fUser);
    }

  private:
    Proc fProc;
    void* fUser;
};

void NqTransfer_Start();
void NqTransfer_Stop();
