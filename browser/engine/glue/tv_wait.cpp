// The wait dialog: one wait period from TVWaitBegin to TVWaitEnd, its reason, the message kept
// for it and the progress dialog that shows them, with the device layer told of each change.
#include "browser/engine/glue/tv_wait.h"

#include <cstdlib>
#include <cstring>

#include "browser/engine/glue/tv_app.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/view/NqProgressDlg.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

constexpr const char kSource[] = "src/tovaro/glue/tv_wait";

// The engine's text resources of the reasons 0 to 5.
const struct {
    int32_t resource;
    const char* text;
} kReasonTexts[] = {{10240, "Sending"}, {10241, "Receiving"}, {10243, "Connecting"},
                    {10242, "Working"}, {10244, "Back"},      {10242, "Working"}};

bool gInWait;
int32_t gReason = kDevWaitNoPeriod;
char* gText;
NqProgressDlg* gDialog;
char gShown[64];

bool in_range(int32_t reason) {
    return NQ_CHECK_MSG(reason >= kDevWaitMin && reason <= kDevWaitMax,
                        "reason>=kDevWait_MinValue && reason<=kDevWait_MaxValue");
}

void forget_text() {
    free(gText);
    gText = nullptr;
}

void copy_shown(const char* text) {
    size_t n = text ? strlen(text) : 0;
    if (n >= sizeof gShown) n = sizeof gShown - 1;
    if (n) memcpy(gShown, text, n);
    gShown[n] = 0;
}

} // namespace

const char* TVWaitReasonText(int32_t reason) {
    return reason >= 0 && reason <= kDevWaitMax ? kReasonTexts[reason].text : "";
}

void TVWaitShow(int32_t reason, const char* text) {
    if (!TVCurrentBrowserApp() || !in_range(reason)) return;
    if (!gDialog) {
        gDialog = new NqProgressDlg(0);
        gDialog->show(nullptr);
    }
    const char* label = text ? text : reason != -1 ? TVWaitReasonText(reason) : nullptr;
    if (!label) return;
    gDialog->setLabel(label);
    copy_shown(label);
}

void TVWaitEnd() {
    NQ_ASSERT_MSG(gInWait, "gInWait");
    gInWait = false;
    if (TVCurrentBrowserApp()) {
        if (gDialog) {
            gDialog->close();
            gDialog->Release();
            gDialog = nullptr;
        }
        DevWaitEnd(gReason);
    }
    copy_shown(nullptr);
    forget_text();
    gReason = kDevWaitNoPeriod;
}

void TVWaitBegin(int32_t reason) {
    NQ_ASSERT_MSG(TVCurrentBrowserApp(), "TovaroApp");
    if (!in_range(reason)) return;
    if (gInWait) TVWaitEnd();
    forget_text();
    gInWait = true;
    if (!TVCurrentBrowserApp()) {
        gReason = kDevWaitNoPeriod;
        return;
    }
    gReason = reason;
    DevWaitBegin(reason);
    TVWaitShow(reason, nullptr);
}

void TVWaitChangeReason(int32_t reason) {
    NQ_ASSERT_MSG(gInWait, "gInWait");
    if (!in_range(reason) || !TVCurrentBrowserApp()) return;
    gReason = reason;
    DevWaitUpdate(reason);
    TVWaitShow(reason, nullptr);
}

void TVWaitSetMessage(int32_t reason, const char* text) {
    if (!in_range(reason) || !gInWait) return;
    gReason = reason;
    forget_text();
    if (text) gText = strdup(text);
    if (gDialog) TVWaitShow(reason, gText);
}

void TVWaitTick() {}

int32_t TVWaitInPeriod() {
    return gInWait ? 1 : 0;
}

int32_t TVWaitCurrentReason() {
    return gReason;
}

const char* TVWaitShownText() {
    return gShown;
}
