// "snapshotapp": asks for the new page's name, saves it through a snapper and reports the
// result; with ten saved pages it offers to delete one through the picker first.
#include <cstdlib>
#include <cstring>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/snapshot/NaSnapshotSnapper.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/view/dialog/NqDialog.h"

namespace {
constexpr char kContextParam[] = "newsnapcontext";
constexpr char kPickParam[] = "NaSnapshotApp.pick";
} // namespace

NqApplication* snapshotapp() {
    NaSnapshotApp* app = new NaSnapshotApp();
    app->setTitle("Saved Pages");
    return app;
}

NaSnapshotApp::NaSnapshotApp() {
    setOpaque(true);
}

NaSnapshotApp::~NaSnapshotApp() {
    if (fSnapper) fSnapper->Release();
    if (fContext) fContext->Release();
}

void NaSnapshotApp::close() {
    fClosing = true;
    NqApplication::requestQuit(this, true, false);
}

void NaSnapshotApp::askName(const char* prompt) {
    fAsked = kName;
    fDialog = NqCommonDialog::ShowRename(NqCommonDialog::NewEvent(0, getSinkID()), prompt,
                                         fName.text(), 40, 0);
}

void NaSnapshotApp::message(const char* text) {
    fAsked = kMessage;
    fDialog = NqCommonDialog::Show(text, 0, getSinkID(), nullptr, 0, NqDialog::kNotice_Intent);
}

void NaSnapshotApp::makeRoom() {
    fAsked = kMakeRoom;
    fDialog =
        NqCommonDialog::Show("Unable to save page. Do you want to delete a page to create space?",
                             6, getSinkID(), nullptr, 0, NqDialog::kWarning_Intent);
}

void NaSnapshotApp::save() {
    if (fSnapper) fSnapper->Release();
    fSnapper = new NaSnapshotSnapper();
    fAsked = kNothing;
    fSnapper->Snap(fName.text(), fContext, NaSnapshotEventNew(getSinkID(), kSnapEvtSaveDone));
}

void NaSnapshotApp::report(int32_t status, int32_t error, uint32_t id) {
    if (id) {
        NQ_ASSERT_MSG(error == kOk, "error == kOk");
        switch (status) {
        case kSnapStsSaved:
            message("Page added.");
            return;
        case kSnapStsNoRoom:
            makeRoom();
            return;
        case kSnapStsTooLarge:
            message("Cannot save page because it exceeds storage limits.");
            return;
        case kSnapStsPuntError:
            message("There was an error saving the page.");
            return;
        default: {
            NqAssertFailed("status < kSnapStsNoPage", __FILE__, __LINE__);
            NaSnapshotItem item;
            if (item.load(id) == kOk) item.remove();
            close();
            return;
        }
        }
    }
    NQ_ASSERT_MSG(status == kSnapStsPuntError, "status == kSnapStsPuntError");
    switch (error) {
    case kErrNameUsed:
        askName("Enter a unique name");
        return;
    case kErrInvalidName:
        askName("Invalid name");
        return;
    case kErrTooMany:
        makeRoom();
        return;
    case kErrPostDataTooLarge:
        message("Cannot save page because it exceeds storage limits.");
        return;
    default:
        NqAssertFailed("error", __FILE__, __LINE__);
        close();
        return;
    }
}

bool NaSnapshotApp::HandleEvent(NqEvent* event) {
    if (NqServiceEvent* service = NqServiceEvent::FromEvent(event)) {
        if (service->isServiceEvent() && service->getMessage() == NqServiceEvent::kRequest &&
            !event->findString(kPickParam)) {
            NqRefCnt* context = event->findRefCnt(kContextParam);
            if (!context) {
                close();
                return true;
            }
            context->AddRef();
            if (fContext) fContext->Release();
            fContext = context;
            NaSnapshotGetEngine()->getTitle(fContext, &fName);
            askName("New Saved Page");
            return true;
        }
    }
    if (NaSnapshotEventIs(event) && event->getFast16() == kSnapEvtSaveDone) {
        int32_t status = NaSnapshotSnapper::ReplyStatus(event);
        int32_t error = NaSnapshotSnapper::ReplyError(event);
        uint32_t id = NaSnapshotSnapper::ReplyId(event);
        if (fSnapper) fSnapper->Release();
        fSnapper = nullptr;
        report(status, error, id);
        return true;
    }
    if (const char* picked = event->findString(kPickParam)) {
        (void)picked;
        // The picker's answer: the picked row's URL ("snapshot:#ID"), none when nothing was.
        const char* url = NqFinderPicker::GetPick(event);
        const char* hash = url ? std::strchr(url, '#') : nullptr;
        uint32_t id = hash ? uint32_t(std::strtoul(hash + 1, nullptr, 10)) : 0;
        NaSnapshotItem item;
        if (id && item.load(id) == kOk && item.remove() == kOk) {
            SnapshotDelete(id);
            save();
        } else {
            close();
        }
        return true;
    }
    int32_t response = -1;
    if (NqCommonDialog::IsDialogEvent(event) && NqCommonDialog::GetResponse(event, &response)) {
        Asked asked = fAsked;
        fAsked = kNothing;
        if (asked == kName) {
            const char* name = event->findString(NqCommonDialog::kNewNameEntry);
            if (response != 0) {
                close();
                return true;
            }
            fName.set(name ? name : "");
            save();
        } else if (asked == kMakeRoom && response == 0) {
            // The picker in delete mode; its answer carries the picked page's URL.
            NqEvent* reply = new NqEvent(kNotify_NqEvent, getSinkID());
            reply->addString(kPickParam, "1");
            auto* request = new NqServiceEvent(NqServiceEvent::kRequest, reply, 0, getSinkID());
            request->setURL("snapshot:?mode=delete");
            NqFinderPicker::SetPickType(request, 2);
            NqService::Send("snapshot-pick", request);
            fAsked = kMakeRoom;
        } else {
            close();
        }
        return true;
    }
    return NqApplication::HandleEvent(event);
}
