// The Chinese double-byte transcoders: GB2312 with the GBK extension, Big5 with the Hong Kong
// supplement, over the generated row and reverse tables.
#include "browser/framework/text/nq_transcoder_classes.h"

uint16_t NqCJKLookup(const NqCJKTable& table, int32_t row, int32_t column) {
    if (row < 1 || row > table.fRowCount || column < 1 || column > table.fColumnCount)
        return kNqCJKUnassigned;
    const uint16_t* cells = table.fRows[row - 1];
    return cells ? cells[column - 1] : uint16_t(kNqCJKUnassigned);
}

bool NqCJKReverseLookup(const NqCJKTable& table, int32_t cp, int32_t* row, int32_t* column) {
    int32_t lo = 0, hi = static_cast<int32_t>(table.fReverseCount) - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        const NqCJKReverse& e = table.fReverse[mid];
        if (e.fCode == cp) {
            *row = e.fRow;
            *column = e.fColumn;
            return true;
        }
        if (e.fCode < cp)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}

namespace {

bool is_gbk_pair(uint8_t lead, uint8_t trail) {
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

int32_t big5_column(uint8_t trail) {
    int32_t c = trail - 0x3F;
    return trail > 0xA0 ? c - 34 : c;
}

bool big5_trail(uint8_t trail) {
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
}

} // namespace

int32_t NqGBTranscoder::toUnichar(const uint8_t* p, int32_t n, NqUnichar* out) {
    if (n <= 0) return 0;
    uint8_t lead = p[0];
    if (lead < 0x80) {
        *out = lead;
        return 1;
    }
    if (fMib != kIANA_GB_2312_80) {
        if (lead >= 0x81 && lead <= 0xFE && n < 2) return 0;
        if (n >= 2 && is_gbk_pair(lead, p[1])) {
            int32_t trail = p[1];
            int32_t col = trail <= 0x7E ? trail - 0x3F : trail - 0x40;
            *out = NqCJKLookup(kNqGBKTable, lead - 0x80, col);
            return 2;
        }
        if (lead <= 0xA0) {
            *out = lead;
            return 1;
        }
    }
    if (lead <= 0xA0) { // GB2312 alone: no pair starts here
        *out = lead;
        return 1;
    }
    if (n < 2) return 0;
    uint8_t trail = p[1];
    if (trail >= 0xA0 && !(lead == 0xA0 && trail == 0xA0))
        *out = NqCJKLookup(kNqGB2312Table, lead - 0xA0, trail - 0xA0);
    else
        *out = kNqReplacementChar;
    return 2;
}

int32_t NqGBTranscoder::fromUnichar(NqUnichar cp, uint8_t* out) {
    if (cp >= 1 && cp <= 159) {
        if (out) *out = static_cast<uint8_t>(cp);
        return 1;
    }
    int32_t row, col;
    if (!NqCJKReverseLookup(kNqGB2312Table, cp, &row, &col)) return 0;
    if (out) {
        out[0] = static_cast<uint8_t>(row + 0xA0);
        out[1] = static_cast<uint8_t>(col + 0xA0);
    }
    return 2;
}

int32_t NqBig5Transcoder::toUnichar(const uint8_t* p, int32_t n, NqUnichar* out) {
    if (n <= 0) return 0;
    uint8_t lead = p[0];
    if (lead <= 0x87) {
        *out = lead;
        return 1;
    }
    if (n < 2) return 0;
    uint8_t trail = p[1];
    if (!big5_trail(trail)) {
        *out = kNqReplacementChar;
        return 2;
    }
    bool big5 = (lead >= 0xA1 && lead <= 0xC5) || (lead >= 0xC9 && lead <= 0xF8) ||
                (lead == 0xC6 && trail <= 0xA0) || (lead == 0xF9 && trail <= 0xD5);
    uint16_t cp = kNqCJKUnassigned;
    if (big5) cp = NqCJKLookup(kNqBig5Table, lead - 0xA0, big5_column(trail));
    if (cp == kNqCJKUnassigned)
        cp = NqCJKLookup(kNqBig5HKSCSTable, lead - 0x87, big5_column(trail));
    *out = cp;
    return 2;
}

int32_t NqBig5Transcoder::fromUnichar(NqUnichar cp, uint8_t* out) {
    if (cp >= 1 && cp <= 159) {
        if (out) *out = static_cast<uint8_t>(cp);
        return 1;
    }
    int32_t row, col, base;
    if (NqCJKReverseLookup(kNqBig5HKSCSTable, cp, &row, &col))
        base = 0x87;
    else if (NqCJKReverseLookup(kNqBig5Table, cp, &row, &col))
        base = 0xA0;
    else
        return 0;
    if (out) {
        out[0] = static_cast<uint8_t>(row + base);
        out[1] = static_cast<uint8_t>(col <= 63 ? col + 0x3F : col + 0x61);
    }
    return 2;
}
