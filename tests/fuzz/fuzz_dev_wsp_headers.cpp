// The session-header rewriting on arbitrary blocks: the first byte sets the two switches, the
// rest is the block, kept in a buffer of exactly its size. The block may only shrink; without
// the switches and the long Accept header it stays as it was; with the switches every byte that
// remains after the version texts is a byte the block held.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/devlayer.h"

uint32_t DevWspHeadersFirst;
uint32_t DevWspNoProfile;
extern "C" void DevPrintText(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    DevSetStripUserAgent(data[0] & 1);
    DevSetStripProfile((data[0] >> 1) & 1);
    std::vector<uint8_t> before(data + 1, data + size);
    auto* block = new uint8_t[before.size() + 1]; // +1: never zero bytes long
    if (!before.empty()) std::memcpy(block, before.data(), before.size());
    int32_t length = int32_t(before.size());
    DevCheckWSPSessionHeaders(block, &length);
    if (length < 0 || size_t(length) > before.size()) __builtin_trap();
    bool had_long =
        before.size() >= size_t(kWspLongAcceptLength) &&
        memmem(before.data(), before.size(), kDevWspLongAccept, kWspLongAcceptLength) != nullptr;
    if (!had_long && !(data[0] & 3) &&
        (size_t(length) != before.size() ||
         (!before.empty() && std::memcmp(block, before.data(), before.size()))))
        __builtin_trap();
    if (had_long && size_t(length) > before.size() - (kWspLongAcceptLength - kWspShortAcceptLength))
        __builtin_trap();
    delete[] block;
    return 0;
}
