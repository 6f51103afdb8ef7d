// Creating a container: a context, its queue, the application made by its factory in that
// context, and the container around it; everything given back when no application comes.
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"

uint32_t NqAppContainer::Create(const char* name, NqApplicationFactory factory) {
    int32_t ctx = NqAllocAppCtx();
    if (ctx == INVALID_APP_CTX) return 0;
    NqSetCurrAppCtx(ctx);
    NqEventQ* queue = new NqEventQ(ctx);
    NqApplication* volatile app = nullptr;
    NQ_TRY(frame) {
        if (factory) app = factory();
    }
    NQ_CATCH(frame) {
        app = nullptr; // a factory that throws made no application
    }
    NQ_END_TRY
    NqAppContainer* volatile ac = nullptr;
    if (app) {
        NQ_TRY(frame) {
            ac = new NqAppContainer(app, name);
        }
        NQ_CATCH(frame) {
            ac = nullptr;
        }
        NQ_END_TRY
        if (!ac) app->Release();
    }
    if (ac) return ac->getSinkID();
    delete queue;
    int32_t current = NqGetCurrAppCtx();
    NqSetCurrAppCtx(0);
    NqFreeAppCtx(current);
    return 0;
}
