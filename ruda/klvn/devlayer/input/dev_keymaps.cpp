// The five multi-tap key maps, built once from the device's key tables, and the choice of a map
// by input hint and input mode.
#include <cstring>

#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/dev_input.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {

// Maps 0, 3 and 4 carry letters; maps 1 and 2 digits only.
constexpr const char* kLetters[8] = {"ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};
constexpr const char kPunctuation[] = ".,-?!'@:/";

struct ModeRecord {
    uint32_t hint;
    uint8_t digitMap; // the map for input mode 2
    uint8_t otherMap;
};
constexpr ModeRecord gModeMap[5] = {{0, 1, 0}, {1, 2, 0}, {2, 1, 3}, {3, 1, 3}, {4, 4, 4}};

DevKeyMapEntry g_maps[kDevKeyMapCount][kDevKeyMapKeys + 1];
char g_press[kDevKeyMapCount][kDevKeyMapKeys][kDevKeyPressSize];
char g_long[kDevKeyMapCount][kDevKeyMapKeys][kDevKeyLongSize];
bool g_built;

// The punctuation of key '1' by map (the letter maps only); set up with the layer's statics.
const char* g_punctuation[kDevKeyMapCount] = {kPunctuation, "", "", kPunctuation, kPunctuation};

bool letter_map(int32_t m) {
    return m == 0 || m == 3 || m == 4;
}

uint16_t key_code(int32_t k) {
    if (k < 10) return uint16_t('0' + k);
    return k == 10 ? '*' : '#';
}

void append(char* buffer, int32_t size, const char* text) {
    size_t used = std::strlen(buffer);
    size_t room = size_t(size - 1) - used;
    size_t n = std::strlen(text);
    std::memcpy(buffer + used, text, n < room ? n : room);
    buffer[used + (n < room ? n : room)] = 0;
}

// The long press of a key in a map, or null when the map has none for it.
const char* long_text(int32_t m, int32_t k) {
    static const char* const kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    bool letters = letter_map(m);
    if (k < 10) {
        if (!letters && k == 0) return "+";
        if (!letters && k == 1) return "-";
        return kDigits[k];
    }
    if (k == 10) {
        if (m == 0) return "\n";
        if (m == 4) return " ";
        if (m == 3) return nullptr;
        return ",";
    }
    return nullptr;
}

void build_map(int32_t m) {
    bool letters = letter_map(m);
    const char* symbols = reinterpret_cast<const char*>(DevGetSymbolPickerText());
    for (int32_t k = 0; k < kDevKeyMapKeys; k++) {
        DevKeyMapEntry& e = g_maps[m][k];
        char* press = g_press[m][k];
        char* hold = g_long[m][k];
        press[0] = hold[0] = 0;
        e.keyCode = key_code(k);
        // The press entry by the key's class.
        e.pressType = kDevKeyChars;
        e.pressText = press;
        if (k == 0) {
            append(press, kDevKeyPressSize, letters ? " " : "");
        } else if (k == 1) {
            append(press, kDevKeyPressSize, g_punctuation[m]);
        } else if (k < 10) {
            append(press, kDevKeyPressSize, letters ? kLetters[k - 2] : "");
        } else if (k == 10) {
            e.pressType = kDevKeySymbolPicker;
            e.pressText = symbols;
        } else {
            e.pressType = kDevKeyNoChars;
            e.pressText = nullptr;
        }
        // The long-press entry: the letters first, replaced below where the map has a text.
        e.longPressType = kDevKeyChars;
        e.longPressText = hold;
        if (k == 11) {
            e.longPressType = kDevKeyNoLong;
            e.longPressText = nullptr;
        } else if (letters && k >= 2 && k < 10) {
            append(hold, kDevKeyLongSize, kLetters[k - 2]);
        }
        // Each digit key ends its cycle with its digit.
        if (e.pressType == kDevKeyChars && k < 10) {
            const char digit[2] = {char('0' + k), 0};
            append(press, kDevKeyPressSize, digit);
        }
        const char* replacement = e.longPressType == kDevKeyChars ? long_text(m, k) : nullptr;
        if (replacement) {
            hold[0] = 0;
            append(hold, kDevKeyLongSize, replacement);
        }
    }
    g_maps[m][kDevKeyMapKeys] = DevKeyMapEntry{0, 0, 0, nullptr, nullptr};
}

} // namespace

const DevKeyMapEntry* DevGetKeyMap(uint32_t hint, int32_t inputMode) {
    if (!g_built) {
        for (int32_t m = 0; m < kDevKeyMapCount; m++)
            build_map(m);
        g_built = true;
    }
    // Hints beyond the table are the field's fault: reported, and the last record's map given.
    uint32_t slot = hint < 5 ? hint : 4;
    const ModeRecord& r = gModeMap[slot];
    if (r.hint != hint) NqAssertFailed("gModeMap[(int)hint].fHint == hint", __FILE__, __LINE__);
    return g_maps[inputMode == 2 ? r.digitMap : r.otherMap];
}
