// Screen menus of the self-test: labels at fixed cells, the selected one inverted, chosen with
// the arrow keys.
#pragma once

#include "ruda/port/types.h"

struct ScreenMenuItem {
    const char* label;
    void (*handler)(); // null: the item leaves the menu
    u16 column, row;
};

struct ScreenMenu {
    const ScreenMenuItem* items;
    u32 count;
    u32 selected;
};

void screen_menu_draw(ScreenMenu* menu);
void screen_menu_select(ScreenMenu* menu, s32 index);
// Handles one key: true while the menu goes on, false when it is left. Runs the selected item's
// handler on select or right; after a handler, redraw (when given) runs.
bool screen_menu_key(ScreenMenu* menu, u32 key, void (*redraw)());
