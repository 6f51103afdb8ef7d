// The block store's repair after an unclean close: a splice under way is completed (an inserted
// chain appended, records being deleted re-appended), the previous links and the tail are set
// from the next links, and the free map is rebuilt by the caller.
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/storage/db/nq_dbstore.h"

bool NqDBStore::inList(uint16_t record) {
    int32_t steps = 0;
    for (uint16_t r = fHead[0]; r; r = readLinks(r).next) {
        if (r == record) return true;
        if (++steps > fBlocks) NqThrow(kNqExceptionType, kNqDBErrBrokenChain);
    }
    return false;
}

void NqDBStore::repair() {
    if (fPending) {
        checkBlock(fPending);
        if (inList(fPending)) {
            fPending = 0;
            writeHeader(true);
        } else {
            int32_t steps = 0;
            uint16_t before = 0;
            for (uint16_t r = fPending; r;) {
                if (++steps > fBlocks) NqThrow(kNqExceptionType, kNqDBErrBrokenChain);
                if (inList(r)) {
                    setNext(before, 0); // the chain is cut where it joins the list
                    break;
                }
                before = r;
                r = readLinks(r).next;
            }
            // Appended behind the list's real last record: the tail in the header may name a
            // record the cut splice had already unlinked (linking it to itself would loop).
            uint16_t tail = 0;
            steps = 0;
            for (uint16_t r = fHead[0]; r; r = readLinks(r).next) {
                if (++steps > fBlocks) NqThrow(kNqExceptionType, kNqDBErrBrokenChain);
                tail = r;
            }
            setNext(tail, fPending);
            fPending = 0;
            writeHeader(true);
        }
    }
    int32_t steps = 0;
    uint16_t prev = 0;
    for (uint16_t r = fHead[0]; r;) {
        if (++steps > fBlocks) NqThrow(kNqExceptionType, kNqDBErrBrokenChain);
        Links l = readLinks(r);
        if (l.prev != prev) setPrev(r, prev);
        prev = r;
        r = l.next;
    }
    fHead[1] = prev;
    writeHeader(true);
}
