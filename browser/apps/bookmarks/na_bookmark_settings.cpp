// The bookmark limits of the handset description's "bookmarks" element.
#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/framework/common/xml/nq_rodom.h"

void NaBookmarkSettings::Read(const NqRODom* dom, const NqRODomNode* node) {
    if (!dom || !node) return;
    dom->findBool(node, "add-to-front", &addToFront);
    dom->findBool(node, "pick-to-front", &pickToFront);
    dom->findBool(node, "non-empty-folder-deletable", &nonEmptyFolderDeletable);
    int32_t v = 0;
    if (dom->getAttrInts(node, "max-items", &v, 1) == 1)
        maxItems = uint16_t(uint32_t(v) > 200u ? 200 : v);
    if (dom->getAttrInts(node, "max-size", &v, 1) == 1) maxSize = uint32_t(v);
    if (dom->getAttrInts(node, "max-title-chars", &v, 1) == 1 && v > 0) maxTitleChars = v;
    if (dom->getAttrInts(node, "max-url-size", &v, 1) == 1) maxUrlSize = v == 0 ? 1024 : v;
}
