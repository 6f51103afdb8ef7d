// An engine text page: a built-in page that shows one of the engine's messages (as "No help
// available" when a card binds nothing to help), opened like the error pages: the message's
// text in the page variable "e" and a spawn of the page's URL.
#include "browser/engine/browser/nav/nav.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/uitext/uitext_glue.h"

void NavShowInternalText(NqMID* ctx, int32_t message, const char* url) {
    if (!url || !url[0]) return;
    const char* text = TVGetResource(message); // "" for a message the engine has no text for
    NqMID* vars = VarsSetValueStr(nullptr, "e", text);
    NqMID* target = GlueMemNewFromBytes(url, int32_t(nq_strlen(url)) + 1);
    if (target) BrowserDoAction(ctx, kDoSpawn, target, vars, 0);
    if (target) GlueMemRelease(target);
    if (vars) GlueMemRelease(vars);
}
