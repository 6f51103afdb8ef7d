// The engine actions of flax expressions, served by the request retry and the security prompt.
// The request manager's two act on the pending request of the current page context (the go in
// flight, none when nothing loads).
#include "browser/engine/browser/dialog/nav_dialog.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/flax/flax_internal.h"
#include "browser/engine/framework/request/retry/request_retry.h"

int32_t FlaxEngineAction(int32_t kind, WBXMLDoc* doc, const char* first, const char* last) {
    NqMID* argument = GlueMemAlloc(int32_t(last - first) + 1, 0);
    char* p = static_cast<char*>(GlueMemLock(argument));
    for (int32_t i = 0; p && i < last - first; ++i)
        p[i] = first[i];
    GlueMemUnlock(argument);
    int32_t result = 1;
    if (kind == kFlaxGoSecure) {
        result = BrowserSecurityPromptAnswer(doc, argument);
        if (result == 0) return 0; // the prompt took the argument
    } else if (kind == kFlaxCancel) {
        result = RetryAuthPageCancel(NavGoPending(NavContextCurrent()), doc, argument);
    } else if (kind == kFlaxRetry) {
        result = RetryAuthPageSubmit(NavGoPending(NavContextCurrent()), doc, argument);
    }
    GlueMemRelease(argument);
    return result;
}
