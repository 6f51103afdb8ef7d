// The justify layout: alignment codes and offsets of the children's property dictionaries.
#include <cstring>

#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/view/NqView.h"

namespace {

constexpr int64_t kOne = 0x10000;
constexpr int64_t kHundred = 0x640000; // 100.0
// The toolkit's bound of view geometry (+-8191 pixels): sums of places, sizes and scroll
// offsets stay inside 32 bits.
constexpr int64_t kLowest = -8191 * kOne, kHighest = 8191 * kOne;
constexpr int32_t kProportional = 0x80;
// Nesting of views laid out through their parents: a tree deeper than this is left as it is.
constexpr int32_t kMaxNesting = 64;

enum Axis { kHorizontal, kVertical };

int32_t clamp_coord(int64_t v) {
    return int32_t(v < kLowest ? kLowest : v > kHighest ? kHighest : v);
}
int32_t clamp_size(int64_t v) {
    return int32_t(v < 0 ? 0 : v > kHighest ? kHighest : v);
}
int64_t rounded(int64_t v) {
    return (v + 0x8000) & ~int64_t(0xFFFF);
}

// A whole-pixel offset property as 16.16 (held to the 16-bit range).
bool offset(NqView* view, const char* name, int64_t* out) {
    int32_t v;
    if (!view->GetProperty(name, &v)) return false;
    if (v < -32768) v = -32768;
    if (v > 32767) v = 32767;
    *out = int64_t(v) * kOne;
    return true;
}

// The reference range (r1, r2) of an axis for a code without its proportional bit.
void reference(int32_t code, Axis axis, NqView* previous, NqView* view, int64_t* r1, int64_t* r2) {
    *r1 = *r2 = 0;
    if (code < 16) {
        NqAssertFailed("Justification not supported", __FILE__, __LINE__);
        return;
    }
    NqView* parent = view->getParent();
    int64_t parentSize = !parent ? 0 : axis == kHorizontal ? parent->getWidth() : parent->getHeight();
    if (!(code & 0x30)) {
        *r2 = parentSize;
        return;
    }
    int64_t ps = 0, pe = 0;
    if (previous) {
        ps = axis == kHorizontal ? previous->getX() : previous->getY();
        pe = ps + (axis == kHorizontal ? previous->getWidth() : previous->getHeight());
    }
    if (code >= 18 && code <= 20 && axis != kVertical)
        NqAssertFailed("hPair == kVertical", __FILE__, __LINE__);
    switch (code) {
    case 16: *r1 = pe; *r2 = parentSize; break;
    case 17:
    case 18: *r1 = 0; *r2 = ps; break;
    case 19: *r1 = ps; *r2 = ps; break;
    case 20: *r1 = pe; *r2 = pe; break;
    default: *r1 = ps; *r2 = pe; break;
    }
}

// Start and end on the axis, rounded to whole pixels.
void place(int32_t code, int64_t r1, int64_t r2, int64_t o1, int64_t o2, int64_t* start,
           int64_t* end) {
    int64_t half = (r2 - r1) / 2;
    int64_t s = 0, e = 0;
    switch (code) {
    case 16: case 17: case 34: s = r1 + o1; e = r2 + o2; break;
    case 18: case 19: case 20: s = r1 + o1; e = s + o2; break;
    case 32: case 70: s = r1 + o1; e = r1 + o2; break;
    case 33: case 69: s = r2 + o1; e = r2 + o2; break;
    case 64: s = o1; e = r2 + o2; break;
    case 65: s = r1 + o1; e = half + o2; break;
    case 66: s = half + o1; e = r2 + o2; break;
    case 67: s = half - o2 / 2 + o1; e = half + o2 / 2 + o1; break;
    case 68: s = half + o1; e = half + o2; break;
    default: NqAssertFailed("Unhandled justification", __FILE__, __LINE__); break;
    }
    *start = clamp_coord(rounded(s));
    *end = clamp_coord(rounded(e));
}

bool is_grow_code(int32_t v) {
    return v >= 18 && v <= 20;
}

int32_t layout_children(NqView* view, int32_t depth) {
    int32_t v = 0;
    bool hasV = view->GetProperty("v-align", &v);
    bool shown = view->isVisible() && view->getWidth() > 0 && view->getHeight() > 0;
    if (!shown && !(hasV && is_grow_code(v))) return 0;
    int64_t lowest = 0;
    NqView* previous = nullptr;
    for (NqView* c = view->firstChild(); c; c = c->nextSibling()) {
        if (!c->isVisible()) continue;
        NqJustifyLayout::LayoutChild(previous, c);
        int32_t content = 0;
        if (c->firstChild() && !c->getLayout() && depth < kMaxNesting)
            content = layout_children(c, depth + 1);
        int32_t cv = 0;
        if (c->GetProperty("v-align", &cv) && is_grow_code(cv)) {
            int64_t grown = int64_t(c->getHeight()) + content;
            if (grown > kHighest - c->getY()) grown = kHighest - c->getY();
            c->setSize(c->getWidth(), clamp_size(grown));
        }
        int64_t bottom = int64_t(c->getY()) + c->getHeight();
        if (bottom > lowest) lowest = bottom;
        previous = c;
    }
    int32_t result = clamp_coord(lowest);
    if (result > 0) {
        NQ_ASSERT_MSG(view->getWidth() >= 0, "bounds.valid()");
        NqRect bounds;
        bounds.set(0, 0, view->getWidth() < 0 ? 0 : view->getWidth(), result);
        view->setContentBounds(&bounds);
    }
    return result;
}

NqViewLayout* factory(const char* name, int32_t, int32_t) {
    return name && strcmp(name, "justify-layout") == 0 ? new NqJustifyLayout : nullptr;
}

} // namespace

