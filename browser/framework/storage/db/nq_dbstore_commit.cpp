// The block store's commit: the free map and the file written out, then the change event.
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_dbstore.h"

namespace {

// Posts the commit's event marked failed when a failure passes.
class CommitEventGuard : public NqStackCleanup {
  public:
    explicit CommitEventGuard(NqEvent* event) : fEvent(event) {}
    ~CommitEventGuard() override {
        if (!fEvent) return;
        NqDB::SetNotifyType(fEvent, kNqDBNotifyFailed);
        NqEvent::Post(fEvent);
    }
    NqEvent* release() {
        NqEvent* e = fEvent;
        fEvent = nullptr;
        return e;
    }

  private:
    NqEvent* fEvent;
};

} // namespace

void NqDBStore::commit(NqEvent* event) {
    CommitEventGuard guard(event);
    flushFreeMap(true);
    flushFile();
    if (NqEvent* e = guard.release()) {
        NqDB::SetNotifyType(e, kNqDBNotifyCommitted);
        NqEvent::Post(e);
    }
}
