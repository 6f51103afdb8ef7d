// Clip metadata as an engine hands it over: the input is split at 0x01 bytes into entries, each
// a key (exactly its bytes, no terminating zero, so a read past it is caught), then after a
// 0x02 byte its text value (zero-terminated; as 16-bit units when the key asks for wchar*),
// and the entry's first byte picks its number. The duration, the timescale and the strings
// come out bounded by their values, every string freed exactly once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruda/pvmedia/player/clip_info.h"

namespace {

int g_live;
void* counted_alloc(u32 n) {
    g_live++;
    return malloc(n ? n : 1);
}
void counted_free(void* p) {
    g_live--;
    free(p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        size_t cut = in.find('\x01', at);
        parts.push_back(in.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
        if (cut == std::string::npos) break;
        at = cut + 1;
    }
    std::vector<char*> keys;
    std::vector<std::u16string> wide;
    std::vector<std::string> narrow;
    wide.reserve(parts.size());
    narrow.reserve(parts.size());
    std::vector<ClipValue> values;
    for (const std::string& p : parts) {
        size_t cut = p.find('\x02');
        std::string key = p.substr(0, cut);
        char* exact = static_cast<char*>(malloc(key.size() ? key.size() : 1));
        memcpy(exact, key.data(), key.size());
        keys.push_back(exact);
        ClipValue v{exact, u32(key.size()), key.empty() ? 0u : u32(u8(key[0])) * 977u, nullptr};
        if (cut != std::string::npos) {
            std::string text = p.substr(cut + 1);
            narrow.push_back(text.c_str());
            wide.push_back(std::u16string(text.begin(), text.end()).c_str());
            v.text = key.find("wchar*") != std::string::npos
                         ? static_cast<const void*>(wide.back().c_str())
                         : narrow.back().c_str();
        }
        values.push_back(v);
    }
    ClipAllocator a{counted_alloc, counted_free};
    for (u32 kind : {CLIP_KIND_MPEG4, 2u}) {
        ClipInfo info{};
        info.has_audio_track = 1;
        clip_read_duration(&info, values.data(), u32(values.size()), kind);
        if (info.timescale == 0) abort();
        clip_extract(&info, values.data(), u32(values.size()), kind, a);
        clip_extract(&info, values.data(), u32(values.size()), kind, a); // frees the first copies
        for (const ClipString& s : info.strings) {
            if (!s.buffer != !s.length) abort();
            if (s.encoding > CLIP_TEXT_WIDE) abort();
            if (s.length > size * 2) abort();
        }
        if (info.has_audio_track > 1) abort();
        clip_free_strings(&info, a);
    }
    if (g_live != 0) abort();
    for (char* k : keys)
        free(k);
    return 0;
}
