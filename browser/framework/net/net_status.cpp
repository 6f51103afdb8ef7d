// The status map (sorted by code) and its lookup.
#include "browser/framework/net/nq_net_status.h"

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"

namespace {

struct StatusEntry {
    uint16_t code;
    uint16_t zero;
    int32_t id;
};

constexpr StatusEntry gStatusMap[] = {
    {1, 0, 30},   {2, 0, 29},   {3, 0, 78},   {5, 0, 34},   {6, 0, 43},   {7, 0, 37},
    {8, 0, 27},   {9, 0, 60},   {10, 0, 63},  {11, 0, 64},  {12, 0, 38},  {13, 0, 35},
    {14, 0, 32},  {18, 0, 36},  {19, 0, 61},  {20, 0, 42},  {21, 0, 77},  {22, 0, 40},
    {23, 0, 57},  {25, 0, 31},  {26, 0, 41},  {28, 0, 44},  {29, 0, 45},  {30, 0, 46},
    {31, 0, 47},  {32, 0, 48},  {33, 0, 49},  {34, 0, 50},  {35, 0, 51},  {36, 0, 52},
    {37, 0, 53},  {38, 0, 54},  {39, 0, 58},  {40, 0, 59},  {41, 0, 62},  {42, 0, 62},
    {43, 0, 62},  {304, 0, 1},  {305, 0, 2},  {400, 0, 3},  {401, 0, 4},  {402, 0, 5},
    {403, 0, 6},  {404, 0, 7},  {405, 0, 8},  {406, 0, 9},  {407, 0, 10}, {408, 0, 11},
    {409, 0, 12}, {410, 0, 13}, {411, 0, 14}, {412, 0, 15}, {413, 0, 16}, {414, 0, 17},
    {415, 0, 18}, {416, 0, 19}, {417, 0, 20}, {500, 0, 21}, {501, 0, 22}, {502, 0, 23},
    {503, 0, 24}, {504, 0, 25}, {505, 0, 26}, {1000, 0, 0},
};
constexpr int32_t kStatusMapCount = int32_t(sizeof gStatusMap / sizeof gStatusMap[0]);
static_assert(kStatusMapCount == 64);

} // namespace

bool NqNetStatusInMap(int32_t status) {
    return NqNetStatusHTTPStatus(status) <= gStatusMap[kStatusMapCount - 1].code;
}

int32_t NqNetStatusResID(int32_t status) {
    if (NqNetStatusHTTPStatus(status) > gStatusMap[kStatusMapCount - 1].code)
        NqAssertFailed("NqNetStatusHTTPStatus(status) <= gStatusMap[kStatusMapCount - 1].code",
                       __FILE__, __LINE__);
    if (status & kNqNetStatusDeviceBit) {
        int32_t code = int32_t(uint32_t(status) >> 16);
        int32_t id = rNqNet_RangeDeviceStart + code;
        // A code past the device range names no message: the generic one stands for it.
        if (!NQ_CHECK(id >= rNqNet_RangeDeviceStart && id <= rNqNet_RangeDeviceEnd))
            return kNqNetGenericErrorID;
        return id;
    }
    int32_t low = 0, high = kStatusMapCount - 1;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        int32_t code = gStatusMap[middle].code;
        if (code == status) return gStatusMap[middle].id;
        if (code < status)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return kNqNetGenericErrorID;
}

NqMID* NqNetStatusMessage(int32_t status) {
    const char* text = NqNetStatusText(NqNetStatusResID(status));
    return text ? NqMidFromCString(text, 3) : nullptr;
}
