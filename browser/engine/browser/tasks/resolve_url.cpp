// Resolving a URL against a base, keeping saved pages' URLs inside their saved page: a page read
// from a saved page ("snap://...") resolves its links against the plain URL inside, and the
// result is munged into the same saved page so that the link is read from it too.
#include "browser/engine/browser/neighbours/engine_core.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/framework/core/nq_assert.h"

namespace {

bool is_internal(NqMID* url) {
    const char* text = static_cast<const char*>(GlueMemLock(url));
    bool internal = text && GlueGetMIDSize(url) > 0 && BrowserUrlIsInternal(text);
    GlueMemUnlock(url);
    return internal;
}

// The result munged into the saved page of `saved`; the plain result when it cannot be.
NqMID* into_saved_page(NqMID* result, NqMID* saved) {
    if (SnapshotIsMunged(result)) return result;
    NqMID* munged = SnapshotRemungeUrl(result, saved);
    if (!munged) return result;
    GlueMemRelease(result);
    return munged;
}

} // namespace

NqMID* BrowserResolveUrl(NqMID* base, NqMID* relative) {
    if (!base) NqAssertFailed("base_url != ((void *)0)", __FILE__, __LINE__);
    if (!relative) NqAssertFailed("relative_url != ((void *)0)", __FILE__, __LINE__);
    if (!base || !relative) {
        NqMID* either = relative ? relative : base;
        if (either) GlueMemRetain(either);
        return either;
    }
    bool baseMunged = SnapshotIsMunged(base), relativeMunged = SnapshotIsMunged(relative);
    NqMID* plainBase = SnapshotUnmungeUrl(base);
    NqMID* plainRelative = SnapshotUnmungeUrl(relative);
    NqMID* result = UrlResolveMID(plainBase, plainRelative);
    GlueMemRelease(plainBase);
    GlueMemRelease(plainRelative);
    if (!result) return nullptr;
    if (baseMunged) return into_saved_page(result, base);
    if (SnapshotIsMunged(result)) {
        NqMID* plain = SnapshotUnmungeUrl(result);
        GlueMemRelease(result);
        return plain;
    }
    if (relativeMunged && is_internal(base)) return into_saved_page(result, relative);
    return result;
}
