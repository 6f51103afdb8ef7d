// The certificate chains of the shown page's secure connections, for the browser menu's
// certificate view.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/services/browser_services.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

NqMID* BrowserRequestSecurityList() {
    NqMID* ctx = NavContextCurrent();
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return nullptr;
    uint32_t chain = c->slave.currentRecord.document.certificatesMID;
    NavContextUnlock(ctx);
    if (!chain) return nullptr;
    // The main page's own chain; the pictures' and style sheets' replies keep none of theirs.
    return GlueMemNewFromBytes(&chain, int32_t(sizeof chain));
}
