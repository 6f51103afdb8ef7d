// The transfer proxy: the sink a transfer's source writes into. Every call goes on to the
// transaction's current sink while the transfer runs (state 2) and is dropped otherwise; the
// progress dialog follows the bytes, the listener gets codes 0 to 3 and the manager codes 4 to 7.
// An interrupted network transfer (27) is restarted at once or after the retry prompt when the
// sink asks for it. Also the progress dialog and the retry prompt.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/net/nq_net_status.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/transfer/nq_transfer_internal.h"
#include "browser/framework/view/dialog/NqDialog.h"

namespace {

constexpr uint8_t kCancelAction = 2;
constexpr uint8_t kRetryAction = 18;
constexpr uint32_t kRetryTextID = 118;
constexpr int32_t kProgressStyle = 0;
constexpr int32_t kMessageStyle = 2;

uint32_t dialog_progress(const char* name, int32_t maximum, NqEvent* cancel, int32_t* entry) {
    NqDialog* dialog = new NqDialog(kProgressStyle);
    dialog->addStandardAction(kCancelAction, cancel, true);
    dialog->setDismissAction(new NqEvent(*cancel), NqDialog::kUserDismiss_Trigger);
    *entry = dialog->addProgressEntry(0, maximum, true, true, name);
    return NqDialog::show(dialog, nullptr, nullptr);
}

void dialog_update(uint32_t dialog, int32_t entry, int32_t value) {
    NqDialog::UpdateProgress(dialog, entry, value, nullptr);
}

uint32_t dialog_retry(const char* name, NqEvent* restart, NqEvent* cancel) {
    NqDialog* dialog = new NqDialog(kMessageStyle);
    dialog->addText(NqNetStatusText(kNqNetGenericErrorID));
    dialog->setTitle(name);
    NqString retry;
    NqResources* system = NqResourceFactory::OpenSystem();
    if (!system || !system->getString(kRetryTextID, &retry)) retry.set("Retry");
    if (system) system->Release();
    dialog->addAction(retry.text(), kRetryAction, restart, true);
    dialog->addStandardAction(kCancelAction, cancel, true);
    dialog->setDismissAction(new NqEvent(*cancel), NqDialog::kUserDismiss_Trigger);
    return NqDialog::show(dialog, nullptr, nullptr);
}

void dialog_close(uint32_t dialog) {
    NqDialog::Dismiss(dialog, nullptr);
}

const NqTransferDialogs kToolkitDialogs = {&dialog_progress, &dialog_update, &dialog_retry,
                                           &dialog_close};
const NqTransferDialogs* gDialogs = &kToolkitDialogs;

} // namespace

const NqTransferDialogs* NqTransferSetDialogs(const NqTransferDialogs* dialogs) {
    const NqTransferDialogs* old = gDialogs;
    gDialogs = dialogs ? dialogs : &kToolkitDialogs;
    return old;
}

// --- the progress dialog ---

void NqTransferProgress::show(const char* name, int32_t total, NqEvent* cancel) {
    close();
    fCount = 0;
    fDialog = gDialogs->showProgress(name, total < 0 ? kUnknownTotal : total, cancel, &fEntry);
}

void NqTransferProgress::showRetry(const char* name, NqEvent* restart, NqEvent* cancel) {
    close();
    fDialog = gDialogs->showRetry(name, restart, cancel);
}

void NqTransferProgress::step(int32_t n) {
    if (!fDialog) return;
    fCount += n;
    gDialogs->update(fDialog, fEntry, fCount < 0 ? kUnknownTotal : fCount);
}

void NqTransferProgress::close() {
    uint32_t dialog = fDialog;
    fDialog = 0;
    fEntry = 0;
    if (dialog) gDialogs->close(dialog);
}

// --- the proxy ---

NqTransferProxy::NqTransferProxy(NqTransferTransaction* transaction, uint32_t manager)
    : fTransaction(transaction), fManager(manager) {
    NQ_ASSERT_MSG(transaction, "transaction");
    NQ_ASSERT_MSG(!transaction || transaction->getContentSource(), "transaction->getContentSource()");
    NQ_ASSERT_MSG(!transaction || transaction->getContentSink(), "transaction->getContentSink()");
    if (fTransaction) fTransaction->AddRef();
}

NqTransferProxy::~NqTransferProxy() {
    close();
}

void NqTransferProxy::toManager(uint16_t code) {
    NqTransferPost(new NqTransfer(code, fTransaction->fID, fManager));
}

void NqTransferProxy::toListener(NqTransfer* event) {
    if (fTransaction->fListener)
        NqTransferPost(event);
    else
        delete event;
}

int32_t NqTransferProxy::getChunkSize() {
    return running() ? fTransaction->getContentSink()->getChunkSize() : kDefaultChunkSize;
}

bool NqTransferProxy::start(MimeHeaderList* headers, NqContentSource* source) {
    (void)source;
    if (!running()) return false;
    bool accepted = fTransaction->getContentSink()->start(headers, fTransaction->getContentSource());
    if (fTransaction->fListener)
        toListener(new NqTransfer(NqTransfer::kEventStart, fTransaction->fID, headers,
                                  fTransaction->fListener));
    return accepted;
}

bool NqTransferProxy::startType(const char* mimeType) {
    MimeHeaderList* headers = MimeHeaderNew();
    if (!headers) return false;
    if (mimeType) MimeHeaderSetString(headers, kHeaderContentType, mimeType);
    bool accepted = start(headers, fTransaction ? fTransaction->getContentSource() : nullptr);
    MimeHeaderFree(headers);
    return accepted;
}

