// The decoding progress guard over the progress manager.
#include "browser/framework/image/NqDecodeProgress.h"

#include "browser/framework/view/NqProgressMgr.h"

NqDecodeProgress::NqDecodeProgress(const char* text)
    : fTransaction(NqProgressMgr::Begin(text, NqProgressMgr::kCancellable_TransactionFlags)) {}

NqDecodeProgress::~NqDecodeProgress() {
    NqProgressMgr::End(fTransaction);
}

bool NqDecodeProgress::check() {
    if (fCount < 8) {
        fCount++;
        return true;
    }
    fCount = 0;
    return NqProgressMgr::Update(fTransaction);
}
