// Colour stacks: bands kept in one memory handle of 12-byte records, the opacity computed when
// the bands changed, and the drawing from the bottom band upwards.
#include "browser/framework/graphics/NqColorStack.h"

#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/nq_color.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

static_assert(sizeof(NqColorStack::Band) == 12, "band records are 12 bytes");

NqColorStack::NqColorStack() = default;

NqColorStack::NqColorStack(const NqColorStack& other) {
    copyFrom(other);
}

NqColorStack& NqColorStack::operator=(const NqColorStack& other) {
    if (this != &other) copyFrom(other);
    return *this;
}

NqColorStack::~NqColorStack() {
    if (fBands) NqMidDelete(fBands);
}

void NqColorStack::copyFrom(const NqColorStack& other) {
    fTile = other.fTile;
    fDirty = 1;
    int32_t n = other.count();
    if (n == 0) {
        if (fBands) {
            NQ_ASSERT_MSG(NqMidGetRefs(fBands) == 1, "OpMidGetRefs(fMID) == 1");
            NqMidDelete(fBands);
        }
        fBands = nullptr;
        return;
    }
    int32_t bytes = n * int32_t(sizeof(Band));
    if (!fBands) fBands = NqMidAlloc(bytes, kNqMemSeverityFatal);
    else NqMidResizeEx(fBands, bytes, kNqMemSeverityFatal);
    NqMidRead(other.fBands, 0, bytes, NqMidLock(fBands));
    NqMidUnlock(fBands);
}

int32_t NqColorStack::count() const {
    return fBands ? NqMidGetSize(fBands) / int32_t(sizeof(Band)) : 0;
}

NqColorStack::Band NqColorStack::band(int32_t index) const {
    Band b{0, 0, 0};
    if (index >= 0 && index < count())
        NqMidRead(fBands, index * int32_t(sizeof(Band)), int32_t(sizeof(Band)), &b);
    return b;
}

void NqColorStack::append(const Band& band) {
    int32_t n = count();
    int32_t bytes = (n + 1) * int32_t(sizeof(Band));
    if (!fBands) fBands = NqMidAlloc(bytes, kNqMemSeverityFatal);
    else NqMidResizeEx(fBands, bytes, kNqMemSeverityFatal);
    uint8_t* p = static_cast<uint8_t*>(NqMidLock(fBands));
    memcpy(p + n * int32_t(sizeof(Band)), &band, sizeof(Band));
    NqMidUnlock(fBands);
    fDirty = 1;
}

void NqColorStack::addSolid(uint32_t color, int32_t height) {
    NQ_ASSERT_MSG(height >= 0, "height >= 0");
    append(Band{color, 0, -height});
}

void NqColorStack::addRamp(uint32_t top, uint32_t bottom, int32_t height) {
    if (top == bottom) {
        addSolid(bottom, height);
        return;
    }
    NQ_ASSERT_MSG(height >= 0, "height >= 0");
    append(Band{top, bottom, height});
}

namespace {
// A colour attribute: "#" with 3, 6 or 8 digits, "rgb(...)" or a name, then the DOM's own forms.
bool read_color(const NqRODom* dom, const NqRODomNode* node, const char* name, NqColor* out) {
    const char* v = NqRODom::GetAttr(node, name);
    if (!v) return false;
    if (nq_color_parse(v, int32_t(strlen(v)), out)) return true;
    return dom->getAttrColor(node, name, out);
}
} // namespace

void NqColorStack::inflate(const NqRODom* dom, const NqRODomNode* element) {
    if (!dom || !element) return;
    bool tile = false;
    if (dom->findBool(element, "tile", &tile) && tile) fTile = 1;
    NqRODom::ElementIterator it(dom, element);
    while (const NqRODomNode* child = it.Next()) {
        const char* name = NqRODom::GetName(child);
        if (!name) continue;
        int32_t height;
        NqColor c, top, bottom;
        if (strcmp(name, "solid-color") == 0) {
            if (read_color(dom, child, "color", &c) &&
                dom->getAttrScalars(child, "height", &height, 1) == 1)
                addSolid(c, height);
        } else if (strcmp(name, "ramp-color") == 0) {
            if (read_color(dom, child, "top-color", &top) &&
                read_color(dom, child, "bottom-color", &bottom) &&
                dom->getAttrScalars(child, "height", &height, 1) == 1)
                addRamp(top, bottom, height);
        }
    }
}

bool NqColorStack::isOpaque() const {
    if (fDirty) {
        bool opaque = true;
        for (int32_t i = 0, n = count(); i < n && opaque; i++) {
            Band b = band(i);
            opaque = (b.first >> 24) == 0xFF && (b.height <= 0 || (b.second >> 24) == 0xFF);
        }
        fOpaque = opaque;
        fDirty = 0;
    }
    return fOpaque != 0;
}

void NqColorStack::draw(NqCanvas* canvas, const NqRect& rect) const {
    int32_t n = count();
    if (!canvas || n == 0) return;
    int64_t bottom = rect.bottom;
    // A pass shorter than a pixel would take too many passes to fill the area: drawn once.
    int64_t pass = 0;
    for (int32_t i = 0; i < n; i++) {
        int32_t h = band(i).height;
        pass += h < 0 ? -int64_t(h) : h;
    }
    bool tile = fTile && pass >= 0x10000;
    do {
        for (int32_t i = n - 1; i >= 0; i--) {
            Band b = band(i);
            int64_t h = b.height < 0 ? -int64_t(b.height) : b.height;
            int64_t top = h == 0 ? rect.top : bottom - h;
            NqRect r;
            r.set(rect.left, int32_t(top), rect.right, int32_t(bottom));
            if (b.height > 0)
                canvas->drawLinearGradient(r, 0, b.first, b.second);
            else
                canvas->drawRect(r, b.first);
            bottom = top;
        }
    } while (tile && bottom > rect.top);
}
