// browse deck's keys through the engine: "key NAME" (up, down, left, right, select, soft2,
// clear, back, menu, or a key code) posted as the application posts it and run through the
// engine's steps to the interface manager, which routes it to the card, a popup or the soft
// keys. After each key the focus and scroll of the top card are printed when they changed
// (T focus INDEX KIND, T scroll Y), a select's option list opened or closed (T options open
// INDEX, T options close INDEX OPTION), a select taken on a focused drawable as
// T activate INDEX KIND and a picker hook's text as T picker KIND INDEX.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/browser/browser.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/uievent.h"
#include "browser/engine/wm/wm.h"
#include "ruda/arm/cpu.h"
#include "tools/browse/browse_verbs.h"

namespace {

const struct {
    const char* name;
    uint32_t code;
} kKeys[] = {{"up", 210},    {"down", 211},  {"left", 232}, {"right", 233}, {"select", 212},
             {"soft2", 213}, {"clear", 224}, {"back", 229}, {"menu", 235},  {"alt", 244}};

int16_t g_focus = -1, g_scroll = 0;
bool g_known = false;
int32_t g_openSelect = -1; // the select whose option list is open, -1

DrawList* top_list() {
    UIContext* ui = UIGetContext();
    if (!ui || ui->numWindows <= 0 || !ui->windows[ui->numWindows - 1].drawList) return nullptr;
    return word_ptr<DrawList>(ui->windows[ui->numWindows - 1].drawList);
}

std::string kind_name(DrawList* list, int32_t index) {
    Drawable* d = DrawListLockItem(list, index);
    std::string name = "none";
    if (d) {
        if (d->flags & kDrawLink)
            name = "link";
        else if (d->type == kKindInput)
            name = "input";
        else if (d->type == kKindSelect)
            name = "select";
        else if (d->type == kKindCheckbox)
            name = "checkbox";
        else if (d->type == kKindSubmit || d->type == kKindReset || d->type == kKindButton)
            name = "button";
        else
            name = "kind" + std::to_string(d->type);
    }
    DrawListUnlockItem(list, index);
    return name;
}

void print_moves() {
    DrawList* list = top_list();
    if (!list) return;
    if (!g_known || list->focus != g_focus)
        printf("T focus %d %s\n", int(list->focus), kind_name(list, list->focus).c_str());
    if (!g_known || list->scrollY != g_scroll) printf("T scroll %d\n", int(list->scrollY));
    // A select's option list opened over the card, or closed with the option it shows.
    int32_t open = -1, option = -1;
    if (Drawable* d = DrawListLockItem(list, list->focus)) {
        if (d->type == kKindSelect && d->listOpen) open = list->focus;
        if (d->type == kKindSelect && d->nested) option = word_ptr<DrawList>(d->nested)->current;
    }
    DrawListUnlockItem(list, list->focus);
    if (open >= 0 && g_openSelect < 0) printf("T options open %d\n", int(open));
    if (open < 0 && g_openSelect >= 0)
        printf("T options close %d %d\n", int(g_openSelect), int(option));
    g_openSelect = open;
    g_focus = list->focus;
    g_scroll = list->scrollY;
    g_known = true;
}

// A select the manager took while a drawable of the card had the focus.
void on_event(const BrowserEvent* e, int32_t result) {
    if (e->type != 1 || result != 1 || (e->code & 0xFF) != 212) return;
    UIContext* ui = UIGetContext();
    if (!ui || ui->numWindows <= 0 || ui->windows[ui->numWindows - 1].type != kUIWindowCard) return;
    DrawList* list = top_list();
    if (list && list->focus >= 0 && list->focus < list->count)
        printf("T activate %d %s\n", int(list->focus), kind_name(list, list->focus).c_str());
}

void on_pick(int32_t kind, const char* index) {
    printf("T picker %s %s\n", kind == 1 ? "address" : "picker", index);
}

void drain() {
    for (int i = 0; i < 1000 && !BrowserIdle(); i++) {
    }
}

} // namespace

void browse_keys_start() {
    g_known = false;
    g_openSelect = -1;
    UISetEventObserver(on_event);
    UISetPickerListener(on_pick);
}

void browse_keys_stop() {
    UISetEventObserver(nullptr);
    UISetPickerListener(nullptr);
}

bool browse_key_step(const std::vector<std::string>& words) {
    if (words.size() != 1) return false;
    uint32_t code = 0;
    for (const auto& k : kKeys)
        if (words[0] == k.name) code = k.code;
    if (!code) {
        char* end = nullptr;
        long n = strtol(words[0].c_str(), &end, 10);
        if (!end || *end || n <= 0 || n > 0xFFFF) return false;
        code = uint32_t(n);
    }
    if (!g_known) print_moves(); // where the focus starts
    BrowserPostEvent(kEvKey, code);
    drain();
    print_moves();
    return true;
}
