// The popup description: framework resource 1131, its root's attributes and children.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopupDesc.h"

namespace {

// A label given as a string resource id; the string must exist.
void read_label(const NqRODom* dom, const NqRODom::Node* root, const char* name, char* out) {
    int32_t id = 0;
    if (dom->getAttrInts(root, name, &id, 1) != 1) return;
    bool found = NqSystemResources_GetText(id, out, NqSoftKeyPopupDesc::kLabelBytes);
    NQ_ASSERT_MSG(found, "found");
    if (!found) out[0] = 0;
}

int32_t read_intent(const NqRODom* dom, const NqRODom::Node* root, const char* name,
                    int32_t fallback) {
    int32_t intent = 0;
    if (dom->getAttrInts(root, name, &intent, 1) != 1) return fallback;
    // Intents 1-24 only: anything else would have neither label nor meaning.
    return intent >= 1 && intent <= 24 ? intent : fallback;
}

int32_t read_length(const NqRODom* dom, const NqRODom::Node* root, const char* name) {
    int32_t v = 0;
    if (dom->getAttrScalars(root, name, &v, 1) != 1 || v < 0) return 0;
    return v;
}

} // namespace

bool NqSoftKeyPopupDesc::read(const NqRODom* dom, const NqRODom::Node* root) {
    if (!dom || !root) return false;
    fWidth = read_length(dom, root, "width");
    fHeight = read_length(dom, root, "height");
    int32_t a = NqRODom::findAttrList(root, "halign", "left;center;right", ';');
    if (a >= 0) fHAlign = a;
    a = NqRODom::findAttrList(root, "valign", "top;center;bottom", ';');
    if (a >= 0) fVAlign = a;
    fOkIntent = read_intent(dom, root, "ok-intent", fOkIntent);
    fCloseIntent = read_intent(dom, root, "close-intent", fCloseIntent);
    read_label(dom, root, "ok-label-text-id", fOkLabel);
    read_label(dom, root, "close-label-text-id", fCloseLabel);
    bool b = false;
    if (dom->findBool(root, "disable-icons", &b)) fDisableIcons = b;
    if (dom->findBool(root, "use-preferred-size", &b)) fUsePreferredSize = b;
    int32_t rows = 0;
    if (dom->getAttrInts(root, "menu-row-count", &rows, 1) == 1 && rows > 0 && rows < 0x10000)
        fMenuRowCount = rows;
    return true;
}

NqSoftKeyPopupDescDom::NqSoftKeyPopupDescDom() {
    NqResources* res = NqResourceFactory::OpenSystem();
    if (!res) return;
    // A handset without a description keeps the defaults.
    if (res->getHandle(NqSoftKeyPopupDesc::kResourceID).fEntry != 0)
        fDom.loadResource(res, NqSoftKeyPopupDesc::kResourceID);
    res->Release();
}

NqSoftKeyPopupDescDom::~NqSoftKeyPopupDescDom() = default;

void NqSoftKeyPopupDescDom::applyViewDict(NqEventSink* sink) const {
    if (!root() || !sink) return;
    NqRODom::ElementIterator it(&fDom, root(), "view-dict");
    while (const NqRODom::Node* d = it.Next()) {
        const char* name = NqRODom::GetAttr(d, "name");
        if (!name) continue;
        int32_t value = 0;
        if (fDom.getAttrInts(d, "value", &value, 1) != 1) value = 0;
        sink->SetProperty(name, value);
    }
}

const NqRODom::Node* NqSoftKeyPopupDescDom::titleBar() const {
    return root() ? NqRODom::findChildElement(root(), "titlebar") : nullptr;
}
