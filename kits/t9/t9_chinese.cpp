// The Chinese calls, forwarded to the installed module (or answered empty without one).
#include "kits/t9/t9_chinese.h"

#include "kits/t9/t9.h"

namespace {

const T9ChineseModule* g_module = nullptr;

} // namespace

void T9ChineseInstall(const T9ChineseModule* module) {
    g_module = module;
}

u32 T9ChineseSendSymbol(u32 symbol) {
    return g_module ? g_module->sendSymbol(symbol) : kT9StatNoLanguage;
}
void T9SetChineseMode(u32 pinyin) {
    if (g_module) g_module->setMode(pinyin);
}
void T9StrokeSetup() {
    if (g_module) g_module->strokeSetup();
}
u32 T9ChineseKeyCount() {
    return g_module ? g_module->keyCount() : 0;
}
u32 T9ChineseStrokes(u8* out, u32 max) {
    return g_module ? g_module->strokes(out, max) : 0;
}
bool T9ChinesePartial(u16* character, u32* position) {
    return g_module && g_module->partial(character, position);
}
bool T9ChineseInRange(u16 character) {
    return g_module && g_module->inRange(character);
}
void T9ChineseCandidates(u16 out[kT9ChineseSlots]) {
    for (u32 i = 0; i < kT9ChineseSlots; i++)
        out[i] = kT9ChineseEmptySlot;
    if (g_module) g_module->candidates(out);
}
u32 T9ChineseCandidateCount() {
    return g_module ? g_module->candidateCount() : 0;
}
bool T9ChineseHasPrevPage() {
    return g_module && g_module->hasPrevPage();
}
bool T9ChineseHasNextPage() {
    return g_module && g_module->hasNextPage();
}
u32 T9ChineseSpellings(u16* out, u32 max) {
    return g_module ? g_module->spellings(out, max) : 0;
}
u32 T9ChineseSpellingIndex() {
    return g_module ? g_module->spellingIndex() : 0;
}
u32 T9ChineseSpellingCount() {
    return g_module ? g_module->spellingCount() : 0;
}
void T9ChineseSetSpelling(u32 index) {
    if (g_module) g_module->setSpelling(index);
}
u32 T9ChineseSetContext(u16 character) {
    return g_module ? g_module->setContext(character) : kT9StatNoLanguage;
}
void T9ChineseResetPage() {
    if (g_module) g_module->resetPage();
}
void T9ChineseClearKeys() {
    if (g_module) g_module->clearKeys();
}
