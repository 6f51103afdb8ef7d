// Saved-page URLs: "snap://" SEQUENCE "/?" URL. Only http, https and proxys URLs are munged;
// a munged URL's text is outside input (typed, linked, stored) and is parsed without reading
// past its NUL.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"

namespace {

constexpr char kPrefix[] = "snap://";
constexpr size_t kPrefixLength = 7;

// The text of a handle when it holds a NUL inside its bytes; locked while the caller reads.
class MidText {
  public:
    explicit MidText(NqMID* mid) : fMid(mid) {
        int32_t n = mid ? NqMidGetSize(mid) : 0;
        const char* p = n > 0 ? static_cast<const char*>(NqMidLock(mid)) : nullptr;
        if (p && memchr(p, 0, size_t(n))) fText = p;
        fLocked = p != nullptr;
    }
    ~MidText() {
        if (fLocked) NqMidUnlock(fMid);
    }
    MidText(const MidText&) = delete;
    MidText& operator=(const MidText&) = delete;
    const char* text() const { return fText; }

  private:
    NqMID* fMid;
    const char* fText = nullptr;
    bool fLocked = false;
};

NqMID* munge_text(const char* url, uint32_t sequence) {
    if (!url || !SnapshotCanMunge(url)) return nullptr;
    if ((sequence & kSnapSequenceMask) != sequence || sequence == 0) return nullptr;
    char head[24];
    int n = snprintf(head, sizeof head, "%s%u/?", kPrefix, unsigned(sequence));
    size_t length = strlen(url);
    NqMID* out = NqMidAlloc(int32_t(size_t(n) + length + 1), 0);
    if (!out) return nullptr;
    char* p = static_cast<char*>(NqMidLock(out));
    memcpy(p, head, size_t(n));
    memcpy(p + n, url, length + 1);
    NqMidUnlock(out);
    return out;
}

} // namespace

void SnapshotMungeUrl(const char* url, uint32_t sequence, NqString* out) {
    out->set("");
    NqMID* m = munge_text(url, sequence);
    if (!m) return;
    out->set(static_cast<const char*>(NqMidLock(m)));
    NqMidUnlock(m);
    NqMidUnref(m);
}

NqMID* SnapshotMungeUrl(NqMID* url, uint32_t sequence) {
    MidText t(url);
    return munge_text(t.text(), sequence);
}

NqMID* SnapshotUnmungeUrlOnly(NqMID* url) {
    MidText t(url);
    uint32_t sequence;
    const char* plain;
    if (!SnapshotParseUrl(t.text(), &sequence, &plain)) return nullptr;
    return NqMidFromCString(plain, 0);
}

NqMID* SnapshotUnmungeUrl(NqMID* url) {
    if (NqMID* plain = SnapshotUnmungeUrlOnly(url)) return plain;
    if (url) NqMidRef(url);
    return url;
}

bool SnapshotIsMunged(NqMID* url) {
    MidText t(url);
    return t.text() && !strncmp(t.text(), kPrefix, kPrefixLength);
}

uint32_t SnapshotUrlGetSequence(NqMID* munged) {
    NQ_ASSERT_MSG(SnapshotIsMunged(munged), "SnapshotIsMunged(munged_url)");
    MidText t(munged);
    return SnapshotUrlGetSequence(t.text());
}

NqMID* SnapshotRemungeUrl(NqMID* url, NqMID* munged) {
    return SnapshotMungeUrl(url, SnapshotUrlGetSequence(munged));
}
