// The engine's text codecs on arbitrary bytes, each into a heap block of exactly the size it
// may use: Base64 (with and without the partial count; what it kept for the next call must
// decode to nothing more; a clean text encodes back to itself), uintvars (a value read encodes
// back to the same octets), septets (the values taken out of the octets are 7-bit and pack back
// to them, up to the padding bits of the last octet), hex text (decoded pairs encode back) and
// the common name of a certificate subject (inside the subject, after its "/CN=").
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/util/strutil.h"
#include "ruda/klvn/devlayer/devlayer.h"

// What the suite's C library asks of the device layer.
void NqAssertFailed(const char*, const char*, int32_t) {}
uint32_t DevGetMilliseconds() {
    return 0;
}

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void base64(const char* text, int32_t n) {
    std::vector<uint8_t> out(size_t(Base64DecodedSize(n)));
    int32_t partial = -1, valid = -1;
    int32_t got = Base64DecodeEx(text, n, out.data(), int32_t(out.size()), &partial, &valid);
    check(got >= 0 && int64_t(got) <= int64_t(n) * 3 / 4 && out[size_t(got)] == 0);
    check(partial >= 0 && partial <= n && (valid == 0 || valid == 1));
    std::string bytes(out.begin(), out.begin() + got);
    // Without what it kept, the same bytes and nothing kept.
    std::vector<uint8_t> again(size_t(Base64DecodedSize(n - partial)));
    int32_t partial2 = -1;
    int32_t got2 =
        Base64DecodeEx(text, n - partial, again.data(), int32_t(again.size()), &partial2, nullptr);
    check(partial2 == 0 && std::string(again.begin(), again.begin() + got2) == bytes);
    int32_t plain = Base64DecodeEx(text, n, out.data(), int32_t(out.size()), nullptr, nullptr);
    check(plain == (partial ? 0 : got));
    if (n > 0 && valid && !partial && !memchr(text, '=', size_t(n))) {
        std::vector<char> enc(size_t(Base64EncodedSize(got)));
        int32_t m = Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), got, enc.data(),
                                 int32_t(enc.size()));
        check(m == n && memcmp(enc.data(), text, size_t(n)) == 0);
    }
    // A buffer one byte short of the rule is refused untouched.
    if (n > 0) {
        std::vector<uint8_t> small(size_t(Base64DecodedSize(n) - 1), 0xEE);
        check(Base64DecodeEx(text, n, small.data(), int32_t(small.size()), &partial, &valid) == 0);
        check(valid == 1);
        for (uint8_t b : small)
            check(b == 0xEE);
    }
}

void uintvar(const uint8_t* data, int32_t n) {
    uint32_t value = 0;
    int32_t got = UintvarDecode(&value, data, n);
    check(got >= 0 && got <= 5 && got <= n);
    check(UintvarDecode(nullptr, data, n) == got);
    if (!got) return;
    uint8_t enc[5];
    check(UintvarEncode(value, enc, 5) == got && memcmp(enc, data, size_t(got)) == 0);
}

void septets(const uint8_t* data, int32_t n) {
    int32_t count = int32_t(int64_t(n) * 8 / 7); // as many values as the octets hold whole
    int32_t used = Septet8PackedSize(count);
    check(used >= 0 && used <= n);
    std::vector<uint8_t> values(static_cast<size_t>(count));
    check(Septet8Unpack(values.data(), count, data) == used);
    for (uint8_t v : values)
        check(v <= 0x7F);
    std::vector<uint8_t> packed(static_cast<size_t>(used));
    check(Septet8Pack(values.data(), count, packed.data()) == used);
    int32_t pad = int32_t(int64_t(used) * 8 - int64_t(count) * 7); // 0-7 zero bits at the end
    for (int32_t i = 0; i < used; i++) {
        uint8_t mask = i + 1 == used ? uint8_t(0xFF << pad) : 0xFF;
        check(packed[size_t(i)] == (data[i] & mask));
    }
}

void hex(const char* text, int32_t n) {
    std::vector<uint8_t> out(size_t(n / 2 + n % 2));
    int32_t got = StrHexDecode(text, n, out.data(), int32_t(out.size()));
    check(got == -1 || got == int32_t(out.size()));
    if (got > 0 && n % 2 == 0) {
        std::vector<char> back(size_t(2 * got));
        StrHexEncode(out.data(), got, back.data());
        for (int32_t i = 0; i < n; i++)
            check(back[size_t(i)] ==
                  char(text[i] >= 'A' && text[i] <= 'F' ? text[i] + 32 : text[i]));
    }
    // Longer than twice the buffer: refused.
    if (n > 0) {
        std::vector<uint8_t> few(size_t((n - 1) / 2));
        check(StrHexDecode(text, n, few.data(), int32_t(few.size())) == -1);
    }
}

void common_name(const char* subject, int32_t n) {
    int32_t length = -1;
    const char* value = CertSubjectCommonName(subject, n, &length);
    if (!value) {
        check(length == 0);
        return;
    }
    check(value >= subject + 4 && length >= 0 && value + length <= subject + n);
    check(memcmp(value - 4, "/CN=", 4) == 0);
    check(length == 0 || !memchr(value, 0, size_t(length)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size); // exactly the input
    int32_t n = int32_t(size);
    base64(text.data(), n);
    uintvar(reinterpret_cast<const uint8_t*>(text.data()), n);
    septets(reinterpret_cast<const uint8_t*>(text.data()), n);
    hex(text.data(), n);
    common_name(text.data(), n);
    return 0;
}
