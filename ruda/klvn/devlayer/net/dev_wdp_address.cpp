// The device's own addresses in the WAP stack's address form: {address length, bearer type, port
// (big-endian), address bytes}.
#include "ruda/klvn/devlayer/dev_net.h"

#include <cstring>

bool DevWdpAddressFromIPv4(uint32_t address, uint8_t out[kDevWdpAddressMax]) {
    if (!out) return false;
    std::memset(out, 0, kDevWdpAddressMax);
    out[0] = 4;
    out[1] = kDevWdpBearerIPv4;
    for (int i = 0; i < 4; i++)
        out[4 + i] = uint8_t(address >> (24 - 8 * i));
    return true;
}

// A number as GSM semi-octets: a count of digits, the type byte (international after a "+",
// else unknown; ISDN numbering), the digits low nibble first and an odd count padded with 0xF.
bool DevWdpAddressFromNumber(uint8_t bearerType, const char* number,
                             uint8_t out[kDevWdpAddressMax]) {
    if (!out || !number) return false;
    uint8_t address[kDevWdpAddressMax] = {};
    const char* digits = number[0] == '+' ? number + 1 : number;
    size_t n = std::strlen(digits);
    // The count byte, the type byte and the digit bytes must fit the address's 25 bytes.
    if (n > 2 * (kDevWdpAddressMax - 4 - 2)) return false;
    address[1] = bearerType;
    address[4] = uint8_t(n);
    address[5] = number[0] == '+' ? 0x91 : 0x81;
    for (size_t i = 0; i < n; i++) {
        if (digits[i] < '0' || digits[i] > '9') return false;
        uint8_t d = uint8_t(digits[i] - '0');
        if (i % 2 == 0)
            address[6 + i / 2] = uint8_t(0xF0 | d);
        else
            address[6 + i / 2] = uint8_t((address[6 + i / 2] & 0x0F) | d << 4);
    }
    address[0] = uint8_t((n + 1) / 2 + 2);
    std::memcpy(out, address, kDevWdpAddressMax);
    return true;
}
