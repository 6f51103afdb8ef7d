// The agent's dialog application: building a request's dialog from its layout, the updates of
// an open progress or notice, the commands of the soft keys, and the application's life.
#include "browser/apps/provagent/nq_prov_agent_app.h"

#include <cstring>

#include "browser/apps/provagent/nq_prov_agent.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_dict.h"
#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "browser/framework/prov/wapbs/nq_prov_agent_texts.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/dialog/NqDialog.h"

namespace {

NqProvAgentSink* gSink;
NqApplication* gOwner; // the application whose start made the sink
bool gForeground;
constexpr uint8_t kDoneIntent = 7; // the toolkit's Done

void post(uint32_t command) {
    if (gSink) NqEvent::Post(new NqCmdEvent(command, 0, gSink->getSinkID()));
}
void display_show(void*, NqProvUIEvent*) {
    post(kCmdShow);
}
void display_command(void*, int32_t command) {
    post(uint32_t(command));
}
// No launch of its own: the agent starts the application through its URL.
const NqProvAgent::Display kDisplay = {display_show, display_command, nullptr, nullptr};

// A variable's text made safe for the mark-up.
void add_escaped(NqMetaData* vars, const char* name, const char* text) {
    NqString out;
    for (const char* p = text ? text : ""; *p; p++) {
        switch (*p) {
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '&':
            out.append("&amp;");
            break;
        case '"':
            out.append("&quot;");
            break;
        default:
            out.appendBytes(p, 1);
        }
    }
    vars->addString(name, out.text());
}

void add_number(NqMetaData* vars, const char* name, int32_t value) {
    char text[16];
    int32_t n = 0;
    char digits[12];
    uint32_t v = value < 0 ? 0u : uint32_t(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    for (int32_t i = 0; i < n; i++)
        text[i] = digits[n - 1 - i];
    text[n] = 0;
    vars->addString(name, text);
}

char* copy_text(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text) + 1;
    char* c = static_cast<char*>(NqMalloc(n));
    if (c) memcpy(c, text, n);
    return c;
}

} // namespace

// --- soft keys -----------------------------------------------------------------------------

bool NqProvAgentSoftKeysVisitor::visitCommand(uint32_t command, uint16_t, uint32_t target,
                                              Entry& entry) {
    if (target == fHandler) setCommand(entry, command, fCommandID, target);
    return true;
}

// --- the sink ------------------------------------------------------------------------------

NqProvAgentSink::NqProvAgentSink() = default;

NqProvAgentSink::~NqProvAgentSink() {
    stop();
}

int32_t NqProvAgentSink::entry(const char* name) const {
    int32_t id = -1;
    if (!fIds || !NqDialog::FindEntryId(fIds, name, &id)) return -1;
    return id;
}

void NqProvAgentSink::stop() {
    doneHandler();
    close();
}

void NqProvAgentSink::releaseHandler() {
    if (fHandler) fHandler->Release();
    fHandler = nullptr;
}

void NqProvAgentSink::doneHandler() {
    NqProvHandler* h = fHandler;
    fHandler = nullptr;
    if (h) h->Done();
}

void NqProvAgentSink::close() {
    if (fTimer) NqEvent::CancelDelayed(fTimer);
    fTimer = 0;
    if (fDialogID) {
        NqDialog::Dismiss(fDialogID, nullptr);
        fCounter++;
    }
    fDialogID = 0;
    fShown = 0xFFFF;
    NqDialog::DestroyIdDict(&fIds);
    if (fFormat) NqFree(fFormat);
    fFormat = nullptr;
}

void NqProvAgentSink::next() {
    NqProvAgent::Next();
}

const char* NqProvAgentSink::prompt(const NqProvUIEvent* request) const {
    int32_t standard = -1;
    const char* text = request->GetPrompt(&standard);
    if (text) return text;
    const char* s = NqProvAgentPromptText(request->GetRequest(), standard);
    return s ? s : "";
}

