// The T9 adaptation layer's Chinese side: the data request callback that picks the database of
// the current language's range, and the pass-throughs to the core's Chinese module.
#include "browser/framework/event/t9/nq_t9.h"
#include "browser/framework/event/t9/nq_t9_state.h"
#include "kits/t9/t9_chinese.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"

uint32_t nq_t9_chinese_request(T9Record* r, void* header) {
    NqT9State& s = nq_t9_state();
    uint16_t id = s.language;
    const NqT9Database* db = id >= 0x100 && id <= 0x1FF   ? &s.databases[0]
                             : id >= 0x200 && id <= 0x2FF ? &s.databases[1]
                                                          : nullptr;
    if (db && db->data) {
        s.selected = db->data;
        return T9CdbFillHeader(db->data, db->size, header);
    }
    // Without a database of its own the handset's loader answers.
    s.selected = nullptr;
    return DevT9Hooks.chineseLoader ? DevT9Hooks.chineseLoader(r, header) : kT9StatNoLanguage;
}

uint16_t nq_t9_ChineseCandidateCount() {
    return uint16_t(T9ChineseCandidateCount());
}

void nq_t9_ChineseCandidates(uint16_t out[9]) {
    T9ChineseCandidates(out);
}

uint16_t nq_t9_ChineseSelectCandidate(int32_t index) {
    uint16_t page[kT9ChineseSlots];
    T9ChineseCandidates(page);
    if (index < 0 || index >= int32_t(kT9ChineseSlots) || page[index] == kT9ChineseEmptySlot)
        return uint16_t(kT9StatError);
    return uint16_t(T9ChineseSetContext(page[index]));
}

int32_t nq_t9_ChineseSpellings(uint16_t* out, int32_t max) {
    return max > 0 ? int32_t(T9ChineseSpellings(out, uint32_t(max))) : 0;
}

int32_t nq_t9_ChineseSpellingIndex() {
    return int32_t(T9ChineseSpellingIndex());
}

void nq_t9_ChineseSetSpelling(int32_t index) {
    if (index >= 1) T9ChineseSetSpelling(uint32_t(index));
}

bool nq_t9_ChineseHasNextPage() {
    return T9ChineseHasNextPage();
}

bool nq_t9_ChineseHasPrevPage() {
    return T9ChineseHasPrevPage();
}

bool nq_t9_ChineseInRange(uint16_t code) {
    return T9ChineseInRange(code);
}

void nq_t9_ChineseSetMode(bool pinyin) {
    T9SetChineseMode(pinyin ? 1 : 0);
}

bool nq_t9_ChineseModeAllowsPrevious() {
    return T9ChineseHasPrevPage();
}
