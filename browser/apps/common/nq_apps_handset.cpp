// The applications' part of the handset description, and the inactive soft-key mode it sets.
#include "browser/apps/common/NaAppsHandset.h"
#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/apps/common/NaScreenSoftKeysVisitor.h"
#include "browser/apps/history/NaHistory.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"

namespace {
int32_t g_inactive_mode = NaScreenSoftKeysVisitor::kInvisible_Mode;
} // namespace

int32_t NaScreenSoftKeysVisitor::GetInactiveMode() {
    return g_inactive_mode;
}

void NaScreenSoftKeysVisitor::SetInactiveMode(int32_t mode) {
    if (!NQ_CHECK(mode == kInvisible_Mode || mode == kDisabled_Mode)) return;
    g_inactive_mode = mode;
}

void NaScreenSoftKeysVisitor::ReadAppsElement(const NqRODom*, const NqRODomNode* node) {
    if (!node || !NqRODom::GetAttr(node, "inactive-softkeys")) return;
    int32_t mode = NqRODom::findAttrList(node, "inactive-softkeys", "invisible;disabled", ';');
    if (!NQ_CHECK_MSG(mode >= 0, "inactive-softkeys is invisible or disabled")) return;
    g_inactive_mode = mode;
}

void NqApps_ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element) {
    NaScreenSoftKeysVisitor::ReadAppsElement(dom, element);
    if (!element) return;
    if (const NqRODomNode* bookmarks = NqRODom::findChildElement(element, "bookmarks"))
        NaBookmarkSettings::Read(dom, bookmarks);
    if (const NqRODomNode* history = NqRODom::findChildElement(element, "history"))
        NaHistorySettings::Read(dom, history);
}