void NqJustifyLayout::LayoutChild(NqView* previous, NqView* view) {
    if (!view) return;
    int32_t h = 0, v = 0;
    bool hasH = view->GetProperty("h-align", &h);
    bool hasV = view->GetProperty("v-align", &v);
    if (hasH && h == 0) NqAssertFailed("hJustify", __FILE__, __LINE__);
    if (hasV && v == 0) NqAssertFailed("vJustify", __FILE__, __LINE__);
    hasH = hasH && h != 0;
    hasV = hasV && v != 0;
    if (!hasH && !hasV) return;
    int64_t x = view->getX(), y = view->getY();
    int64_t width = view->getWidth(), height = view->getHeight();
    int64_t ratio = kHundred;
    bool hProp = false;
    if (hasH) {
        int32_t code = h & ~kProportional;
        hProp = h & kProportional;
        int64_t o1 = x, o2 = width;
        bool hasLeft = offset(view, "left", &o1);
        bool hasRight = offset(view, "right", &o2);
        if (hProp) {
            ratio = hasRight ? o2 : kHundred;
            hasRight = false;
            o2 = width;
        }
        int64_t r1, r2, start, end;
        reference(code, kHorizontal, previous, view, &r1, &r2);
        place(code, r1, r2, o1, o2, &start, &end);
        if (hasLeft && hasRight && end < start)
            NqAssertFailed("end < start: Do you have a mistake in your inflate for this view?",
                           __FILE__, __LINE__);
        if (hasLeft) x = clamp_coord(start);
        if (hasRight) width = clamp_size(end - x);
    }
    if (hasV) {
        int32_t code = v & ~kProportional;
        bool vProp = v & kProportional;
        int64_t o1 = y, o2 = height;
        bool hasTop = offset(view, "top", &o1);
        bool hasBottom = offset(view, "bottom", &o2);
        if (vProp) {
            if (hasBottom) ratio = o2;
            hasBottom = false;
            o2 = height;
        }
        int64_t r1, r2, start, end;
        reference(code, kVertical, previous, view, &r1, &r2);
        place(code, r1, r2, o1, o2, &start, &end);
        if (hasTop && hasBottom && end < start)
            NqAssertFailed("end < start: Do you have a mistake in your inflate for this view?",
                           __FILE__, __LINE__);
        if (hasTop) y = clamp_coord(start);
        if (hasBottom) height = clamp_size(end - y);
        if (vProp) {
            if (hProp) NqAssertFailed("!(vProp && hProp)", __FILE__, __LINE__);
            height = clamp_size(width * ratio / kHundred);
            hProp = false;
        }
    }
    if (hProp) width = clamp_size(height * ratio / kHundred);
    // The far edges stay inside the 16-bit range too.
    x = clamp_coord(x);
    y = clamp_coord(y);
    if (width > kHighest - x) width = kHighest - x;
    if (height > kHighest - y) height = kHighest - y;
    view->setBounds(int32_t(x), int32_t(y), clamp_size(width), clamp_size(height));
}

int32_t NqJustifyLayout::LayoutChildren(NqView* view) {
    return view ? layout_children(view, 0) : 0;
}

void NqJustifyLayout::doLayout(NqView* view) {
    LayoutChildren(view);
}

void NqJustifyLayout::inflate(const NqRODom*, const NqRODomNode*) {}

void NqJustifyLayout::RegisterFactory() {
    NqViewLayout::RegisterFactory(factory);
}

void NqJustifyLayout::UnregisterFactory() {
    NqViewLayout::UnregisterFactory(factory);
}

void NqJustifyLayout::RegisterFactoryOnce() {
    if (NqViewLayout* probe = NqViewLayout::Create("justify-layout")) {
        probe->Release();
        return;
    }
    RegisterFactory();
}
