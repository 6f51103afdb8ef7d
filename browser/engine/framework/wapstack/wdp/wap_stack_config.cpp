// The per-bearer configuration rows from which WTP, WTLS and WSP take their timers and sizes.
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"

namespace {

constexpr uint32_t kSdu = 327680;

// WSP block: client SDU, server SDU (little-endian words as the layers read them), options
// 0xF0, method MOR 3, push MOR 1.
#define WSP_BLOCK                                                                                  \
    {                                                                                              \
        uint8_t(kSdu), uint8_t(kSdu >> 8), uint8_t(kSdu >> 16), 0, uint8_t(kSdu),                  \
            uint8_t(kSdu >> 8), uint8_t(kSdu >> 16), 0, 0xF0, 0, 3, 0, 1, 0, 0, 0                  \
    }

const WapStackConfig kRows[5] = {
    {0,
     {4, 12, 14, 18, 30, 40, 0, 0, 0, 0, 0, 8, 16, 0},
     {4, 4, 5, 7, 8, 10, 15, 0, 0, 0, 0, 0, 5, 6, 40, 4096, 0, 0},
     WSP_BLOCK},
    {255,
     {4, 12, 14, 18, 30, 40, 0, 0, 0, 0, 0, 8, 8, 0},
     {4, 4, 5, 7, 8, 10, 15, 0, 0, 0, 0, 0, 5, 6, 40, 4096, 0, 0},
     WSP_BLOCK},
    {3,
     {4, 60, 60, 60, 60, 60, 0, 0, 0, 0, 0, 8, 8, 0},
     {10, 4, 60, 60, 60, 60, 60, 0, 0, 0, 0, 0, 4, 4, 300, 4096, 0, 0},
     WSP_BLOCK},
    {4,
     {4, 60, 60, 60, 60, 60, 0, 0, 0, 0, 0, 8, 8, 0},
     {10, 4, 60, 60, 60, 60, 60, 0, 0, 0, 0, 0, 4, 4, 30, 4096, 0, 0},
     WSP_BLOCK},
    {5,
     {4, 60, 60, 60, 60, 60, 0, 0, 0, 0, 0, 8, 8, 0},
     {10, 4, 60, 60, 60, 60, 60, 0, 0, 0, 0, 0, 4, 4, 300, 4096, 0, 0},
     WSP_BLOCK},
};

} // namespace

const WapStackConfig* WapStackConfigFind(uint8_t bearerType) {
    uint32_t key = WdpBearerIsIPv4(bearerType) ? 0 : bearerType;
    for (const WapStackConfig& row : kRows)
        if (row.key == key) return &row;
    return nullptr;
}
