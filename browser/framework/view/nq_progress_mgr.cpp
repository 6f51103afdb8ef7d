// The progress manager: one recursive mutex around the factory, the handler it made and the
// transaction counter.
#include "browser/framework/view/NqProgressMgr.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"

namespace {

NqMutex gMutex;
NqProgressMgr::HandlerFactory gFactory = nullptr;
NqProgressHandler* gHandler = nullptr;
int32_t gCounter = 0;

class Locked {
  public:
    Locked() : fGuard(&gMutex) { gMutex.lock(); }
    ~Locked() { gMutex.unlock(); }

  private:
    NqAutoMutex fGuard;
};

NqProgressHandler* handler() {
    if (!gHandler && gFactory) gHandler = gFactory();
    return gHandler;
}

} // namespace

NqProgressHandler::~NqProgressHandler() = default;

void NqProgressMgr::setHandlerFactory(HandlerFactory factory) {
    Locked lock;
    if (factory == gFactory) return;
    delete gHandler;
    gHandler = nullptr;
    gFactory = factory;
    if (gFactory) gHandler = gFactory();
}

int32_t NqProgressMgr::Begin(const char* text, uint32_t flags) {
    NQ_ASSERT_MSG((flags & ~kCancellable_TransactionFlags) == 0,
                  "(flags & ~kCancellable_TransactionFlags) == 0");
    Locked lock;
    NqProgressHandler* h = handler();
    if (!h) return 0;
    int32_t number = gCounter++;
    h->begin(number, text, flags);
    return number;
}

bool NqProgressMgr::Update(int32_t transaction) {
    Locked lock;
    NqProgressHandler* h = handler();
    return h ? h->update(transaction) : true;
}

void NqProgressMgr::End(int32_t transaction) {
    Locked lock;
    if (NqProgressHandler* h = handler()) h->end(transaction);
}

void NqProgressMgr::Poll() {
    Locked lock;
    if (NqProgressHandler* h = handler()) h->poll();
}

void NqProgressMgr::Stop() {
    Locked lock;
    delete gHandler;
    gHandler = nullptr;
}
