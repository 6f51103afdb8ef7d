// LayoutTable and TableColumnWidths: grid tables. The working arrays live in tracked engine
// handles; the grid never holds more than the rows and cells that exist (a span is cut at the
// last row), every column index is checked before a width is written, and a table that cannot
// be laid out whole gives -1 with its items taken back, so the caller's flow never paints over
// half a grid.
#include "browser/engine/fugu/table.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/layout_box.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/span_close.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int16_t kDepthLimit = 4;
constexpr int32_t kMaxColspan = 15;
constexpr int32_t kMaxRowspan = 1000;
constexpr int32_t kRowColumnLimit = 225;
constexpr int16_t kMinColumn = 6;
constexpr int32_t kTooWide = 3;
constexpr int32_t kCompact = 2;
constexpr int16_t kBorderExtra = 2;
constexpr int16_t kRunawayRow = 20000;
constexpr int32_t kMaxRecords = 32767; // cells and rows are counted in 16 bits
constexpr int32_t kGrow = 32;
constexpr int32_t kSearchLevels = 5;

LayoutTableListener g_listener = nullptr;

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

template <class T> T* at(uint32_t h) {
    return h ? static_cast<T*>(NqMidGetPtr(mid(h))) : nullptr;
}

int16_t clamp16(int64_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

void table_assert(const char* expression, int32_t line) {
    NqAssertFailed(expression, "src/tovaro/src/fugu/table", line);
}

// A zeroed tracked block of `bytes` (at least 2), or 0.
uint32_t block_new(int32_t bytes) {
    if (UIMemIsLow()) return 0;
    NqMID* m = GlueMemAlloc(bytes < 2 ? 2 : bytes, 0);
    if (!m) return 0;
    memset(NqMidGetPtr(m), 0, size_t(bytes < 2 ? 2 : bytes));
    return UIMemTrack(ptr_word(m));
}

void block_free(uint32_t* h) {
    if (*h) UIMemRelease(*h);
    *h = 0;
}

// Grows a block to hold `count` records of `size` bytes (by kGrow at a time): false when not.
bool block_room(uint32_t* h, int32_t* capacity, int32_t count, int32_t size) {
    if (count <= *capacity) return true;
    int32_t want = *capacity + kGrow;
    if (!*h) {
        *h = block_new(want * size);
        if (!*h) return false;
    } else if (UIMemIsLow() || GlueMemResize(mid(*h), want * size, 0) != 0) {
        return false;
    }
    memset(static_cast<uint8_t*>(NqMidGetPtr(mid(*h))) + *capacity * size, 0,
           size_t((want - *capacity) * size));
    *capacity = want;
    return true;
}

int32_t int_attr(const LayoutState* state, int32_t desc, int32_t property, int32_t def,
                 bool* present = nullptr) {
    char v[24];
    if (present) *present = false;
    if (!LayoutProperty(state, desc, property, v, sizeof v)) return def;
    const char* p = v;
    while (*p == ' ' || *p == '\t') p++;
    if (!((*p >= '0' && *p <= '9') || *p == '-' || *p == '+')) return def;
    long n = strtol(p, nullptr, 10);
    if (present) *present = true;
    return int32_t(n > 100000 ? 100000 : n < -100000 ? -100000 : n);
}

// "text-align", else "align": left 0, center 1, right 2; false when neither gives one.
bool read_align(const LayoutState* state, int32_t desc, uint32_t* out) {
    char v[16];
    for (int32_t property : {kPropTextAlign, kPropAlign}) {
        if (!LayoutProperty(state, desc, property, v, sizeof v)) continue;
        if (!strcasecmp(v, "left")) *out = 0;
        else if (!strcasecmp(v, "center")) *out = 1;
        else if (!strcasecmp(v, "right")) *out = 2;
        else continue;
        return true;
    }
    return false;
}

bool read_valign(const LayoutState* state, int32_t desc, uint32_t* out) {
    static const struct {
        const char* name;
        uint8_t value;
    } kAlign[] = {{"baseline", 0}, {"top", 1},    {"super", 2},       {"text-top", 3},
                  {"middle", 4},   {"center", 4}, {"sub", 5},         {"text-bottom", 6},
                  {"bottom", 7}};
    char v[16];
    if (!LayoutProperty(state, desc, kPropVerticalAlign, v, sizeof v)) return false;
    for (const auto& a : kAlign)
        if (!strcasecmp(v, a.name)) {
            *out = a.value;
            return true;
        }
    return false;
}

// The table's border defaults (border-collapse, "border", the border colours) into the state.
void read_table_border(const LayoutNode* table, int16_t width, LayoutState* state) {
    TableDefaults d{};
    d.flags = state->box.tableFlags;
    d.color = state->borderColor;
    d.light = state->borderLight;
    d.dark = state->borderDark;
    LayoutTableBorders(table, width, state, &d);
    state->box.tableFlags = d.flags;
    if (d.flags & 4) return;
    state->box.borderTop = d.width[kSideT];
    state->box.borderBottom = d.width[kSideB];
    state->box.borderLeft = d.width[kSideL];
    state->box.borderRight = d.width[kSideR];
    if (d.flags & 2) state->borderColor = d.color;
    state->borderLight = d.light;
    state->borderDark = d.dark;
}

// A side border of a cell while measuring: its width, 2 when the width is not a plain positive
// length, 0 without a drawn border on that side.
int16_t cell_side_border(const LayoutState* state, int32_t desc, int32_t styleProperty,
                         int32_t widthProperty) {
    char v[16];
    if (!LayoutProperty(state, desc, styleProperty, v, sizeof v)) return 0;
    if (!strcasecmp(v, "none") || !strcasecmp(v, "hidden")) return 0;
    static const char* const kDrawn[] = {"solid", "double", "groove", "ridge", "inset",
                                         "outset", "dotted", "dashed"};
    bool drawn = false;
    for (const char* k : kDrawn) drawn = drawn || !strcasecmp(v, k);
    if (!drawn) return 0;
    int32_t present, percent;
    int16_t w = ReadLength(state, desc, widthProperty, 0, 0, &percent, &present);
    return present && w > 0 && !percent ? w : 2;
}

// Element children in order, content nodes skipped.
WBXMLDesc first_element(WBXMLDoc* doc, WBXMLDesc node) {
    if (WBXMLDescKind(node) != kWBXMLElement || !WBXMLDescHasContent(node)) return kWBXMLEndDesc;
    WBXMLDesc c = WBXMLFirstChild(doc, node);
    while (WBXMLDescIsNode(c) && WBXMLDescKind(c) != kWBXMLElement) c = WBXMLNextSibling(doc, c);
    return c;
}

WBXMLDesc next_element(WBXMLDoc* doc, WBXMLDesc node) {
    WBXMLDesc c = WBXMLNextSibling(doc, node);
    while (WBXMLDescIsNode(c) && WBXMLDescKind(c) != kWBXMLElement) c = WBXMLNextSibling(doc, c);
    return c;
}

bool is_table_tag(WBXMLDoc* doc, WBXMLDesc d) {
    return WBXMLDescKind(d) == kWBXMLElement && !strcmp(LayoutTagName(doc, d), "table");
}

// The first table below node (levels deep at most), not descending into a match.
WBXMLDesc find_table(WBXMLDoc* doc, WBXMLDesc node, int32_t levels) {
    if (levels <= 0) return kWBXMLEndDesc;
    for (WBXMLDesc c = first_element(doc, node); WBXMLDescIsNode(c); c = next_element(doc, c)) {
        if (is_table_tag(doc, c)) return c;
        WBXMLDesc f = find_table(doc, c, levels - 1);
        if (WBXMLDescIsNode(f)) return f;
    }
    return kWBXMLEndDesc;
}

// Tables inside must each be one row of one cell.
bool nested_tables_fit(WBXMLDoc* doc, WBXMLDesc table) {
    WBXMLDesc at = table;
    for (;;) {
        WBXMLDesc found = find_table(doc, at, kSearchLevels);
        if (!WBXMLDescIsNode(found)) return true;
        WBXMLDesc row = first_element(doc, found);
        if (!WBXMLDescIsNode(row) || !WBXMLDescHasContent(row) ||
            WBXMLDescIsNode(next_element(doc, row)))
            return false;
        WBXMLDesc cell = first_element(doc, row);
        if (!WBXMLDescIsNode(cell) || !WBXMLDescHasContent(cell) ||
            WBXMLDescIsNode(next_element(doc, cell)))
            return false;
        at = found;
    }
}

// Shares total over the weights of n parts, each remainder carried into the next part.
struct Share {
    int64_t carry = 0;
    int32_t next(int64_t total, int64_t weight, int64_t sum) {
        if (sum == 0) return 0;
        int64_t num = total * weight + carry;
        carry = num % sum;
        return int32_t(num / sum);
    }
};

struct Grid {
    uint32_t cells = 0;
    int32_t cellCap = 0, cellCount = 0;
    uint32_t rows = 0;
    int32_t rowCap = 0, rowCount = 0;
    uint32_t occ = 0;
    int32_t occCap = 0, occSize = 1;
    int32_t maxcols = 0;
    bool anyColspan = false, anyRowspan = false, failed = false;
    LayoutNode caption{};
};

// One row: its cells placed after the columns that rows above still cover.
void grid_row(Grid* g, const LayoutNode* row, LayoutState* state) {
    WBXMLDoc* doc = LayoutDoc(state);
    auto* occ = at<int16_t>(g->occ);
    for (int32_t c = 0; occ && c < g->maxcols && c < g->occSize; c++)
        if (occ[c] > 0) occ[c]--;
    if (g->rowCount >= kMaxRecords ||
        !block_room(&g->rows, &g->rowCap, g->rowCount + 1, int32_t(sizeof(TableRow)))) {
        g->failed = true;
        return;
    }
    at<TableRow>(g->rows)[g->rowCount] = TableRow{int16_t(g->rowCount), 0, *row};
    int32_t cursor = 0;
    uint32_t opened = LayoutOpenChildren(state, row);
    LayoutNode child;
    FirstChildElement(&child, row, doc, state->style, state->ancestors);
    while (child.kind != kKindNone) {
        occ = at<int16_t>(g->occ);
        while (occ && cursor < g->occSize && occ[cursor] > 0) cursor++;
        if (child.kind == kKindTd || child.kind == kKindTh) {
            int32_t colspan = int_attr(state, child.desc, kPropColspan, 1);
            if (colspan < 1) colspan = 1;
            if (colspan > kMaxColspan) colspan = kMaxColspan;
            int32_t rowspan = int_attr(state, child.desc, kPropRowspan, 1);
            if (rowspan < 1 || rowspan > kMaxRowspan) rowspan = kMaxRowspan;
            char v[8];
            bool nowrap = LayoutProperty(state, child.desc, kPropNowrap, v, sizeof v);
            if (g->cellCount >= kMaxRecords ||
                !block_room(&g->cells, &g->cellCap, g->cellCount + 1, int32_t(sizeof(TableCell))) ||
                !block_room(&g->occ, &g->occCap, cursor + colspan, 2)) {
                g->failed = true;
                LayoutCloseChildren(state, opened);
                return;
            }
            at<TableCell>(g->cells)[g->cellCount++] =
                TableCell{int16_t(g->rowCount), int16_t(cursor), int16_t(colspan), int16_t(rowspan),
                          -1, -1, 0, 0, 0, child, nowrap ? 1u : 0u};
            if (cursor + colspan > g->occSize) g->occSize = cursor + colspan;
            occ = at<int16_t>(g->occ);
            for (int32_t c = cursor; c < cursor + colspan; c++)
                if (occ[c] < rowspan) occ[c] = int16_t(rowspan);
            cursor += colspan;
            if (colspan > 1) g->anyColspan = true;
            if (rowspan > 1) g->anyRowspan = true;
        }
        LayoutNode next;
        NextSiblingElement(&next, &child, doc, state->style, state->ancestors);
        child = next;
        if (cursor > kRowColumnLimit) break;
    }
    LayoutCloseChildren(state, opened);
    if (cursor > g->maxcols) g->maxcols = cursor;
    g->rowCount++;
}

void grid_build(Grid* g, const LayoutNode* table, LayoutState* state) {
    WBXMLDoc* doc = LayoutDoc(state);
    LayoutNode child, section{};
    bool inSection = false;
    // The rows and cells see the table and their section as their ancestors.
    uint32_t openedTable = LayoutOpenChildren(state, table);
    uint32_t openedSection = 0;
    FirstChildElement(&child, table, doc, state->style, state->ancestors);
    for (;;) {
        if (g->failed) break;
        if (child.kind == kKindNone) {
            if (!inSection) break;
            inSection = false;
            LayoutCloseChildren(state, openedSection);
            openedSection = 0;
            NextSiblingElement(&child, &section, doc, state->style, state->ancestors);
            continue;
        }
        if (child.kind == kKindTbody && !inSection) {
            LayoutNode first;
            openedSection = LayoutOpenChildren(state, &child);
            FirstChildElement(&first, &child, doc, state->style, state->ancestors);
            section = child;
            inSection = true;
            child = first;
            continue;
        }
        if (child.kind == kKindCaption) {
            if (g->rowCount == 0) g->caption = child;
        } else if (child.kind == kKindTr) {
            grid_row(g, &child, state);
        }
        LayoutNode next;
        NextSiblingElement(&next, &child, doc, state->style, state->ancestors);
        child = next;
    }
    LayoutCloseChildren(state, openedSection);
    LayoutCloseChildren(state, openedTable);
    if (g->failed) return;
    if (!(g->occSize == g->maxcols || (g->maxcols == 0 && g->occSize == 1)))
        table_assert("occupiedSize == maxcols || (maxcols == 0 && occupiedSize == 1)", 0);
}

// Rowspans cut at the last row; columns where no cell starts removed.
void grid_spans(Grid* g) {
    auto* cells = at<TableCell>(g->cells);
    if (g->anyRowspan)
        for (int32_t i = 0; i < g->cellCount; i++)
            if (cells[i].rowspan > g->rowCount - cells[i].row)
                cells[i].rowspan = int16_t(g->rowCount - cells[i].row);
    if (!g->anyColspan) return;
    uint32_t marksH = block_new(g->maxcols);
    if (!marksH) {
        g->failed = true;
        return;
    }
    auto* marks = at<uint8_t>(marksH);
    cells = at<TableCell>(g->cells);
    for (int32_t i = 0; i < g->cellCount; i++)
        if (cells[i].col < g->maxcols) marks[cells[i].col] = 1;
    int32_t count = 0;
    for (int32_t c = 0; c < g->maxcols; c++) count += marks[c];
    if (count > g->maxcols) table_assert("((NqBool)0)", 1);
    if (count < g->maxcols) {
        const int32_t oldMax = g->maxcols;
        auto* occ = at<int16_t>(g->occ);
        memset(occ, 0, size_t(count) * 2);
        int32_t cursor = 0, lastRow = 0;
        for (int32_t i = 0; i < g->cellCount; i++) {
            TableCell& cell = cells[i];
            if (cell.row != lastRow) {
                cursor = 0;
                lastRow = cell.row;
                for (int32_t c = 0; c < count; c++) occ[c] = int16_t(occ[c] - 1);
            }
            while (cursor < count && occ[cursor] > 0) cursor++;
            if (cursor >= count) continue; // keeps its column and span
            if (cell.colspan > 1) {
                bool last = i == g->cellCount - 1 || cells[i + 1].row != cell.row;
                if (cell.rowspan == 1 && last) {
                    if (cell.colspan > count - cursor) cell.colspan = int16_t(count - cursor);
                } else {
                    for (int32_t c = cell.col; c < cell.col + cell.colspan && c < oldMax; c++)
                        if (!marks[c]) cell.colspan--;
                }
                if (cell.colspan < 1) cell.colspan = 1;
            }
            for (int32_t c = cursor; c < cursor + cell.colspan && c < count; c++)
                if (occ[c] < cell.rowspan) occ[c] = cell.rowspan;
            cell.col = int16_t(cursor);
            cursor += cell.colspan;
        }
        g->maxcols = count;
    }
    block_free(&marksH);
}

// Ends the current line when it holds anything: an empty line adds no height here (a line
// break that always advances would leave a blank line above each table and below each cell).
void end_line(DrawList* context, LayoutState* state) {
    LineBreak(context, state, 0, 0, 1, 0, 0);
}

int32_t sum_widths(const TableInfo* info) {
    const auto* w = at<int16_t>(info->widths);
    int32_t s = 0;
    for (int32_t c = 0; w && c < info->maxcols; c++) s += w[c];
    return s;
}

// Moves the items [first, end) down by dy (spans with their rows).
void shift_items(DrawList* list, int32_t first, int32_t end, int16_t dy) {
    for (int32_t i = first; i < end && i < list->count; i++)
        DrawableShiftY(list, i, dy);
}

// A box item of the background kind for an element at x, y: its index, -1 when none. Its box
// holds the frame: the table's border widths (one pixel a side for a cell) in the border
// colour, else light top and left sides and dark bottom and right ones; a cell's `cell` box
// (or null) gives its background colour and picture.
int16_t box_item(DrawList* list, LayoutState* state, const LayoutNode* node, int16_t x, int16_t y,
                 int16_t w, ElementBox* cell = nullptr, bool framed = true) {
    uint32_t h = DrawableNew(state, kKindBackground, 0);
    if (!h) return -1;
    auto* d = static_cast<Drawable*>(NqMidGetPtr(mid(h)));
    d->x = x;
    d->y = y;
    d->width = w < 0 ? 0 : w;
    d->element = uint32_t(node->desc);
    d->attr.color = state->borderColor;
    ElementBox* box = DrawableBox(d);
    if (cell) {
        *box = *cell;
        cell->image = cell->context = 0;
        d->attr.background = box->background;
    }
    box->owner = uint32_t(node->desc);
    const LayoutBox& t = state->box;
    const int16_t widths[4] = {t.borderTop, t.borderBottom, t.borderLeft, t.borderRight};
    const bool given = (t.tableFlags & 2) && state->borderColor != kBorderColorNotGiven;
    for (int32_t i = 0; i < 4; i++) {
        box->borderWidth[i] = framed ? (cell ? 1 : widths[i]) : 0;
        box->borderStyle[i] = box->borderWidth[i] ? 1 : 0;
        bool lit = i == kSideT || i == kSideL;
        box->borderColor[i] = given ? state->borderColor : lit ? state->borderLight : state->borderDark;
    }
    d->lineCount = uint16_t(box->borderWidth[kSideT]);
    int32_t index = DrawListAppend(list, h);
    return int16_t(index);
}

// Stretches the cells' boxes to their last rows and moves down the content of middle and
// bottom cells.
void align_cells(const TableInfo* info, DrawList* list, const LayoutState* state, int16_t top) {
    auto* cells = at<TableCell>(info->cells);
    auto* bottoms = at<int16_t>(info->rowBottoms);
    for (int32_t i = 0; i < info->cellCount; i++) {
        const TableCell& cell = cells[i];
        int32_t last = cell.row + cell.rowspan - 1;
        if (last >= info->numRows || cell.firstItem < 0) continue;
        if (cell.backgroundItem >= 0) {
            Drawable* d = DrawListLockItem(list, cell.backgroundItem);
            if (d) d->height = clamp16(int32_t(bottoms[last]) - d->y);
            DrawListUnlockItem(list, cell.backgroundItem);
        }
        if (cell.valign != 4 && cell.valign != 6 && cell.valign != 7) continue;
        int32_t room;
        if (cell.row > 0) {
            if (bottoms[cell.row - 1] <= 0) continue;
            room = bottoms[last] - bottoms[cell.row - 1] - state->box.cellSpacing;
        } else {
            room = bottoms[last] - top - state->box.borderTop - state->box.paddingTop -
                   state->box.cellSpacing;
        }
        int32_t shift = cell.valign == 4 ? (room - cell.contentHeight) / 2 : room - cell.contentHeight;
        if (shift < 1) continue;
        int32_t end = i + 1 < info->cellCount && cells[i + 1].firstItem >= 0
                          ? (cells[i + 1].backgroundItem >= 0 ? cells[i + 1].backgroundItem
                                                              : cells[i + 1].firstItem)
                          : list->count;
        shift_items(list, cell.firstItem, end, clamp16(shift));
    }
}

// A row's section and the row itself opened on the state's ancestors while the row's cells are
// measured or laid out (the table is open already), so that the selectors of the cells and
// their content see the elements above them as the walk would.
struct RowOpen {
    uint32_t section = 0, row = 0;
};

// Where the walk over a table's children stands: the child at or before the last row asked
// (0 before the first) and its next sibling once read (a sibling is found by skipping the whole
// child, so each is read once, not again on the next row's call).
struct SectionCursor {
    int32_t at = 0;
    int32_t next = 0;
    bool haveNext = false;
};

// The tbody a row lies in, 0 when the table is its parent. Rows come in document order, so the
// cursor only moves on.
int32_t row_section(SectionCursor* cursor, WBXMLDoc* doc, const LayoutNode* table, int32_t row) {
    if (!cursor->at) {
        LayoutNode first;
        if (!FirstChildNode(&first, table, doc)) return 0;
        cursor->at = first.desc;
        cursor->haveNext = false;
    }
    const uint32_t rowAt = WBXMLDescOffset(row);
    for (;;) {
        if (!cursor->haveNext) {
            cursor->next = WBXMLNextSibling(doc, cursor->at);
            cursor->haveNext = true;
        }
        const int32_t next = cursor->next;
        if (!WBXMLDescIsNode(next) || WBXMLDescOffset(next) > rowAt) break;
        cursor->at = next;
        cursor->haveNext = false;
    }
    return WBXMLDescOffset(cursor->at) != rowAt && WBXMLDescKind(cursor->at) == kWBXMLElement
               ? cursor->at
               : 0;
}

RowOpen open_row(LayoutState* state, SectionCursor* cursor, const LayoutNode* table,
                 const LayoutNode* row) {
    RowOpen o;
    const LayoutNode r = *row; // row may lie in the grid's block, which an allocation moves
    int32_t section = row_section(cursor, LayoutDoc(state), table, r.desc);
    if (section) {
        LayoutNode s{section, kKindTbody, 0, 0};
        o.section = LayoutOpenChildren(state, &s);
    }
    o.row = LayoutOpenChildren(state, &r);
    return o;
}

void close_row(LayoutState* state, RowOpen* o) {
    LayoutCloseChildren(state, o->row);
    LayoutCloseChildren(state, o->section);
    *o = RowOpen{};
}

} // namespace

