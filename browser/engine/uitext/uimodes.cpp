// The text-entry field's input modes: the four mode descriptors (alpha with its text cycle,
// symbols, numeric and the fourth, the URL mode), mode selection by classes, and the listing and
// selection of modes by name.
#include <cstring>
#include <initializer_list>

#include "browser/engine/uitext/uitext_internal.h"
#include "ruda/arm/cpu.h"

namespace {

int32_t g_last_letter_mode = -1;

constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
           uint32_t(uint8_t(d));
}

bool composing_key(int32_t key) {
    return key == '#' || key == '*' || (key >= '0' && key <= '9');
}

// Default operations.
bool no_character(TextData*, uint32_t) {
    return false;
}
void nothing(TextData*) {}
bool succeed(TextData*) {
    return true;
}
void no_end(TextData*, bool) {}
int16_t describe_state(TextData* td, const char** names, int32_t wanted);

// Symbols, numeric and the fourth mode: the characters of a key are not part of this system.
int32_t lookup_key(TextData* td, int32_t key) {
    if (!composing_key(key)) return 0;
    char out[8];
    ui_key_chars(td, key, out);
    return 0;
}

// --- alpha: the text cycle ---------------------------------------------------------------------

void alpha_end(TextData* td, bool post) {
    if (!td->cyclePending) return;
    td->cyclePending = 0;
    td->cycle = 0;
    GlueTimerCancel(td->modeData.timer);
    td->modeData.timer = 0;
    td->modeData.lastKey = -1;
    if (post) GluePostEvent(kUITextPostKey, kUITextKeyEndCycle, 0);
}

int32_t alpha_key(TextData* td, int32_t key) {
    if (composing_key(key)) {
        if (key != td->modeData.lastKey && td->cyclePending) {
            alpha_end(td, false);
            ui_cursor_forward(td);
        }
        if (!(td->pFieldTypeDesc->allowedModes(td, kUITextModes[kModeAlpha].flags, kModeAlpha) &
              kModeLetter)) {
            GluePostEvent(kUITextPostKey, key, 0);
            return 1;
        }
        char c[8];
        if (!ui_key_chars(td, key, c)) return 2; // no characters for the key
        td->modeData.lastKey = key;
        return 1;
    }
    if (!td->cyclePending) return 0;
    switch (key) {
    case kUITextKeySelect:
        alpha_end(td, true);
        return 1;
    case kUITextKeyLeft:
        alpha_end(td, false);
        ui_cursor_back(td);
        return 1;
    case kUITextKeyRight:
        alpha_end(td, false);
        return 1;
    default:
        alpha_end(td, false);
        return 0;
    }
}

bool alpha_character(TextData* td, uint32_t) {
    alpha_end(td, false);
    return false; // inserted as it is
}

bool alpha_activate(TextData* td) {
    td->cyclePending = 0;
    td->cycle = 0;
    td->modeData.timer = 0;
    td->modeData.lastKey = -1;
    return true;
}

void alpha_deactivate(TextData* td) {
    if (td->cyclePending) alpha_end(td, true);
}

void alpha_end_composition(TextData* td, bool) {
    td->cyclePending = 0;
    td->cycle = 0;
}

int16_t symbols_describe(TextData*, const char** names, int32_t wanted) {
    if (names && wanted > 0) names[0] = TVGetResource(6659);
    if (names && wanted > 1) names[1] = TVGetResource(6675);
    return 505;
}

bool fourth_activate(TextData* td) {
    return (td->flags & kUITextURL) != 0;
}

int16_t describe_state(TextData* td, const char** names, int32_t wanted) {
    const InputModeDesc& m = kUITextModes[td->mode >= 0 ? td->mode : 0];
    int32_t s = td->shift < 3 ? td->shift : 0;
    if (names && wanted > 0) names[0] = TVGetResource(m.names[s]);
    return m.icons[s];
}

} // namespace

