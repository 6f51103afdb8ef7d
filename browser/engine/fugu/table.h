// Grid tables: the rows and cells of a table element read into a grid with column and row spans,
// one width per column from the cells' measured content and "width" attributes, every cell laid
// out inside its box, rows as high as their tallest cell and the caption above or below.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/layout.h"

// One cell of the grid (32 bytes), in document order.
struct TableCell {
    int16_t row, col;
    int16_t colspan; // 1-15
    int16_t rowspan; // at least 1, never past the last row
    int16_t backgroundItem; // draw-list index of the cell's box item, -1 none
    int16_t firstItem;      // draw-list index of the cell's first content item
    int16_t contentHeight;
    int16_t unused;
    uint32_t valign;
    LayoutNode elem;
    uint32_t nowrap;
};
static_assert(sizeof(TableCell) == 32);

// One tr element (12 bytes).
struct TableRow {
    int16_t rownum;
    int16_t unused;
    LayoutNode elem;
};
static_assert(sizeof(TableRow) == 12);

struct TableInfo {
    int16_t width; // the table's "width" as read (informational)
    int16_t cellCount;
    int16_t rowRefCount;
    uint32_t cells;      // handle: TableCell[cellCount]
    uint32_t rowRefs;    // handle: TableRow[rowRefCount]
    uint32_t widths;     // handle: int16_t[maxcols], 0 when the columns do not fit
    uint32_t rowBottoms; // handle: int16_t[numRows]
    int16_t maxcols;
    int16_t numRows;
    int16_t overhead; // horizontal space that is not column width
    LayoutNode caption; // kind 0 when none
};

// Lays one table element out as a grid into drawList (measures only without one). The table's
// width; -1 when it is not a grid (the caller lays its content out as flow); 0 past the nesting
// limit (nothing at all laid out). The state is as at entry but curY (below the table) and
// cellRow.
int16_t LayoutTable(LayoutNode* table, DrawList* drawList, LayoutState* state,
                    int16_t* passThrough);
// One width per column into info->widths (0 when the columns cannot be made to fit): the
// natural total.
int16_t TableColumnWidths(LayoutNode* table, TableInfo* info, int16_t maxWidth, int16_t avail,
                          int16_t specifiedWidth, LayoutState* state, int16_t* passThrough);
// The horizontal space of a table that is not column width.
int16_t TableOverhead(const TableInfo* info, const LayoutState* state);

// Stretches each cell's box to the bottom of its last row and moves the content of middle (4,
// half the spare height rounded down) and bottom (6, 7) aligned cells down; `top` is the
// table's top.
void TableAlignCells(const TableInfo* info, DrawList* list, const LayoutState* state, int16_t top);

// A listener told of every grid table tried with a draw list: its nesting level (1 the top),
// columns, rows and result.
using LayoutTableListener = void (*)(int32_t depth, int32_t cols, int32_t rows, int32_t result);
void LayoutSetTableListener(LayoutTableListener listener);

constexpr uint32_t kKindBackground = 4; // an element's background and border box