void TableAlignCells(const TableInfo* info, DrawList* list, const LayoutState* state, int16_t top) {
    if (!info || !list || !state || !info->cells || !info->rowBottoms) return;
    align_cells(info, list, state, top);
}

void LayoutSetTableListener(LayoutTableListener listener) {
    g_listener = listener;
}

int16_t TableOverhead(const TableInfo* info, const LayoutState* state) {
    const LayoutBox& b = state->box;
    int32_t n = info->maxcols;
    int32_t o = int32_t(b.cellSpacing) * (n + 1);
    if (b.borderLeft || b.borderRight) {
        o += b.borderLeft + b.borderRight;
        if (b.tableFlags & 1) o += 2 * n;
    }
    o += b.paddingLeft + b.paddingRight + 2 * int32_t(b.cellPadding) * n;
    return clamp16(o);
}

int16_t TableColumnWidths(LayoutNode* table, TableInfo* info, int16_t maxWidth, int16_t avail,
                          int16_t specifiedWidth, LayoutState* state, int16_t* passThrough) {
    info->widths = 0;
    const int32_t n = info->maxcols;
    if (n <= 0) return 0;
    if (!nested_tables_fit(LayoutDoc(state), table->desc)) return 0;
    uint32_t widthsH = block_new(n * 2);
    uint32_t attrH = block_new(n * 2);
    if (!widthsH || !attrH) {
        block_free(&widthsH);
        block_free(&attrH);
        return 0;
    }
    LayoutState c0 = *state;
    BeginElement(nullptr, table, state, 0);
    state->flagsA |= kFlagsAMeasuring;
    const LayoutState c1 = *state;
    const bool nestedTable = c0.inTable > 1;
    int16_t m = kMinColumn;
    int32_t natural = 0;
    bool failed = false;
    bool anyWide = false;
    auto* cells = at<TableCell>(info->cells);
    auto* rows = at<TableRow>(info->rowRefs);
    for (int32_t i = 0; i < info->cellCount; i++) anyWide = anyWide || cells[i].colspan > 1;
    for (int32_t pass = 1; pass <= (anyWide ? 2 : 1) && !failed; pass++) {
        int32_t ci = 0;
        SectionCursor sectionCursor;
        for (int32_t r = 0; r < info->numRows && !failed; r++) {
            bool firstInRow = true;
            RowOpen opened;
            if (r < info->rowRefCount)
                opened = open_row(state, &sectionCursor, table, &rows[r].elem);
            for (; ci < info->cellCount && cells[ci].row < r; ci++) {}
            for (; ci < info->cellCount && cells[ci].row == r; ci++) {
                TableCell cell = cells[ci];
                if (firstInRow && r < info->rowRefCount) {
                    RestoreLayoutState(state, &c1);
                    LayoutNode rowElem = rows[r].elem;
                    BeginElement(nullptr, &rowElem, state, 0);
                    int16_t w;
                    FontSampleSize(&state->textAttr, &w, nullptr, nullptr);
                    if (w + 2 > m) m = clamp16(w + 2);
                }
                firstInRow = false;
                if (cell.col >= n) {
                    table_assert("((NqBool)0)", 2);
                    for (; ci + 1 < info->cellCount && cells[ci + 1].row == r; ci++) {}
                    break;
                }
                if ((pass == 1) != (cell.colspan == 1)) continue;
                int32_t percent, present;
                int16_t a = ReadLength(state, cell.elem.desc, kPropWidth, 0, avail, &percent, &present);
                if (!present || a < 0) a = 0;
                if (percent && a > 0 && specifiedWidth == 0) specifiedWidth = avail;
                int32_t s;
                if (nestedTable) {
                    s = avail;
                } else {
                    const uint16_t lineWidth = state->lineWidth;
                    const int16_t curY = state->curY;
                    const uint16_t left = state->leftEdge, right = state->rightEdge;
                    const uint32_t noWrap = state->noWrap;
                    const uint16_t cellColumn = state->cellColumn;
                    const uint8_t inTable = state->inTable;
                    const uint16_t spacing = state->box.cellSpacing;
                    int16_t lineInfo[12];
                    memcpy(lineInfo, state->lineInfo, sizeof lineInfo);
                    state->box.cellSpacing = 0;
                    state->inTable = 0;
                    if (cell.nowrap) state->noWrap = 1;
                    state->cellColumn = 1;
                    int16_t lw = 0, widest = 0;
                    LayoutNode elem = cell.elem;
                    int32_t ok = LayoutElementContent(&elem, nullptr, state, &lw, &widest, 0, passThrough);
                    cells = at<TableCell>(info->cells);
                    rows = at<TableRow>(info->rowRefs);
                    s = widest > lw ? widest : lw;
                    if (s < 0) s = 0;
                    s += cell_side_border(state, cell.elem.desc, kPropBorderLeftStyle, kPropBorderLeftWidth);
                    s += cell_side_border(state, cell.elem.desc, kPropBorderRightStyle, kPropBorderRightWidth);
                    state->lineWidth = lineWidth;
                    state->curY = curY;
                    state->leftEdge = left;
                    state->rightEdge = right;
                    state->noWrap = noWrap;
                    state->cellColumn = cellColumn;
                    state->inTable = inTable;
                    state->box.cellSpacing = spacing;
                    memcpy(state->lineInfo, lineInfo, sizeof lineInfo);
                    if (!ok) {
                        failed = true;
                        break;
                    }
                }
                // Shared over the spanned columns inside the table.
                auto* w = at<int16_t>(widthsH);
                auto* aw = at<int16_t>(attrH);
                const int32_t end = cell.col + cell.colspan < n ? cell.col + cell.colspan : n;
                int64_t sw = 0, sa = 0;
                for (int32_t c = cell.col; c < end; c++) {
                    sw += w[c];
                    sa += aw[c];
                }
                Share ss, as;
                for (int32_t c = cell.col; c < end; c++) {
                    int32_t sp, ap;
                    if (sw == 0) {
                        sp = ss.next(s, 1, cell.colspan);
                        ap = as.next(a, 1, cell.colspan);
                    } else if (cell.colspan > 1) {
                        sp = ss.next(s, w[c], sw);
                        ap = sa > 0 ? as.next(a, aw[c], sa) : aw[c];
                    } else {
                        sp = s;
                        ap = a;
                    }
                    if (sp > w[c]) w[c] = clamp16(sp);
                    if (ap > aw[c]) aw[c] = clamp16(ap);
                }
            }
            close_row(state, &opened);
            if (failed) break;
            // Too wide: the natural total against three times the room.
            auto* w = at<int16_t>(widthsH);
            auto* aw = at<int16_t>(attrH);
            int32_t t = 0, k = 0;
            for (int32_t c = 0; c < n; c++) {
                int32_t v = w[c] > aw[c] ? w[c] : aw[c];
                t += v;
                if (v) k++;
                if (t > kTooWide * (int32_t(avail) + k) && k + state->tableDepth > 2) {
                    failed = true;
                    break;
                }
            }
            natural = t;
        }
        RestoreLayoutState(state, &c0);
    }
    if (!failed) {
        auto* w = at<int16_t>(widthsH);
        auto* aw = at<int16_t>(attrH);
        int32_t e = 0;
        for (int32_t c = 0; c < n; c++) {
            int32_t v = w[c] > aw[c] ? w[c] : aw[c];
            e += v < m ? v : m;
        }
        int32_t space = avail - info->overhead;
        if (space < e && avail != 0 && avail == specifiedWidth) {
            int32_t grown = e + info->overhead;
            if (grown < maxWidth) {
                avail = clamp16(grown);
                specifiedWidth = avail;
            } else {
                avail = specifiedWidth = maxWidth;
            }
            space = avail - info->overhead;
        }
        if (space < e || natural > kCompact * int32_t(avail)) {
            LayoutBox& b = state->box;
            if (b.cellSpacing > 1) b.cellSpacing = 1;
            if (b.cellPadding > 1) b.cellPadding = 1;
            if (b.borderLeft > 1) b.borderLeft = 1;
            if (b.borderRight > 1) b.borderRight = 1;
            if (b.paddingLeft > 1) b.paddingLeft = 1;
            if (b.paddingRight > 1) b.paddingRight = 1;
            info->overhead = TableOverhead(info, state);
            space = avail - info->overhead;
        }
        if (space < e) failed = true;
        if (!failed) {
            const int32_t target = specifiedWidth - info->overhead;
            int32_t ss = 0, q = 0, total = 0;
            for (int32_t c = 0; c < n; c++) {
                if (w[c] < 0) {
                    table_assert("widths[c] >= 0", 3);
                    w[c] = 0;
                }
                if (aw[c] < 0) {
                    table_assert("attrWidths[c] >= 0", 4);
                    aw[c] = 0;
                }
                if (aw[c] > 0) {
                    if (w[c] > aw[c] && aw[c] < m) aw[c] = w[c] < m ? w[c] : m;
                    w[c] = aw[c];
                    ss += w[c];
                    q++;
                }
                total += w[c];
            }
            if (total <= 0) total = 1;
            if (total < ss) table_assert("totalwidth >= specifiedWidth", 5);
            Share share;
            if (total > space) {
                int32_t cMin = int32_t(m) * (n - q);
                if (q > 0 && ss <= space - cMin) {
                    if (total == ss) {
                        table_assert("((NqBool)0)", 6);
                    } else {
                        for (int32_t c = 0; c < n; c++)
                            if (aw[c] <= 0 && w[c] > 0)
                                w[c] = clamp16(m + share.next(space - ss - cMin, w[c], total - ss));
                    }
                } else {
                    int32_t small = 0;
                    for (int32_t c = 0; c < n; c++)
                        if (w[c] > 0 && w[c] <= m) small += w[c];
                    for (int32_t c = 0; c < n; c++)
                        if (w[c] > m) w[c] = clamp16(m + share.next(space - e, w[c], total - small));
                }
            } else if (target > 0 && total < target) {
                if (total == ss) {
                    for (int32_t c = 0; c < n; c++) w[c] = clamp16(share.next(target, w[c], total));
                } else {
                    for (int32_t c = 0; c < n; c++)
                        if (aw[c] <= 0) w[c] = clamp16(share.next(target - ss, w[c], total - ss));
                }
            }
            for (int32_t c = 0; c < n; c++)
                if (w[c] < 0) w[c] = 0; // never a negative width laid out
            info->widths = widthsH;
            widthsH = 0;
        }
    }
    block_free(&widthsH);
    block_free(&attrH);
    return clamp16(natural);
}

