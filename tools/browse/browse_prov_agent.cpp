// browse prov push --agent: the pushed document's questions shown by the provisioning agent's
// own application on uidemo's loop (176x208, a fake clock). The tool answers each dialog the
// agent shows through its soft keys, as the user would: Yes or No for a question, the next
// --pin typed into a PIN dialog (Cancel when none is left), Done for a notice. It prints
//   app provagentapp running|closed, ui KIND TEXT (each dialog shown), key NAME (each press).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/provagent/nq_prov_agent.h"
#include "browser/apps/provagent/nq_prov_agent_app.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "browser/framework/prov/wapbs/nq_prov_agent_texts.h"
#include "browser/framework/prov/wapbs/nq_wap_bs.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_protocol.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "tools/browse/browse_sys_folder.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_harness.h"

namespace {

const char* const kKinds[kNqProvRequestLast] = {
    "session-start", "login",         "boot-pin", "confirmation", "text",           "select",
    "progress",      "progress-done", "notify",   "session-end",  "activity-start", "activity-end",
};
constexpr uint16_t kSoft1 = 212, kSoft2 = 213;

void press(uint16_t key) {
    printf("key %s\n", key == kSoft1 ? "soft1" : "soft2");
    uidemo::harness_key(key, true);
    uidemo::harness_key(key, false);
    uidemo::harness_run(10);
}

// The text of the request the agent shows (its prompt, or the standard prompt's string).
std::string prompt_of(const NqProvUIEvent* u) {
    int32_t standard = -1;
    const char* text = u->GetPrompt(&standard);
    if (!text && standard >= 0) text = NqProvAgentPromptText(u->GetRequest(), standard);
    return text ? text : "";
}

bool type_into(NqProvAgentSink* sink, const char* entry, const char* text) {
    NqDialog* d = NqDialogMgr::DialogIDToDialog(sink->dialogID());
    NqDialog::Entry* e = d ? d->findEntry(sink->entry(entry)) : nullptr;
    auto* in = static_cast<NqDialog::InputEntry*>(e);
    if (!in || !in->fView) return false;
    in->fView->setText(text);
    return true;
}

} // namespace

int browse_prov_push_agent(const char* root, int32_t writes, const char* type,
                           const std::string& bytes, const std::vector<std::string>& pins,
                           bool accept) {
    std::vector<std::string> loaded;
    if (root && !browse_load_sys(root, &loaded)) {
        fprintf(stderr, "browse: cannot read the files of %s\n", root);
        return 2;
    }
    uidemo::harness_start();
    NqFsHostFailAfterWrites(writes);
    NqRootView::SetScreen(uidemo::kScreenWidth, uidemo::kScreenHeight, uidemo::kScreenWidth * 2,
                          nullptr, NqRootView::kRGB565_Pixels, 0);
    NqSetCurrAppCtx(0); // the services' sinks live in the system's context, as at start-up
    NqMMC_Start();
    NqWapBS_Start();
    NqWapProvPushStart();
    NqProvAgent::Start();

    browse_prov_dispatch(type, bytes);

    std::string result;
    size_t nextPin = 0;
    bool running = false;
    uint32_t answered = 0; // the dialog last answered
    uint32_t printed = 0;  // the dialog last printed
    int32_t shownProgress = -1;
    for (int32_t round = 0; round < 20000; round++) {
        uidemo::harness_run(10);
        bool now = NqAppLauncher::CountInstances("provagentapp") > 0;
        if (now != running) printf("app provagentapp %s\n", now ? "running" : "closed");
        running = now;
        NqProvAgentSink* sink = NqProvAgentApp::Sink();
        const NqProvUIEvent* u = NqProvAgent::Current();
        if (!sink || !u || !sink->dialogID()) {
            uint32_t due = 0;
            if (!now && !NqWapBS::Current() && NqProvAgent::QueueLength() == 0 &&
                !NqTimer_NextDue(&due))
                break;
            continue;
        }
        uint16_t r = sink->shownRequest();
        int32_t progress = r == kNqProvRequestProgress ? u->GetProgress() : -1;
        if (u->GetRequest() != r) continue; // what ends the dialog shown, not its own
        if (sink->dialogID() != printed || progress != shownProgress) {
            std::string text = prompt_of(u);
            std::string line = std::string("ui ") + (r < kNqProvRequestLast ? kKinds[r] : "none");
            if (progress >= 0) line += " " + std::to_string(progress) + "%";
            if (!text.empty()) line += " " + text;
            printf("%s\n", line.c_str());
            printed = sink->dialogID();
            shownProgress = progress;
            if (r == kNqProvRequestNotify) result = text;
        }
        // A progress goes when the steps end it; every other dialog is answered once.
        if (r == kNqProvRequestProgress || sink->dialogID() == answered) continue;
        answered = sink->dialogID();
        if (r == kNqProvRequestSessionStart || r == kNqProvRequestConfirmation) {
            press(accept ? kSoft1 : kSoft2);
        } else if (r == kNqProvRequestBootPIN && nextPin < pins.size() &&
                   type_into(sink, "pin", pins[nextPin].c_str())) {
            nextPin++;
            press(kSoft1);
        } else {
            // A notice is done with; a PIN without one left, or another question, is cancelled.
            press(r == kNqProvRequestNotify ? kSoft1 : kSoft2);
        }
    }
    fflush(stdout);

    NqAppLauncher::QuitAll();
    uidemo::harness_run(10);
    NqWapProvPushStop();
    NqWapBS_Stop();
    uidemo::harness_run(100);
    NqMMC_Stop();
    NqProvAgent::Stop();
    NqDB::CloseIdle(false); // the database's files are complete before they are copied out
    printf("result %s\n", result.empty() ? "none" : result.c_str());
    fflush(stdout);
    bool cut = NqFsHostCut();
    NqFsHostFailAfterWrites(-1);
    bool saved = !root || browse_save_sys(root, loaded);
    uidemo::harness_stop();
    if (!saved) {
        fprintf(stderr, "browse: cannot write the files of %s\n", root);
        return 2;
    }
    if (cut) return 3; // a write was refused: the handset went off
    return result == "Update complete." ? 0 : 1;
}
