// Grid tables on fuzzed structure: the input drives a small grammar of tables, rows, cells and
// captions with fuzzed spans ("colspan" and "rowspan" from 0 to 1000 and negative), widths in
// pixels and percent, borders, spacing, alignment letters and rows of up to 300 cells, compiled
// by the engine's markup compiler; or tables nested in cells up to eight deep, written as
// tokens. Each page is laid out as the base card with fuzzed keys served to
// DrawListHandleEvent between its regions, and in one pass; every box keeps a size of at least
// 0 on the page and every handle comes back.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/browser/browser.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/progrend.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/fuzz/nq_fuzz_core.h"

#include "tests/fuzz/fuzz_layout_glue.h"

namespace {

using nq_fuzz::check;

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (!n) return 0;
        n--;
        return *p++;
    }
    bool more() const { return n > 0; }
};

const char* pick(Reader* r, std::initializer_list<const char*> from) {
    size_t i = r->byte() % from.size();
    return from.begin()[i];
}

std::string attr(Reader* r, const char* name, std::initializer_list<const char*> values) {
    if (r->byte() % 2) return "";
    return std::string(" ") + name + "=\"" + pick(r, values) + "\"";
}

const std::initializer_list<const char*> kSpans = {"0", "1", "2", "3", "15", "40", "1000", "-3", "x"};
const std::initializer_list<const char*> kWidths = {"0", "10", "50%", "100%", "5000", "-40", "1%", "33.5%"};
const std::initializer_list<const char*> kAligns = {"left", "center", "right", "LCR", "rrc", "bottom", "q"};
const std::initializer_list<const char*> kValigns = {"top", "middle", "bottom", "text-bottom", "baseline"};

std::string markup(Reader* r) {
    std::string s = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>";
    int open = 0;
    while (r->more() && s.size() < 60000) {
        switch (r->byte() % 11) {
        case 0:
            s += "<table" + attr(r, "border", {"0", "1", "3", "-2", "40"}) +
                 attr(r, "cellspacing", {"0", "1", "20", "-1", "200"}) +
                 attr(r, "cellpadding", {"0", "1", "10", "300"}) + attr(r, "width", kWidths) +
                 attr(r, "align", kAligns) + attr(r, "style", {"border-collapse:collapse", "vertical-align:bottom"}) +
                 ">";
            open++;
            break;
        case 1: s += "<tr" + attr(r, "align", kAligns) + attr(r, "valign", kValigns) + ">"; break;
        case 2:
        case 3:
            s += std::string("<") + pick(r, {"td", "th"}) + attr(r, "colspan", kSpans) +
                 attr(r, "rowspan", kSpans) + attr(r, "width", kWidths) + attr(r, "nowrap", {"nowrap"}) +
                 attr(r, "valign", kValigns) + attr(r, "align", kAligns) + ">" +
                 std::string(r->byte() % 24, 'w') + "</td>";
            break;
        case 4: s += "</tr>"; break;
        case 5:
            if (open) {
                s += "</table>";
                open--;
            }
            break;
        case 6: s += "<caption" + attr(r, "align", kAligns) + ">cap</caption>"; break;
        case 7: {
            int cells = r->byte() + r->byte(); // up to 510
            s += "<tr>";
            for (int i = 0; i < cells; i++) s += "<td>x</td>";
            s += "</tr>";
            break;
        }
        case 8:
            for (int i = r->byte() % 40; i > 0; i--) s += "<p>para</p>";
            break;
        case 9: s += "<tbody>"; break;
        default: s += "<div style=\"height:" + std::to_string(r->byte() * 200) + "px\">d</div>"; break;
        }
    }
    while (open-- > 0) s += "</table>";
    return s + "</body></html>";
}

