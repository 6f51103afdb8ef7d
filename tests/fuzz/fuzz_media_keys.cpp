// Capability keys as they come from the media engines' nodes: KvpClass on a key of exactly the
// input's bytes (no terminating zero, so any read past it is caught), agreeing with the same key
// terminated; the media-string comparison symmetric, 0 only for keys equal without case, 1 only
// for a case-insensitive prefix.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kits/mediakit/kit_string.h"
#include "ruda/pvmedia/mio/mio_kvp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* exact = static_cast<char*>(malloc(size ? size : 1));
    memcpy(exact, data, size);
    s32 c = KvpClass(exact, u32(size));
    if (c < 1 || c > 24 || c == 23) abort();
    std::string key(reinterpret_cast<const char*>(data), size);
    if (KvpClass(key.c_str()) != c) abort();
    free(exact);
    // Split the input into two keys at its first 0x01 byte.
    size_t cut = key.find('\x01');
    std::string a = key.substr(0, cut), b = cut == std::string::npos ? "" : key.substr(cut + 1);
    a = a.c_str(); // up to a NUL, as a C string
    b = b.c_str();
    s32 ab = kit_mime_compare(a.c_str(), b.c_str());
    if (ab != kit_mime_compare(b.c_str(), a.c_str())) abort();
    auto fold = [](std::string s) {
        for (char& ch : s) ch = char(tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    std::string fa = fold(a), fb = fold(b);
    s32 want = -1;
    if (!a.empty() && !b.empty()) {
        if (fa == fb)
            want = 0;
        else if (fa.compare(0, fb.size(), fb) == 0 || fb.compare(0, fa.size(), fa) == 0)
            want = 1;
    }
    if (ab != want) abort();
    return 0;
}
