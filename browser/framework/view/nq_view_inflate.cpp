// Views read from mark-up: the view attributes, the "view-dict" properties and a view's own
// soft keys.
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {

// Mark-up geometry is held within +-8191 pixels (16.16), so that the sums of positions, sizes and
// scroll offsets the views make stay inside 32 bits.
constexpr int32_t kMarkupLimit = 8191 << 16;

int32_t bounded(int32_t v) {
    return v > kMarkupLimit ? kMarkupLimit : v < -kMarkupLimit ? -kMarkupLimit : v;
}

int32_t scalars(const NqRODom* dom, const NqRODomNode* node, const char* name, int32_t* v, int32_t n) {
    int32_t got = dom->getAttrScalars(node, name, v, n);
    for (int32_t i = 0; i < got && i < n; i++)
        v[i] = bounded(v[i]);
    return got;
}

} // namespace

void NqView::inflate(const NqRODom* dom, const NqRODomNode* node) {
    if (!dom || !node) return;
    int32_t v[4];
    bool hasW = scalars(dom, node, "width", &v[0], 1) == 1;
    int32_t w = hasW ? v[0] : fWidth;
    bool hasH = scalars(dom, node, "height", &v[0], 1) == 1;
    int32_t h = hasH ? v[0] : fHeight;
    if (hasW || hasH) setSize(w, h);
    bool hasX = scalars(dom, node, "x", &v[0], 1) == 1;
    int32_t x = hasX ? v[0] : fX;
    bool hasY = scalars(dom, node, "y", &v[0], 1) == 1;
    int32_t y = hasY ? v[0] : fY;
    if (hasX || hasY) setLocation(x, y);
    if (scalars(dom, node, "bounds", v, 4) == 4) setBounds(v[0], v[1], v[2], v[3]);
    bool b;
    if (!NqRODom::GetAttr(node, "visible") || (dom->findBool(node, "visible", &b) && b))
        setVisible(true);
    struct FlagAttr {
        const char* name;
        uint32_t bit;
    };
    static const FlagAttr kFlags[] = {{"can-focus", kCanFocus_Flag},
                                      {"inval-on-resize", kInvalOnResize_Flag},
                                      {"clickable", kClickable_Flag},
                                      {"autoscrolly", kAutoScrollY_Flag}};
    for (const FlagAttr& f : kFlags)
        if (dom->findBool(node, f.name, &b) && b) setFlag(f.bit, true);
    if (dom->findBool(node, "buffered", &b) && b) {
        int32_t alpha = 255;
        if (dom->getAttrInts(node, "buffer-alpha", &alpha, 1) != 1) alpha = 255;
        setBuffered(true, uint8_t(alpha));
    }
    int32_t mode = NqRODom::findAttrList(node, "scrollbar-y-mode", "off;auto;on", ';');
    if (mode >= 0) setScrollbarMode(mode);
    NqRODom::ElementIterator it(dom, node, "view-dict");
    while (const NqRODomNode* d = it.Next()) {
        const char* name = NqRODom::GetAttr(d, "name");
        if (!name) continue;
        int32_t value = 0;
        if (dom->getAttrInts(d, "value", &value, 1) != 1) value = 0;
        SetProperty(name, value);
    }
    // A view's "softkeys" element is its soft-key set (entries sent to the view unless they name
    // another sink); a layer's soft keys are the layer's own business.
    if (!isLayer()) {
        if (const NqRODomNode* sk = NqRODom::findChildElement(node, "softkeys")) {
            if (NqSoftKeys* keys =
                    NqSoftKeys::inflate(dom, sk, getSinkID(), nullptr, nullptr, nullptr)) {
                bool exclusive = false;
                dom->findBool(sk, "exclusive", &exclusive);
                setSoftKeys(keys, exclusive);
                keys->Release();
            }
        }
    }
    inflateChildren(dom, node);
}
