// What the soft-key stand-in was last asked to assign, and how many times.
#pragma once

#include <cstdint>

struct DrawList;

struct UISoftKeysAssignment {
    int32_t count;
    uint32_t table;
    DrawList* list;
    int32_t notSymbolTable;
};
UISoftKeysAssignment ui_softkeys_standin_last();
void ui_softkeys_standin_reset();