bool NqTransferProxy::writeMID(NqMID* data, int32_t* consumed) {
    if (!running()) return false;
    // The sink may be redirected from inside its own call: hold the one called.
    NqContentSink* sink = fTransaction->getContentSink();
    sink->AddRef();
    bool taken = sink->writeMID(data, consumed);
    sink->Release();
    if (fProgress && consumed) fProgress->step(*consumed);
    if (fTransaction->fListener)
        toListener(new NqTransfer(NqTransfer::kEventData, fTransaction->fID,
                                  int32_t(NqMidGetSize(data)), fTransaction->fListener));
    return taken;
}

bool NqTransferProxy::write(const void* bytes, int32_t length, int32_t* written) {
    if (!running()) return false;
    if (fProgress) fProgress->step(length);
    NqContentSink* sink = fTransaction->getContentSink();
    sink->AddRef();
    bool taken = sink->write(bytes, length, written);
    sink->Release();
    if (fTransaction->fListener)
        toListener(new NqTransfer(NqTransfer::kEventData, fTransaction->fID, length,
                                  fTransaction->fListener));
    return taken;
}

void NqTransferProxy::setInfo(uint32_t info) {
    NqContentSink::setInfo(info);
    if (running()) fTransaction->getContentSink()->setInfo(info);
}

void NqTransferProxy::setResponseInfo(NqResponseInfo* info) {
    if (running()) fTransaction->getContentSink()->setResponseInfo(info);
}

void NqTransferProxy::finish(bool ok) {
    fTransaction->fState = ok ? NqTransferTransaction::kEnded : NqTransferTransaction::kFailed;
    delete fProgress;
    fProgress = nullptr;
    toManager(NqTransfer::kEventInterruptTransfer);
}

void NqTransferProxy::completeForRestart() {
    fTransaction->fState = NqTransferTransaction::kRestarting;
    delete fProgress;
    fProgress = nullptr;
    toManager(NqTransfer::kEventCompleteTransfer);
}

void NqTransferProxy::end() {
    if (!running()) return;
    finish(true);
    fTransaction->getContentSink()->end();
    if (fTransaction->fListener)
        toListener(new NqTransfer(NqTransfer::kEventEnd, fTransaction->fID, fTransaction->fListener));
}

void NqTransferProxy::error(int32_t code) {
    if (!running()) return;
    if (code == kNqErrInterrupted) {
        int32_t answer = onStatus(code);
        if (answer == kStatusContinue) {
            completeForRestart();
            toManager(NqTransfer::kEventNewTransfer);
            return;
        }
        if (answer == kStatusRetry) {
            completeForRestart();
            fProgress = new NqTransferProgress;
            fProgress->showRetry(
                fTransaction->fName.text(),
                new NqTransfer(NqTransfer::kEventNewTransfer, fTransaction->fID, fManager),
                new NqTransfer(NqTransfer::kEventCancelTransfer, fTransaction->fID, fManager));
            return;
        }
    }
    finish(false);
    fTransaction->getContentSink()->error(code);
    if (fTransaction->fListener)
        toListener(new NqTransfer(NqTransfer::kEventError, fTransaction->fID, code,
                                  fTransaction->fListener));
}

int32_t NqTransferProxy::onStatus(int32_t status) {
    return running() ? fTransaction->getContentSink()->onStatus(status) : kStatusRetry;
}

void NqTransferProxy::start() {
    if (!fTransaction || fClosed) return;
    int32_t state = fTransaction->fState;
    // A transfer starts once, and again only when it waits for its restart.
    if (state != NqTransferTransaction::kCreated && state != NqTransferTransaction::kRestarting)
        return;
    fTransaction->fState = NqTransferTransaction::kRunning;
    delete fProgress;
    fProgress = nullptr;
    if (!fTransaction->fNoProgressUI) {
        fProgress = new NqTransferProgress;
        fProgress->show(fTransaction->fName.text(), fTransaction->fTotal,
                        new NqTransfer(NqTransfer::kEventCancelTransfer, fTransaction->fID, fManager));
    }
    AddRef(); // the source may end the transfer (and the manager drop us) inside its start
    if (!fTransaction->getContentSource()->start(this)) error(kNqErrRefused);
    Release();
}

void NqTransferProxy::cancel() {
    if (!fTransaction) return;
    if (running()) {
        fTransaction->getContentSource()->cancel();
        error(kNqErrRefused);
        return;
    }
    // Cancelled from the retry prompt: the transfer ends here, once; the sink is told and let
    // go, the listener hears the cancel, and the prompt's later answer finds nothing to start.
    if (fTransaction->fState == NqTransferTransaction::kRestarting) {
        fTransaction->fState = NqTransferTransaction::kFailed;
        delete fProgress;
        fProgress = nullptr;
        toManager(NqTransfer::kEventInterruptTransfer);
        NqContentSink* sink = fTransaction->getContentSink();
        sink->AddRef();
        fTransaction->setContentSink(nullptr);
        sink->error(kNqErrRefused);
        sink->Release();
        if (fTransaction->fListener)
            toListener(new NqTransfer(NqTransfer::kEventCancelTransfer, fTransaction->fID,
                                      fTransaction->fListener));
    }
}

void NqTransferProxy::close() {
    if (fClosed) return;
    fClosed = true;
    cancel();
    delete fProgress;
    fProgress = nullptr;
    NqTransferTransaction* t = fTransaction;
    fTransaction = nullptr;
    if (t) t->Release();
}