void NqProvAgentSink::build(const NqProvUIEvent* r) {
    uint16_t request = r->GetRequest();
    const char* layout = NqProvAgentLayout(NqProvAgentLayoutOf(request));
    fHandler = r->GetHandler();
    if (!layout) { // no dialog: the request is done at once
        doneHandler();
        next();
        return;
    }
    NqMetaData vars;
    bool prompted = request == kNqProvRequestConfirmation || request == kNqProvRequestPromptText ||
                    request == kNqProvRequestPromptSelect || request == kNqProvRequestNotify;
    add_escaped(&vars, "prompt", prompted ? prompt(r) : "");
    for (int32_t n = 1; n <= 11; n++) {
        char name[4] = {'t', char(n < 10 ? '0' + n : '1'), char(n < 10 ? 0 : '0' + n - 10), 0};
        add_escaped(&vars, name, NqProvAgentText(n));
    }
    add_number(&vars, "yes", kCmdConfirmYes);
    add_number(&vars, "no", kCmdConfirmNo);
    add_number(&vars, "read", kCmdReadInput);
    add_number(&vars, "cancel", kCmdCancel);
    add_number(&vars, "progress", request == kNqProvRequestProgress ? r->GetProgress() : 0);
    NqString text;
    int32_t length = int32_t(strlen(layout));
    if (!NqRODom::ExpandText(layout, length, &vars, nullptr, &text)) text.set(layout);
    NqRODom dom(text.text(), text.length(), nullptr, true);
    NqDialog* d =
        dom.valid() ? NqDialog::Inflate(&fIds, &dom, dom.getRootNode(), getSinkID()) : nullptr;
    if (!d) {
        doneHandler();
        NqDialog::DestroyIdDict(&fIds);
        next();
        return;
    }
    // The layout's keys, each command given this dialog's counter.
    if (const NqRODomNode* keys = NqRODom::findChildElement(dom.getRootNode(), "agentkeys")) {
        if (NqSoftKeys* set =
                NqSoftKeys::inflate(&dom, keys, getSinkID(), nullptr, nullptr, nullptr)) {
            NqProvAgentSoftKeysVisitor stamp(fCounter, getSinkID());
            set->accept(&stamp, 1);
            d->mergeSoftKeys(set, false);
            set->Release();
        }
    }
    if (request == kNqProvRequestProgress && fHandler)
        d->addStandardAction(NqSoftKeys::kCancel_Intent,
                             new NqCmdEvent(kCmdCancel, fCounter, getSinkID()), false);
    if (request == kNqProvRequestNotify) {
        bool dismissable = false;
        int32_t delay = 0;
        r->GetNotifyOptions(&dismissable, &delay);
        if (fHandler)
            d->addStandardAction(NqSoftKeys::kCancel_Intent,
                                 new NqCmdEvent(kCmdCancel, fCounter, getSinkID()), false);
        if (dismissable) {
            d->addStandardAction(kDoneIntent,
                                 new NqCmdEvent(kCmdCompleteDialog, fCounter, getSinkID()), false);
            if (delay > 0)
                fTimer = NqEvent::PostDelayed(
                    new NqCmdEvent(kCmdCompleteDialog, fCounter, getSinkID()), delay);
        }
    }
    // The PIN is typed in digits: its keys give their digits, not letters.
    if (request == kNqProvRequestBootPIN)
        d->setEntryInputMode(entry("pin"), NqTextInputer::kDigit_Mode);
    if (request == kNqProvRequestBootPIN || request == kNqProvRequestPromptText)
        fFormat = copy_text(r->GetFormat());
    fShown = request;
    fDialogID = NqDialog::show(d, NqApplication::GetCurrApp(), nullptr);
}

void NqProvAgentSink::onShow() {
    const NqProvUIEvent* r = NqProvAgent::Current();
    if (!r) return;
    uint16_t request = r->GetRequest();
    if (fDialogID) {
        if (request == kNqProvRequestProgress && fShown == request) {
            NqDialog::UpdateProgress(fDialogID, entry("progress"), r->GetProgress(), nullptr);
            return;
        }
        if (request == kNqProvRequestNotify && fShown == request) {
            NqDialog::UpdateText(fDialogID, entry("notify"), prompt(r), nullptr);
            return;
        }
        if (request == kNqProvRequestProgressDone && fShown == kNqProvRequestProgress) {
            if (!fTimer)
                fTimer = NqEvent::PostDelayed(
                    new NqCmdEvent(kCmdCompleteDialog, fCounter, getSinkID()), 1000);
            return;
        }
        if (request == kNqProvRequestSessionEnd && fShown == kNqProvRequestNotify) {
            releaseHandler();
            close();
            next();
            return;
        }
        // Another request took over: the open dialog goes.
        releaseHandler();
        close();
    }
    if (request == kNqProvRequestActivityStart || request == kNqProvRequestActivityEnd) {
        if (gOwner && gForeground)
            NqApplication::setActivityPriority(
                gOwner, request == kNqProvRequestActivityStart ? "HIGH" : "MEDIUM");
        next();
        return;
    }
    build(r);
}

void NqProvAgentSink::command(uint32_t c, uint16_t argument, NqEvent* event) {
    if (c <= kCmdCancel && (!fDialogID || argument != fCounter)) return; // an older dialog's
    switch (c) {
    case kCmdCompleteDialog:
        releaseHandler();
        close();
        next();
        return;
    case kCmdConfirmYes:
    case kCmdConfirmNo: {
        NqProvHandler* h = fHandler;
        fHandler = nullptr;
        int32_t no = c == kCmdConfirmNo ? 1 : 0;
        if (h && fShown == kNqProvRequestSessionStart)
            h->SessionStartAnswer(no);
        else if (h)
            h->ConfirmationAnswer(no);
        close();
        next();
        return;
    }
    case kCmdReadInput: {
        auto field = [event](const char* name) {
            const char* t = event->findString(name);
            return t ? t : "";
        };
        const char* text = nullptr;
        if (fShown == kNqProvRequestLogin) {
            NqProvHandler* h = fHandler;
            fHandler = nullptr;
            if (h) h->LoginAnswer(field("user"), field("pass"));
        } else if (fShown == kNqProvRequestBootPIN || fShown == kNqProvRequestPromptText) {
            text = field(fShown == kNqProvRequestBootPIN ? "pin" : "input");
            if (fFormat && !NqProvAgentFormatCheck(fFormat, text)) {
                NqDialog::UpdateText(fDialogID, entry("msg"), NqProvAgentText(12), nullptr);
                return; // the dialog stays
            }
            NqProvHandler* h = fHandler;
            fHandler = nullptr;
            if (h && fShown == kNqProvRequestBootPIN)
                h->BootPINAnswer(text);
            else if (h)
                h->TextAnswer(text);
        } else {
            return; // a selection with nothing selected
        }
        close();
        next();
        return;
    }
    case kCmdCancel:
        doneHandler();
        close();
        next();
        return;
    }
}

