// NqString::format and the handle lock guard.
#include <cstdarg>

#include "browser/framework/common/nq_ostream.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"

void NqString::format(const char* format, ...) {
    if (!NQ_CHECK(format != nullptr)) return;
    va_list ap;
    va_start(ap, format);
    va_list again;
    va_copy(again, ap);
    // A counting pass sizes the result; it is written into a new record, so an argument that
    // points into this string's own text stays valid while it is read.
    NqTruncatingOStream counter(nullptr, 0);
    counter.VFormat(format, ap);
    va_end(ap);
    uint32_t n = counter.GetByteCount();
    if (n == 0) {
        va_end(again);
        NqString empty;
        swap(empty);
        return;
    }
    if (n > static_cast<uint32_t>(kNqStringMaxLength)) n = kNqStringMaxLength + 1; // refused below
    NqString result(Length{static_cast<int32_t>(n)});
    NqTruncatingOStream out(result.getWritableText(), n);
    out.VFormat(format, again);
    va_end(again);
    swap(result);
}

NqMidLockGuard::~NqMidLockGuard() {
    if (fData) NqMidUnlock(fMid);
}

void NqMidLockGuard::set(NqMID* mid, bool lock) {
    if (fData) NqMidUnlock(fMid);
    fMid = mid;
    fData = lock && mid ? NqMidLock(mid) : nullptr;
}