void UITextEntryTimer(uint32_t argument) {
    GlueMID field = word_ptr<NqMID>(argument);
    TextData* td = field ? static_cast<TextData*>(GlueMemLock(field)) : nullptr;
    if (!td) return;
    if (td->mode == kModeAlpha && td->cyclePending) {
        td->modeData.timer = 0; // it fired: nothing left to cancel
        alpha_end(td, true);
    }
    GlueMemUnlock(field);
}

const InputModeDesc kUITextModes[kModeCount] = {
    {fourcc('V', 'D', 'a', 'l'),
     0x179E,
     {6671, 6670, 6662},
     {503, 502, 502},
     alpha_key,
     alpha_character,
     nothing,
     alpha_activate,
     alpha_deactivate,
     alpha_end_composition,
     describe_state,
     nothing,
     nothing},
    {fourcc('V', 'D', 's', 'y'),
     0x0121,
     {6658, 6658, 6658},
     {505, 505, 505},
     lookup_key,
     no_character,
     nothing,
     succeed,
     nothing,
     no_end,
     symbols_describe,
     nothing,
     nothing},
    {fourcc('V', 'D', 'n', 'u'),
     0x0990,
     {6674, 6674, 6674},
     {504, 504, 504},
     lookup_key,
     no_character,
     nothing,
     succeed,
     nothing,
     no_end,
     describe_state,
     nothing,
     nothing},
    {fourcc('V', 'D', 'w', 'w'),
     0x8001,
     {6682, 6682, 6682},
     {572, 572, 572},
     lookup_key,
     no_character,
     nothing,
     fourth_activate,
     nothing,
     no_end,
     describe_state,
     nothing,
     nothing},
};

bool ui_key_chars(TextData*, int32_t, char*) {
    UITextAssertPrint("should not be here - ITS 1088116", __LINE__);
    return false;
}

// --- selection ---------------------------------------------------------------------------------

bool ui_mode_allowed(TextData* td, int32_t mode) {
    if (mode < 0 || mode >= kModeCount) return false;
    uint16_t flags = kUITextModes[mode].flags;
    if (td->password && !(flags & kModePassword)) return false;
    return (td->pFieldTypeDesc->allowedModes(td, flags, mode) & flags) != 0;
}

namespace {

struct ModeClass {
    uint16_t mask, value;
    int32_t mode; // a given mode (the field's or the global last), -1 a class
};

bool switch_to(TextData* td, int32_t mode) {
    if (td->mode >= 0) kUITextModes[td->mode].deactivate(td);
    td->mode = -1;
    if (!kUITextModes[mode].activate(td)) return false;
    td->mode = int16_t(mode);
    return true;
}

} // namespace

void ui_choose_mode(TextData* td, bool cycle, bool value, bool letter, bool symbol, uint32_t f) {
    ModeClass classes[20];
    int32_t n = 0;
    auto add = [&](uint16_t mask, uint16_t v, int32_t mode) {
        classes[n++] = ModeClass{mask, v, mode};
    };
    if (f & (1u << 2)) add(0x40, 0x40, -1);
    if (f & (1u << 3)) add(0x200, 0x200, -1);
    if (f & (1u << 4)) add(0x400, 0x400, -1);
    if (f & (1u << 9)) add(0x4000, 0x4000, -1);
    if (f & (1u << 5)) add(0x800, 0x800, -1);
    for (uint32_t bit : {6u, 11u, 10u, 12u})
        if (f & (1u << bit)) add(0x1000, 0x1000, -1);
    if ((cycle || value) && td->lastMode >= 0) add(0, 0, td->lastMode);
    if (g_last_letter_mode >= 0) add(0, 0, g_last_letter_mode);
    if (letter) add(kModeLetter, kModeLetter, -1);
    if (symbol) add(0x38, kModeSymbol, -1);
    add(kModeNumericMask, kModeNumeric, -1);
    add(kModeLetter, 0, -1);
    add(0x8000, 0x8000, -1);
    add(kModeLetter, kModeLetter, -1);
    int32_t current = td->mode;
    for (int32_t round = 0; round < 2; round++) {
        bool tried[kModeCount] = {};
        for (int32_t c = 0; c < n; c++) {
            for (int32_t k = 0; k < kModeCount; k++) {
                // In cycle mode the search begins after the current mode and wraps once.
                int32_t mode = cycle && current >= 0 ? (current + 1 + k) % kModeCount : k;
                if (classes[c].mode >= 0
                        ? mode != classes[c].mode
                        : (kUITextModes[mode].flags & classes[c].mask) != classes[c].value)
                    continue;
                if (tried[mode] || !ui_mode_allowed(td, mode)) continue;
                tried[mode] = true;
                if (switch_to(td, mode)) return;
            }
        }
    }
    if (td->mode < 0) switch_to(td, 0);
}