bool NqProvAgentSink::HandleEvent(NqEvent* event) {
    if (event->getType() != kCmd_NqEvent) return NqEventSink::HandleEvent(event);
    uint32_t c = NqCmdEvent::GetCommand(event);
    uint16_t argument = static_cast<NqCmdEvent*>(event)->getArgument();
    switch (c) {
    case kCmdQueueEmpty:
        if (fDialogID) return true;
        if (NqProvAgent::QueueLength() != 0)
            NqProvAgent::SetDisplay(&kDisplay); // a request came while closing
        else if (gOwner)
            NqApplication::requestQuit(gOwner, true, false);
        return true;
    case kCmdDropDialog:
        releaseHandler();
        close();
        return true;
    case kCmdWake:
        if (!fDialogID) next();
        return true;
    case kCmdShow:
        onShow();
        return true;
    default:
        command(c, argument, event);
        return true;
    }
}

// --- the application's life ----------------------------------------------------------------

void NqProvAgentApp::Start(NqApplication* app) {
    if (gSink) return;
    gOwner = app;
    gForeground = true;
    gSink = new NqProvAgentSink;
    NqProvAgent::SetDisplay(&kDisplay);
}

void NqProvAgentApp::Stop(NqApplication* app) {
    if (!gSink || app != gOwner) return;
    // Closing on an empty queue leaves nothing to answer; a quit from outside gives every
    // request waiting for this application its done answer.
    bool closing = NqProvAgent::GetState() == NqProvAgent::kClosing;
    NqProvAgentSink* s = gSink;
    gSink = nullptr;
    gOwner = nullptr;
    s->stop();
    if (!closing) NqProvAgent::Flush();
    NqProvAgent::SetDisplay(nullptr);
    s->Release();
}

void NqProvAgentApp::SetForeground(NqApplication* app, bool on) {
    if (app == gOwner) gForeground = on;
}

NqProvAgentSink* NqProvAgentApp::Sink() {
    return gSink;
}

NqApplication* NqProvAgentApp::Owner() {
    return gOwner;
}

// --- the application -----------------------------------------------------------------------

NqProvAgentApplication::NqProvAgentApplication() : NqApplication(0) {
    setOpaque(true);
}

NqProvAgentApplication::~NqProvAgentApplication() {
    NqProvAgentApp::Stop(this);
}

void NqProvAgentApplication::onDraw(NqCanvas* canvas) {
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, 0xFFFFFFFF);
}

bool NqProvAgentApplication::handleAppEvent(uint16_t message, NqEvent* event) {
    switch (message) {
    case kStart:
    case kStartForRequest:
        // One instance shows the agent's requests; another one (launched by name while it
        // runs) has nothing to show and ends at once.
        if (NqProvAgentApp::Owner() && NqProvAgentApp::Owner() != this) {
            requestQuit(this, true, false);
            break;
        }
        NqProvAgentApp::Start(this);
        // Without the agent (a program that never started it) there is nothing to show.
        if (NqProvAgent::GetState() == NqProvAgent::kNotRunning) requestQuit(this, true, false);
        break;
    case kPause:
        NqProvAgentApp::SetForeground(this, false);
        break;
    case kResume:
        NqProvAgentApp::SetForeground(this, true);
        break;
    }
    return NqApplication::handleAppEvent(message, event);
}

bool NqProvAgentApplication::HandleEvent(NqEvent* event) {
    if (event->getType() == kService_NqEvent) {
        // The launch through "provagentapp://" is served by starting; its response hears 1.
        NqServiceEvent* s = NqServiceEvent::FromEvent(event);
        uint16_t m = s->getMessage();
        if (m == NqServiceEvent::kRequest || m == NqServiceEvent::kRequestPreview)
            if (NqEvent* response = s->getResponse()) {
                NqServiceEvent::SetResult(response, 1);
                NqEvent::Post(response);
            }
        return true;
    }
    return NqApplication::HandleEvent(event);
}

const char* NqProvAgentApplication::getActivityPriority() {
    return NqProvAgent::Nesting() > 0 ? "HIGH" : "MEDIUM";
}

// The application table's factory.
NqApplication* provagentapp() {
    return new NqProvAgentApplication;
}
