// A step in a context's history: the entry there is shown again from the history (an entry kept
// in memory completes at once) and its card's onenterbackward (a step back) or onenterforward
// (a step forward) runs. A step past either end stops there; a step that would stay on the
// current entry does nothing. A step to a page that answered a post and must be requested
// again asks first (the repost prompt), unless "ui:RepostPrompt" is "OFF".
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/repost_prompt.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/framework/common/nq_stdc.h"

void NavHistoryStep(NqMID* ctx, int32_t delta, bool ask) {
    if (!ctx || delta == 0) return;
    if (ctx == NavContextCurrent()) {
        int32_t index = NavHistoryCurrentIndex(), length = NavHistoryCurrentEntryLength();
        int32_t wanted = index + delta;
        if (wanted < 0) wanted = 0;
        if (wanted > length - 1) wanted = length - 1;
        if (length == 0 || wanted == index) return;
        delta = wanted - index;
    }
    NavTaskRecord r;
    nq_memset(&r, 0, sizeof r);
    r.historyDelta = int8_t(delta);
    r.binding = uint32_t(delta < 0 ? kBindingEnterBackward : kBindingEnterForward);
    if (ask && NavRepostPromptEnabled() && NavNeedsRepost(ctx, &r) &&
        NavRepostPrompt(ctx, &r, kNavRepostMessage)) {
        NavTaskRecordRelease(&r);
        return;
    }
    NavApplyResult(ctx, &r);
    NavTaskRecordRelease(&r);
}

void NavHistoryMove(NqMID* ctx, int32_t, int32_t delta) {
    NavHistoryStep(ctx, delta, true);
}
