// The T9 languages of the suite's languages.
#include "ruda/klvn/devlayer/dev_input.h"

namespace {

// T9 language by suite language 0..59.
constexpr uint16_t kT9Of[60] = {
    7,  7, 6,  9,  9,  8,  10, 10,  12, 12, 12, 14, 16, 16, 17, 19,  22, 22, 31, 18,
    29, 1, 1,  1,  1,  1,  1,  1,   1,  1,  1,  1,  1,  1,  1,  1,   1,  41, 32, 13,
    3,  5, 10, 11, 33, 39, 38, 106, 20, 21, 24, 25, 27, 36, 30, 137, 34, 4,  4,  4,
};

constexpr DevT9Language make_entry(int32_t i) {
    return i < 60 ? DevT9Language{i, kT9Of[i]} : DevT9Language{0, 0};
}

} // namespace

const DevT9Language DevT9LanguageTable[kDevT9Languages] = {
#define E(i) make_entry(i)
    E(0),  E(1),  E(2),  E(3),  E(4),  E(5),  E(6),  E(7),  E(8),  E(9),  E(10), E(11), E(12),
    E(13), E(14), E(15), E(16), E(17), E(18), E(19), E(20), E(21), E(22), E(23), E(24), E(25),
    E(26), E(27), E(28), E(29), E(30), E(31), E(32), E(33), E(34), E(35), E(36), E(37), E(38),
    E(39), E(40), E(41), E(42), E(43), E(44), E(45), E(46), E(47), E(48), E(49), E(50), E(51),
    E(52), E(53), E(54), E(55), E(56), E(57), E(58), E(59), E(60), E(61),
#undef E
};

uint16_t DevT9LanguageOf(int32_t suiteLanguage) {
    // Every slot is looked at and the last match wins, so language 0 ends on an empty slot.
    int32_t found = -1;
    for (int32_t i = 0; i < kDevT9Languages; i++)
        if (DevT9LanguageTable[i].suiteLanguage == suiteLanguage) found = i;
    return found < 0 ? kDevT9DefaultLanguage : DevT9LanguageTable[found].t9Language;
}
