// The built-in decks of popups, written token by token in two passes (the first counts, the
// second writes into a handle of that size, counted in the engine budget once a popup window
// takes it): one card whose paragraph holds a select of options.
#include "browser/engine/wm/uipopup.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// The symbol grid and the web address shortcuts; "CR" and "Dismiss" close both lists.
const char* const kSymbols[] = {".", ",", "?", "!", "@", "'", "\"", "-",      "(",
                                ")", "/", ":", ";", "+", "&", "%",  "*",      "=",
                                "<", ">", "#", "$", "_", "~", "CR", "Dismiss"};
const char* const kAddress[] = {"www.", ".com", ".org", ".net", ".edu", "http://", "Dismiss"};

const char* entry_label(const UISoftKeyEntry* e, char* buffer, int32_t room) {
    buffer[0] = 0;
    NqMID* m = e->label ? word_ptr<NqMID>(e->label) : nullptr;
    int32_t n = m ? GlueGetMIDSize(m) : 0;
    const char* p = n > 0 ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
    int32_t k = 0;
    while (p && k < n && k < room - 1 && p[k]) {
        buffer[k] = p[k];
        k++;
    }
    buffer[k] = 0;
    return buffer;
}

// The deck of one card: a paragraph with a select of `count` options (labels, onpick values
// or null) into out when given; the byte count.
template <typename Item> int32_t write_deck(uint8_t* out, int32_t count, Item item) {
    int32_t n = WmlWriteDeckStart(out, nullptr);
    n += WmlWriteParagraphStart(out ? out + n : nullptr);
    n += WmlWriteSelectStart(out ? out + n : nullptr);
    for (int32_t i = 0; i < count; i++) {
        char label[64], onpick[12];
        const char* pick = nullptr;
        item(i, label, int32_t(sizeof label), onpick, &pick);
        n += WmlWriteOption(out ? out + n : nullptr, label, pick, nullptr, nullptr, nullptr);
    }
    n += WmlWriteEnd(out ? out + n : nullptr); // select
    n += WmlWriteEnd(out ? out + n : nullptr); // p
    n += WmlWriteDeckEnd(out ? out + n : nullptr);
    return n;
}

template <typename Item> NqMID* build(int32_t count, Item item) {
    int32_t size = write_deck(nullptr, count, item);
    NqMID* m = GlueMemAlloc(size, 0);
    if (!m) return nullptr;
    write_deck(static_cast<uint8_t*>(GlueMemLock(m)), count, item);
    GlueMemUnlock(m);
    return m;
}

} // namespace

NqMID* UIPopupBuildSoftKeyDeck(const uint32_t* softKeys, int32_t count) {
    const UISoftKeyEntry* shown[kSoftKeyEntries];
    int32_t n = 0;
    for (int32_t s = 2; softKeys && s < count && s < kSoftKeyEntries; s++) {
        const auto* e =
            softKeys[s]
                ? static_cast<const UISoftKeyEntry*>(NqMidGetPtr(word_ptr<NqMID>(softKeys[s])))
                : nullptr;
        if (e && (e->flags & kSoftKeyVisible) && !(e->flags & kSoftKeyFree) && e->label)
            shown[n++] = e;
    }
    return build(n, [&](int32_t i, char* label, int32_t room, char* onpick, const char** pick) {
        entry_label(shown[i], label, room);
        // The running number, read back by the menu's key handling.
        int32_t v = i + 1, k = 0;
        char digits[12];
        do {
            digits[k++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        for (int32_t j = 0; j < k; j++)
            onpick[j] = digits[k - 1 - j];
        onpick[k] = 0;
        *pick = onpick;
    });
}

NqMID* UIPopupBuildSymbolDeck(int16_t mode) {
    const char* const* items = mode == kUISymbolGrid      ? kSymbols
                               : mode == kUISymbolAddress ? kAddress
                                                          : nullptr;
    int32_t count = mode == kUISymbolGrid ? int32_t(sizeof kSymbols / sizeof *kSymbols)
                                          : int32_t(sizeof kAddress / sizeof *kAddress);
    if (!items) return nullptr;
    return build(count, [&](int32_t i, char* label, int32_t room, char*, const char** pick) {
        int32_t k = 0;
        while (items[i][k] && k < room - 1) {
            label[k] = items[i][k];
            k++;
        }
        label[k] = 0;
        *pick = nullptr;
    });
}

NqMID* UIPopupBuildTextDeck(const char* text) {
    if (!text) return nullptr;
    auto write = [text](uint8_t* out) {
        int32_t n = WmlWriteDeckStart(out, nullptr);
        n += WmlWriteParagraphStart(out ? out + n : nullptr);
        n += WmlWriteText(out ? out + n : nullptr, text);
        n += WmlWriteEnd(out ? out + n : nullptr); // p
        return n + WmlWriteDeckEnd(out ? out + n : nullptr);
    };
    int32_t size = write(nullptr);
    NqMID* m = GlueMemAlloc(size, 0);
    if (!m) return nullptr;
    write(static_cast<uint8_t*>(GlueMemLock(m)));
    GlueMemUnlock(m);
    return m;
}
