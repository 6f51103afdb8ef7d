// Screen menus of the self-test.
#include "ruda/omap/3.2/factory-crvl/screen_menu.h"

#include "ruda/omap/console/lcdcon.h"

namespace {

constexpr u32 kBlack = 0, kWhite = 7;
constexpr u32 kSelect = 0xE0A5, kRight = 0xE0B5, kUp = 0xE0B2, kDown = 0xE0B3, kEnd = 0xE0A7;

void draw_item(const ScreenMenuItem& item, bool selected) {
    con_setcolor(selected ? kWhite : kBlack);
    con_setbgcolor(selected ? kBlack : kWhite);
    con_printat(item.column, item.row, "%s", item.label);
    con_setcolor(kBlack);
    con_setbgcolor(kWhite);
}

} // namespace

void screen_menu_draw(ScreenMenu* menu) {
    for (u32 i = 0; i < menu->count; i++)
        draw_item(menu->items[i], false);
    screen_menu_select(menu, s32(menu->selected));
}

void screen_menu_select(ScreenMenu* menu, s32 index) {
    if (index < 0 || u32(index) >= menu->count) return;
    draw_item(menu->items[menu->selected], false);
    draw_item(menu->items[index], true);
    menu->selected = u32(index);
    con_cursor_off();
    con_gotoxy(con_width() - 1, 23); // the bottom-right cell
    con_flush();
}

bool screen_menu_key(ScreenMenu* menu, u32 key, void (*redraw)()) {
    switch (key) {
    case kSelect:
    case kRight: {
        const ScreenMenuItem& item = menu->items[menu->selected];
        if (!item.handler) return false;
        item.handler();
        if (redraw) redraw();
        return true;
    }
    case kUp:
        screen_menu_select(menu, s32(menu->selected) - 1);
        return true;
    case kDown:
        screen_menu_select(menu, s32(menu->selected) + 1);
        return true;
    case kEnd:
        return false;
    default:
        return true;
    }
}