int16_t LayoutTable(LayoutNode* table, DrawList* context, LayoutState* state,
                    int16_t* passThrough) {
    if (state->tableDepth > kDepthLimit) {
        if (context && g_listener) g_listener(state->tableDepth + 1, 0, 0, 0);
        return 0;
    }
    end_line(context, state);
    if (state->textIndent && state->lineWidth >= uint16_t(state->textIndent))
        state->lineWidth = uint16_t(state->lineWidth - state->textIndent);
    const int16_t width0 = int16_t(state->rightEdge - state->leftEdge);
    state->tableDepth++;
    const int16_t depth = state->tableDepth;
    const LayoutState s0 = *state;
    const int32_t count0 = context ? context->count : 0;
    // The table stays open on the ancestors for its rows, cells and caption.
    uint32_t openedTable = LayoutOpenChildren(state, table);
    LineInfoReset(state, state->lineHeight);
    read_table_border(table, width0, state);
    state->elementItem = -1;
    state->box.pendingBox = 0;
    BeginElement(context, table, state, 0);
    // Margins and paddings of the table against the entry edges.
    int32_t p;
    LayoutBox& box = state->box;
    box.marginTop = ReadLength(state, table->desc, kPropMarginTop, 0, width0, nullptr, &p);
    box.marginBottom = ReadLength(state, table->desc, kPropMarginBottom, 0, width0, nullptr, &p);
    box.marginLeft = ReadLength(state, table->desc, kPropMarginLeft, 0, width0, nullptr, &p);
    box.marginRight = ReadLength(state, table->desc, kPropMarginRight, 0, width0, nullptr, &p);
    box.paddingTop = ReadLength(state, table->desc, kPropPaddingTop, 0, width0, nullptr, &p);
    box.paddingBottom = ReadLength(state, table->desc, kPropPaddingBottom, 0, width0, nullptr, &p);
    box.paddingLeft = ReadLength(state, table->desc, kPropPaddingLeft, 0, width0, nullptr, &p);
    box.paddingRight = ReadLength(state, table->desc, kPropPaddingRight, 0, width0, nullptr, &p);
    state->curY = clamp16(int32_t(s0.curY) + box.marginTop);
    state->leftEdge = uint16_t(clamp16(int32_t(s0.leftEdge) + box.marginLeft));
    state->rightEdge = uint16_t(clamp16(int32_t(s0.rightEdge) - box.marginRight));
    state->lineWidth = 0;
    const int16_t avail = clamp16(int32_t(width0) - box.marginLeft - box.marginRight);
    int16_t viewW, viewH;
    TVDrawGetViewSize(&viewW, &viewH);
    const int16_t reference = avail < viewW ? avail : viewW;
    int32_t percent, present;
    int16_t given = ReadLength(state, table->desc, kPropWidth, -1, reference, &percent, &present);
    int16_t specified = 0;
    if (present && given > 0) specified = given > avail ? avail : given;
    if (!(box.tableFlags & 4)) {
        int16_t v = ReadLength(state, table->desc, kPropCellSpacing, 1, reference, nullptr, &present);
        box.cellSpacing = uint16_t(present ? (v < 0 ? 0 : v) : 1);
        v = ReadLength(state, table->desc, kPropCellPadding, 1, reference, nullptr, &present);
        box.cellPadding = uint16_t(present ? (v < 0 ? 0 : v) : 1);
    }
    if (box.paddingLeft < 0) box.paddingLeft = 0;
    if (box.paddingRight < 0) box.paddingRight = 0;
    if (box.paddingTop < 0) box.paddingTop = 0;
    if (box.paddingBottom < 0) box.paddingBottom = 0;

    Grid grid;
    grid_build(&grid, table, state);
    if (!grid.failed && grid.rowCount && grid.maxcols) grid_spans(&grid);
    TableInfo info{};
    info.width = present && given ? given : 0;
    info.cellCount = int16_t(grid.cellCount);
    info.rowRefCount = int16_t(grid.rowCount);
    info.cells = grid.cells;
    info.rowRefs = grid.rows;
    info.maxcols = int16_t(grid.maxcols);
    info.numRows = int16_t(grid.rowCount);
    info.caption = grid.caption;
    block_free(&grid.occ);
    // The cells and rows stay in place while they are measured and laid out: both passes
    // read them through pointers across the allocations of the cells' content.
    if (info.cells) GlueMemLock(mid(info.cells));
    if (info.rowRefs) GlueMemLock(mid(info.rowRefs));
    info.overhead = TableOverhead(&info, state);
    int32_t result = -1;
    uint32_t alignString = 0;
    int16_t tableLeft = 0;
    bool laidOut = false;
    if (!grid.failed && info.numRows > 0 && info.maxcols > 0) {
        TableColumnWidths(table, &info, width0, avail, specified, state, passThrough);
        if (info.widths && !context) {
            result = sum_widths(&info) + info.overhead;
        } else if (info.widths) {
            result = 0;
            laidOut = true;
        }
    }
    if (laidOut) {
        bool failed = false;
        const int32_t widthSum = sum_widths(&info);
        // Alignment of the table and the default of its cells.
        uint32_t tableAlign = s0.textAlign;
        bool tableAligned = false;
        char v[64];
        if (LayoutProperty(state, table->desc, kPropTextAlign, v, sizeof v) &&
            (!strcasecmp(v, "left") || !strcasecmp(v, "center") || !strcasecmp(v, "right"))) {
            tableAlign = !strcasecmp(v, "left") ? 0 : !strcasecmp(v, "center") ? 1 : 2;
            tableAligned = true;
        } else if (LayoutProperty(state, table->desc, kPropAlign, v, sizeof v)) {
            if (!strcasecmp(v, "left") || !strcasecmp(v, "center") || !strcasecmp(v, "right")) {
                tableAlign = !strcasecmp(v, "left") ? 0 : !strcasecmp(v, "center") ? 1 : 2;
                tableAligned = true;
            } else {
                NqMID* m = GlueMemNewFromBytes(v, int32_t(strlen(v) + 1));
                alignString = m ? UIMemTrack(ptr_word(m)) : 0;
            }
        }
        uint32_t tableValign = 4;
        if (!alignString) read_valign(state, table->desc, &tableValign);
        // Horizontal placement.
        int32_t room = int32_t(state->rightEdge - state->leftEdge) - widthSum - info.overhead;
        int32_t offset = tableAlign == 1 ? room / 2 : tableAlign == 2 ? room : 0;
        if (offset < 0) offset = 0;
        tableLeft = clamp16(int32_t(state->leftEdge) + offset);
        state->leftEdge = uint16_t(tableLeft);
        info.overhead = TableOverhead(&info, state);
        const int16_t tableWidth = clamp16(widthSum + info.overhead);
        // The caption above.
        bool captionBelow = false;
        if (info.caption.kind != kKindNone) {
            captionBelow = LayoutProperty(state, info.caption.desc, kPropAlign, v, sizeof v) &&
                           !strcasecmp(v, "bottom");
            if (!captionBelow) {
                const uint16_t right = state->rightEdge;
                const uint32_t align = state->textAlign;
                state->rightEdge = uint16_t(clamp16(int32_t(tableLeft) + tableWidth));
                state->textAlign = 1;
                LayoutNode caption = info.caption;
                if (!LayoutElementContent(&caption, context, state, nullptr, nullptr, 0, passThrough))
                    failed = true;
                state->textAlign = align;
                end_line(context, state);
                state->rightEdge = right;
            }
        }
        // The table's top, its frame and the rows.
        const int16_t y0 = state->curY;
        const bool bordered = (box.tableFlags & 1) &&
                              (box.borderTop || box.borderBottom || box.borderLeft || box.borderRight);
        const int16_t extra = bordered ? kBorderExtra : 0;
        int16_t tableItem = -1;
        if (!failed && bordered) tableItem = box_item(context, state, table, tableLeft, y0, tableWidth);
        state->curY = clamp16(int32_t(state->curY) + box.borderTop + box.paddingTop + box.cellSpacing);
        state->leftEdge = uint16_t(state->leftEdge + box.cellSpacing);
        state->rightEdge = uint16_t(state->rightEdge - box.cellSpacing);
        info.rowBottoms = failed ? 0 : block_new(info.numRows * 2);
        if (!info.rowBottoms) failed = true;
        int32_t ci = 0;
        SectionCursor sectionCursor;
        for (int32_t r = 0; r < info.numRows && !failed; r++) {
            const int16_t rowTop = state->curY;
            const LayoutState s1 = *state;
            auto* rows = at<TableRow>(info.rowRefs);
            bool haveRow = r < info.rowRefCount;
            LayoutNode rowElem = haveRow ? rows[r].elem : LayoutNode{};
            RowOpen opened;
            if (haveRow) opened = open_row(state, &sectionCursor, table, &rowElem);
            if (haveRow) {
                state->curElement = rowElem;
                BeginElement(context, &rowElem, state, 0);
            }
            const int16_t cellLeft0 = clamp16(int32_t(tableLeft) + box.cellSpacing + box.borderLeft +
                                              box.paddingLeft);
            state->leftEdge = uint16_t(cellLeft0);
            int32_t rowHeight = at<int16_t>(info.rowBottoms)[r] - rowTop;
            if (rowHeight < 2 * box.cellPadding + extra) rowHeight = 2 * box.cellPadding + extra;
            uint32_t rowAlign = tableAlign, rowValign = tableValign;
            bool rowAligned = false;
            if (!haveRow) {
                table_assert("((NqBool)0)", 7);
            } else {
                if (rowElem.kind != kKindTr || rows[r].rownum != r)
                    table_assert("kTypeTableRow == row.elem.m_type && rownum == row.rownum", 8);
                rowAligned = read_align(state, rowElem.desc, &rowAlign);
                read_valign(state, rowElem.desc, &rowValign);
            }
            state->cellColumn = 0;
            int32_t c = 0;
            int32_t left = cellLeft0;
            while (c < info.maxcols) {
                auto* cells = at<TableCell>(info.cells);
                if (ci >= info.cellCount || cells[ci].row != r) break;
                if (cells[ci].col == c) {
                    TableCell& cell = cells[ci];
                    LayoutNode elem = cell.elem;
                    // Alignment of the cell.
                    uint32_t align = rowAlign;
                    if (elem.kind == kKindTh && !tableAligned && !rowAligned) align = 1;
                    int32_t ordinal = state->cellColumn;
                    state->cellColumn = uint16_t(state->cellColumn + 1);
                    if (alignString) {
                        const char* s = at<char>(alignString);
                        int32_t len = int32_t(strlen(s));
                        if (ordinal <= len) {
                            char ch = s[ordinal];
                            align = (ch == 'R' || ch == 'r') ? 2 : (ch == 'C' || ch == 'c') ? 1 : 0;
                        }
                    }
                    state->textAlign = align;
                    uint32_t valign = rowValign;
                    read_valign(state, elem.desc, &valign);
                    // The cell's box over its columns.
                    int32_t boxWidth = 0;
                    for (int32_t k = c; k < c + cell.colspan && k < info.maxcols; k++) {
                        if (k > c) boxWidth += box.cellSpacing;
                        boxWidth += at<int16_t>(info.widths)[k] + extra + 2 * box.cellPadding;
                    }
                    const int16_t inset = clamp16(box.cellPadding + extra / 2);
                    int16_t background = -1;
                    // The cell's own background, else its row's.
                    ElementBox cellBox;
                    int16_t cm[4], cp[4];
                    TableDefaults defaults{};
                    defaults.row = haveRow ? rowElem.desc : 0;
                    const uint32_t textBackground = state->textAttr.background;
                    LayoutComputeBox(&elem, state, &cellBox, cm, cp, 0, 0, 1, clamp16(boxWidth), &defaults);
                    state->textAttr.background = textBackground;
                    const bool filled = (cellBox.colourFlags & 1) || cellBox.image;
                    if (bordered || filled)
                        background = box_item(context, state, &elem, clamp16(left), rowTop,
                                              clamp16(boxWidth), &cellBox, bordered);
                    LayoutBoxRelease(&cellBox);
                    const int16_t first = int16_t(context->count);
                    state->leftEdge = uint16_t(clamp16(left + inset));
                    state->rightEdge = uint16_t(clamp16(left + boxWidth - inset));
                    state->curY = clamp16(int32_t(rowTop) + inset);
                    state->lineWidth = 0;
                    state->elementItem = -1;
                    state->tableDepth = depth;
                    const uint32_t noWrap = state->noWrap;
                    if (cell.nowrap) state->noWrap = 1;
                    if (!LayoutElementContent(&elem, context, state, nullptr, nullptr, 0, passThrough))
                        failed = true;
                    state->noWrap = noWrap;
                    end_line(context, state);
                    state->curY = clamp16(int32_t(state->curY) + inset);
                    cells = at<TableCell>(info.cells);
                    TableCell& done = cells[ci];
                    done.backgroundItem = background;
                    done.firstItem = first;
                    done.valign = valign;
                    int32_t h = int32_t(state->curY) - rowTop;
                    if (h > done.contentHeight) done.contentHeight = clamp16(h);
                    auto* bottoms = at<int16_t>(info.rowBottoms);
                    int32_t lastRow = r + done.rowspan - 1;
                    if (lastRow >= info.numRows) lastRow = info.numRows - 1;
                    if (bottoms[lastRow] < state->curY) bottoms[lastRow] = state->curY;
                    if (done.rowspan == 1 && h > rowHeight) rowHeight = h;
                    ci++;
                    if (failed) break;
                }
                // Past column c.
                state->lineWidth = 0;
                state->curY = rowTop;
                left += at<int16_t>(info.widths)[c] + box.cellSpacing + 2 * box.cellPadding + extra;
                state->leftEdge = uint16_t(clamp16(left));
                c++;
            }
            // Cells of this row past the last column (kept by the span compaction) are not laid
            // out.
            {
                auto* cells = at<TableCell>(info.cells);
                while (ci < info.cellCount && cells[ci].row == r) ci++;
            }
            close_row(state, &opened);
            if (failed) break;
            if (rowHeight < 0 || int32_t(rowTop) + rowHeight > 32767) rowHeight = kRunawayRow;
            RestoreLayoutState(state, &s1);
            auto* bottoms = at<int16_t>(info.rowBottoms);
            int16_t rowBottom = clamp16(int32_t(rowTop) + rowHeight);
            if (bottoms[r] < rowBottom) bottoms[r] = rowBottom;
            LineBreak(context, state, clamp16(int32_t(rowBottom) + box.cellSpacing), 1, 0, 0, 0);
            state->curY = clamp16(int32_t(rowBottom) + box.cellSpacing);
            state->cellRow = uint16_t(state->cellRow + 1);
        }
        if (!failed) {
            align_cells(&info, context, state, y0);
            state->leftEdge = uint16_t(state->leftEdge - box.cellSpacing);
            state->rightEdge = uint16_t(state->rightEdge + box.cellSpacing);
            state->curY = clamp16(int32_t(state->curY) + box.borderBottom + box.paddingBottom +
                                  box.marginBottom);
            if (tableItem >= 0) {
                Drawable* d = DrawListLockItem(context, tableItem);
                if (d) {
                    d->y = y0;
                    d->height = clamp16(int32_t(state->curY) - y0 - box.marginBottom);
                    d->width = tableWidth;
                }
                DrawListUnlockItem(context, tableItem);
            }
            end_line(context, state);
            if (captionBelow) {
                state->leftEdge = uint16_t(tableLeft);
                state->rightEdge = uint16_t(clamp16(int32_t(tableLeft) + tableWidth));
                state->textAlign = 1;
                LayoutNode caption = info.caption;
                if (!LayoutElementContent(&caption, context, state, nullptr, nullptr, 0, passThrough))
                    failed = true;
                end_line(context, state);
            }
        }
        result = failed ? -1 : clamp16(widthSum + info.overhead);
    }
    // Finish: the state as at entry but the position and the row counter.
    if (state->tableDepth != depth) table_assert("m_globals->tableDepth == tableDepth", 9);
    int16_t curY = state->curY;
    const uint16_t cellRow = state->cellRow;
    if (result < 0 && context) {
        // No partial grid stays behind for the flow to paint over.
        DrawListTruncate(context, count0);
        curY = s0.curY;
    }
    LayoutCloseChildren(state, openedTable);
    RestoreLayoutState(state, &s0);
    state->curY = curY;
    state->cellRow = cellRow;
    if (info.cells) GlueMemUnlock(mid(info.cells));
    if (info.rowRefs) GlueMemUnlock(mid(info.rowRefs));
    block_free(&info.cells);
    block_free(&info.widths);
    block_free(&info.rowRefs);
    block_free(&info.rowBottoms);
    block_free(&alignString);
    state->tableDepth = int16_t(depth - 1);
    if (context && g_listener) g_listener(depth, info.maxcols, info.numRows, result);
    return clamp16(result);
}
