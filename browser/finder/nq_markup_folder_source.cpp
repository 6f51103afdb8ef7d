// The mark-up folder: soft-key sets first, then the title and skin, then the items.
#include "browser/finder/NqMarkupFolderSource.h"

#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_folder.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {
// The element's text children joined.
void text_of(const NqRODom* dom, const NqRODomNode* node, NqString* out) {
    out->set("");
    NqRODom::TextIterator texts(dom, node);
    while (const char* t = texts.next())
        out->append(t);
}

bool is_true(const char* value) {
    return value && (strcmp(value, "true") == 0 || strcmp(value, "1") == 0);
}
} // namespace

NqMarkupFolderSource::NqMarkupFolderSource(const NqRODom* dom) {
    const NqRODomNode* root = dom && dom->valid() ? dom->getRootNode() : nullptr;
    if (!root || NqRODom::IsText(root)) return;
    // 1. The soft-key sets: "default" and the others by their type.
    for (const NqRODomNode* n = NqRODom::FirstChild(root, "softkeys"); n;
         n = NqRODom::NextSibling(n, "softkeys")) {
        NqSoftKeys* keys = NqSoftKeys::inflate(dom, n, 0, nullptr, nullptr, nullptr);
        if (!keys) continue;
        const char* type = NqRODom::GetAttr(n, "type");
        if (type && strcmp(type, "default") == 0) {
            if (fDefault) fDefault->Release();
            fDefault = keys;
        } else if (type && *type && !findSoftKeys(type)) {
            size_t len = strlen(type);
            char* copy = static_cast<char*>(NqOperatorNew(len + 1));
            memcpy(copy, type, len + 1);
            fSets.Append(Set{copy, keys});
        } else {
            keys->Release(); // no type, or a type already stored: the first one stays
        }
    }
    // 2. The skin and the title (the attribute, else the "title" element's text).
    if (const char* skin = NqRODom::GetAttr(root, "skin")) fSkin.set(skin);
    if (const char* title = NqRODom::GetAttr(root, "title")) {
        fTitle.set(title);
    } else if (const NqRODomNode* t = NqRODom::findChildElement(root, "title")) {
        text_of(dom, t, &fTitle);
    }
    // 3. The items in document order.
    for (const NqRODomNode* n = NqRODom::FirstChild(root, "item"); n;
         n = NqRODom::NextSibling(n, "item")) {
        NqFolderEntry* e = new NqFolderEntry;
        if (const char* label = NqRODom::GetAttr(n, "label"))
            e->fName.set(label);
        else
            text_of(dom, n, &e->fName);
        if (const char* src = NqRODom::GetAttr(n, "src")) e->fURL.set(src);
        e->fImage0 = dom->getAttrImage(n, "icon");
        const char* type = NqRODom::GetAttr(n, "type");
        NqSoftKeys* keys = type ? findSoftKeys(type) : nullptr;
        fItems.Append(Item{e, keys ? keys : fDefault, is_true(NqRODom::GetAttr(n, "disabled"))});
    }
}

NqMarkupFolderSource::~NqMarkupFolderSource() {
    for (int32_t i = 0; i < fItems.count(); i++)
        delete fItems[i].entry;
    for (int32_t i = 0; i < fSets.count(); i++) {
        NqOperatorDelete(fSets[i].type);
        fSets[i].keys->Release();
    }
    if (fDefault) fDefault->Release();
}

NqFolderEntry* NqMarkupFolderSource::itemAt(int32_t index) const {
    if (unsigned(index) >= unsigned(fItems.count())) return nullptr;
    return const_cast<NqTArray<Item>&>(fItems)[index].entry;
}

NqSoftKeys* NqMarkupFolderSource::softKeysAt(int32_t index) const {
    if (unsigned(index) >= unsigned(fItems.count())) return nullptr;
    return const_cast<NqTArray<Item>&>(fItems)[index].keys;
}

bool NqMarkupFolderSource::isDisabled(int32_t index) const {
    if (unsigned(index) >= unsigned(fItems.count())) return false;
    return const_cast<NqTArray<Item>&>(fItems)[index].disabled;
}

NqSoftKeys* NqMarkupFolderSource::findSoftKeys(const char* type) const {
    if (!type) return nullptr;
    NqTArray<Set>& sets = const_cast<NqTArray<Set>&>(fSets);
    for (int32_t i = 0; i < sets.count(); i++)
        if (strcmp(sets[i].type, type) == 0) return sets[i].keys;
    return nullptr;
}
