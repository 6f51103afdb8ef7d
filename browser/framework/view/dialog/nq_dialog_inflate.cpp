// Dialogs from mark-up: the root's intent, title and user dismissal, then one reader per child
// element; readers that make an entry store its id under the child's "id".
#include <cstring>

#include "browser/framework/common/nq_dict.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {
using Node = NqRODomNode;

// The concatenated text children of an element.
void child_text(const NqRODom* dom, const Node* node, NqString* out) {
    out->set("");
    NqRODom::TextIterator it(dom, node);
    while (const char* t = it.next())
        out->append(t);
}

void store_id(NqMDict** ids, const Node* node, int32_t entryID) {
    const char* name = NqRODom::GetAttr(node, "id");
    if (!name || !*name || !ids) return;
    if (!*ids) NqDialog::InitIdDict(ids);
    (*ids)->Set(name, &entryID, nullptr);
}

// Booleans that only an explicit false turns off.
bool on_unless_false(const NqRODom* dom, const Node* node, const char* name) {
    bool v;
    return !dom->findBool(node, name, &v) || v;
}

int32_t int_attr(const NqRODom* dom, const Node* node, const char* name, int32_t fallback) {
    int32_t v;
    return dom->getAttrInts(node, name, &v, 1) == 1 ? v : fallback;
}

void read_img(NqDialog* d, const NqRODom* dom, const Node* node) {
    const char* ptr = NqRODom::GetAttr(node, "ptr");
    const NqMetaData* meta = static_cast<const NqMetaData*>(dom->GetContext());
    if (!ptr || !meta) return;
    void* p = nullptr;
    if (!meta->findPtr(ptr, &p, nullptr) || !p) return;
    NqImage* image = static_cast<NqImage*>(p);
    bool title;
    if (dom->findBool(node, "title", &title) && title)
        d->setTitleIcon(image);
    else
        d->addImageEntry(image);
}
} // namespace

void NqDialog::InitIdDict(NqMDict** ids) {
    if (ids && !*ids) *ids = new NqMDict(4);
}

void NqDialog::DestroyIdDict(NqMDict** ids) {
    if (!ids) return;
    delete *ids;
    *ids = nullptr;
}

bool NqDialog::FindEntryId(NqMDict* ids, const char* name, int32_t* id) {
    return ids && name && ids->Get(name, id);
}

NqDialog* NqDialog::Inflate(NqMDict** ids, const NqRODom* dom, const NqRODomNode* node,
                            uint32_t defaultSink) {
    if (!dom || !node) return nullptr;
    int32_t intent =
        NqRODom::findAttrList(node, "intent", "notice;choice;confirm;warning;error", ';');
    NqDialog* d = new NqDialog(intent < 0 ? kNotice_Intent : intent);
    NqString text;
    if (dom->findString(node, "title", &text)) d->setTitle(text.text());
    bool allow;
    if (dom->findBool(node, "allow-user-dismissal", &allow)) d->setAllowUserDismissal(allow);
    NqRODom::ElementIterator it(dom, node);
    while (const Node* c = it.Next()) {
        const char* name = NqRODom::GetName(c);
        if (strcmp(name, "img") == 0) {
            read_img(d, dom, c);
        } else if (strcmp(name, "progress") == 0) {
            int32_t range = int_attr(dom, c, "range", 0);
            if (range < 0) range = 0; // "range >= 0": a negative range reads as indeterminate
            NqString label;
            dom->findString(c, "label", &label);
            store_id(ids, c,
                     d->addProgressEntry(int_attr(dom, c, "progress", 0), range,
                                         on_unless_false(dom, c, "percent"),
                                         on_unless_false(dom, c, "text"), label.text()));
        } else if (strcmp(name, "softkeys") == 0) {
            NqSoftKeys* set = NqSoftKeys::inflate(dom, c, defaultSink, nullptr, nullptr, nullptr);
            if (set) {
                d->mergeSoftKeys(set, on_unless_false(dom, c, "dismiss-dialog"));
                set->Release();
            }
        } else if (strcmp(name, "text") == 0) {
            child_text(dom, c, &text);
            store_id(ids, c, d->addText(text.text()));
        } else if (strcmp(name, "textedit") == 0) {
            int32_t mode = NqRODom::findAttrList(c, "edit-mode", "two-pass;auto-edit", ';');
            bool password = false;
            dom->findBool(c, "password", &password);
            NqString contents;
            dom->findString(c, "event-contents", &contents);
            child_text(dom, c, &text);
            store_id(ids, c,
                     d->addInputEntry(text.text(), int_attr(dom, c, "content-hint", 0),
                                      int_attr(dom, c, "line-count", 1), contents.text(),
                                      mode < 0 ? 0 : mode, NqTextEditView::GetDefaultInputModes(),
                                      password ? uint32_t(NqTextEditView::kPassword_Setting) : 0u, nullptr,
                                      nullptr, kNoInputMode, kNoInputCase));
        } else if (strcmp(name, "view-dict") == 0) {
            const char* key = NqRODom::GetAttr(c, "name");
            if (key) d->setViewValue(key, int_attr(dom, c, "value", 0));
        }
    }
    return d;
}

NqDialog* NqDialog::InflateText(NqMDict** ids, const char* text, int32_t length,
                                uint32_t defaultSink) {
    if (!text || length <= 0) return nullptr;
    NqRODom dom(text, length, nullptr, true);
    if (!dom.valid()) return nullptr;
    return Inflate(ids, &dom, dom.getRootNode(), defaultSink);
}