// Tables nested in cells, as tokens: html, then per level a table, a row and a cell, some with
// a sibling cell or row.
std::string nested(Reader* r) {
    std::string b = {0x03, 0x04, 0x6A, 0x0C};
    b += std::string("table\0tr\0td\0", 12);
    b += char(0x3F | 0x40);
    int depth = 1 + r->byte() % 8;
    std::string close;
    for (int i = 0; i < depth; i++) {
        b += {char(0x44), 0x00, char(0x44), 0x06};
        if (r->byte() % 4 == 0) b += {char(0x44), 0x09, 0x03, 'a', 0, 0x01}; // a cell before
        b += {char(0x44), 0x09};
    }
    b += {0x03, 'x', 0};
    for (int i = 0; i < depth; i++) {
        b += char(0x01); // td
        if (r->byte() % 4 == 0) b += {char(0x44), 0x09, 0x03, 'b', 0, 0x01};
        b += {0x01, 0x01}; // tr, table
    }
    return b + char(0x01);
}

void check_list(DrawList* list) {
    check(list->pageHeight >= 0 && list->pageHeight <= 20000);
    check(list->scrollY >= 0);
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        check(d && d->width >= 0 && d->height >= 0 && d->y >= 0);
        DrawListUnlockItem(list, i);
    }
}

void lay_out(WBXMLDoc* doc, uint16_t mode, int16_t width, Reader* keys) {
    DrawList* list = DrawListNew(width, 208);
    check(list != nullptr);
    LayoutNode root{WBXMLGetRoot(doc), 0, 0, 0};
    LayoutRequest r{};
    r.mode = mode;
    r.width = width;
    check(LayoutDocument(list, &root, doc, &r) == 1);
    static const uint8_t kKeys[] = {0xD2, 0xD3, 0xD4, 0xD5, 0xE0, 0xE2, 0xE3, 0xE5, 0xE8,
                                    0xE9, 0xEB, 0xED, 0xF2, 0xF3, 0xF4, '0', '2', '*', '#'};
    for (int32_t i = 0; i < 40; i++) {
        check_list(list);
        if (mode == 0 && !ProgressiveDone(list)) {
            BrowserEvent next{kEventContinueLayout, 0, list->self};
            check(DrawListHandleEvent(list, &next, 0) == 1);
            check(i < kMaxRegions);
        } else if (!keys->more()) {
            break;
        }
        uint8_t k = keys->byte();
        BrowserEvent e{1, 0, k < 200 ? kKeys[k % sizeof kKeys] : k};
        if (k % 7 == 0) e = BrowserEvent{uint16_t(k % 2 ? 46 : 104), 0, 0};
        int32_t got = DrawListHandleEvent(list, &e, 0);
        check(got >= -1 && got <= 1);
        check(list->current >= -1 && list->current < int32_t(list->count) + 1);
    }
    check_list(list);
    DrawListFree(list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 3) return 0;
    Reader r{data + 2, size - 2};
    const int16_t width = int16_t(16 + data[0] % 400);
    std::string bytes;
    if (data[1] % 4 == 0) {
        bytes = nested(&r);
    } else {
        std::string text = markup(&r);
        NqMID* m = NqMidNew(int32_t(text.size()));
        memcpy(NqMidGetPtr(m), text.data(), text.size());
        if (CompileMarkup(0, m) == 0)
            bytes.assign(static_cast<const char*>(NqMidGetPtr(m)), size_t(NqMidGetSize(m)));
        NqMidUnref(m);
    }
    WBXMLDoc doc;
    if (bytes.empty() || bytes.size() > 0xFFFF ||
        !WmlDocOpen(&doc, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size())))
        return 0;
    // The memory reclaimers run as a low heap runs them, so that handles compact and move
    // between the layouts: a block the layout writes through must be held in place.
    NqMemReclaimAll();
    const int32_t before = layout_standin_tracked();
    Reader keys{data, size};
    lay_out(&doc, 0, width, &keys);
    check(layout_standin_tracked() == before);
    NqMemReclaimAll();
    // The second layout with handles moving at its allocations.
    FuzzMover mover;
    fuzz_moves_start(&mover);
    lay_out(&doc, 1, width, &keys);
    fuzz_moves_stop(&mover);
    check(NqMidIntegrityCheck());
    check(layout_standin_tracked() == before);
    return 0;
}
