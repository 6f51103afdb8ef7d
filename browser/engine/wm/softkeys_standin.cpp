// Stand-in of the soft-key manager until it lands: the last assignment is kept for the tests
// (the map, the draw list and the symbol-table flag); no keys are installed.
#include "browser/engine/wm/softkeys.h"

#include "browser/engine/wm/softkeys_standin.h"

namespace {
UISoftKeysAssignment gLast;
} // namespace

void UISoftKeysAssign(uint32_t table, DrawList* list, WBXMLDoc*, const BrowserEvent*, int32_t notSymbolTable) {
    gLast.count++;
    gLast.table = table;
    gLast.list = list;
    gLast.notSymbolTable = notSymbolTable;
}

UISoftKeysAssignment ui_softkeys_standin_last() {
    return gLast;
}

void ui_softkeys_standin_reset() {
    gLast = UISoftKeysAssignment{};
}
