// A form of a multimedia message shown in the browser: its "mmsform:" link goes back to the
// messaging application with the message's page variables, never to the network.
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"

namespace {

const char* text_of(NqMID* mid) {
    return GlueMemStableText(mid);
}

} // namespace

NqMetaData* TVMakeVarsData(NqMID* variables) {
    auto* data = new NqMetaData("varsData");
    if (variables)
        for (const char* e = VarsFirst(variables); e; e = VarsNext(variables, e))
            data->addString(e, VarsValueOf(e));
    return data;
}

int32_t TVPostMmsRequest(NqMID* pageUrl, NqMID* linkUrl, NqMID* variables) {
    NqTovaroApp* app = TVCurrentBrowserApp();
    if (!NQ_CHECK_MSG(TVBrowserIsActive() && app, "TVBrowserIsActive()")) return 1;
    const char* post = text_of(linkUrl);
    const char* ref = text_of(pageUrl);
    NqMetaData* vars = TVMakeVarsData(variables);
    if (uint32_t receiver = app->topSoftKeyReceiver()) {
        auto* e = new NqEvent(kCustom_NqEvent, receiver);
        e->addBool("MmsPostEvent", true);
        e->addString("NqTovaroUrlPost", post);
        e->addString("NqTovaroUrlRef", ref);
        e->addMetaData("NqTovaroVarsData", vars); // the event takes the list
        NqEvent::Post(e);
        return 1;
    }
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, app->getSinkID());
    request->addBool("MmsPostEvent", true);
    request->addString("NqTovaroUrlRef", ref);
    request->addMetaData("NqTovaroVarsData", vars);
    if (!NqService::DispatchURL(post, request)) delete request;
    return 1;
}