void ui_recheck_mode(TextData* td) {
    if (td->mode >= 0 && ui_mode_allowed(td, td->mode)) return;
    ui_choose_mode(td, false, true, false, false, 0);
}

void ui_after_insert_mode(TextData* td) {
    if (td->mode < 0) return;
    if (kUITextModes[td->mode].flags & kModeReselect) {
        ui_choose_mode(td, false, true, false, false, 0);
        return;
    }
    td->lastMode = td->mode;
    if (kUITextModes[td->mode].flags & kModeLetter) g_last_letter_mode = td->mode;
}

void ui_set_global_last_mode(int32_t mode) {
    g_last_letter_mode = mode;
}
int32_t ui_global_last_mode() {
    return g_last_letter_mode;
}
int32_t UITextGetGlobalLastMode() {
    return g_last_letter_mode;
}
void UITextResetGlobals() {
    g_last_letter_mode = -1;
}

// --- listing and selection by name -------------------------------------------------------------

void UITextListModes(GlueMID field, int32_t* count, int32_t max, uint16_t* flags, int16_t* icons,
                     const char** names) {
    if (count) *count = 0;
    if (!field) return;
    auto* td = static_cast<TextData*>(GlueMemLock(field));
    int32_t n = 0;
    for (int32_t mode = 0; mode < kModeCount; mode++) {
        if (!ui_mode_allowed(td, mode) || (mode == kModeFourth && !(td->flags & kUITextURL)))
            continue;
        if (n < max) {
            const InputModeDesc& m = kUITextModes[mode];
            if (flags) flags[n] = m.flags;
            if (icons) icons[n] = m.icons[0];
            if (names) names[n] = TVGetResource(m.names[0]);
        }
        n++;
    }
    if (count) *count = n;
    GlueMemUnlock(field);
}

bool UITextSelectMode(GlueMID field, const char* name) {
    if (!field || !name) return false;
    auto* td = static_cast<TextData*>(GlueMemLock(field));
    bool done = false;
    if (!strcmp(name, "overwrite") || !strcmp(name, "insert")) {
        bool overwrite = name[0] == 'o';
        td->overwriteChosen = overwrite ? 1 : 0;
        td->insert = overwrite ? 0 : 1;
        td->redraw = 1;
        done = true;
    } else {
        for (int32_t mode = 0; mode < kModeCount && !done; mode++) {
            if (strcmp(TVGetResource(kUITextModes[mode].names[0]), name) ||
                !ui_mode_allowed(td, mode))
                continue;
            const int32_t before = td->mode;
            done = switch_to(td, mode);
            if (done)
                td->lastMode = int16_t(mode);
            else if (before >= 0)
                switch_to(td, before); // a mode the field refuses leaves it in the one it had
        }
    }
    GlueMemUnlock(field);
    return done;
}

void UITextSelectDefaultMode(GlueMID field) {
    if (!field) return;
    auto* td = static_cast<TextData*>(GlueMemLock(field));
    ui_choose_mode(td, false, true, false, false, 0);
    GlueMemUnlock(field);
}
