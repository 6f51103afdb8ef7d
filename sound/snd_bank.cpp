// The soundbank: the first of four bank files found on the flash volumes, its "BANK"
// description and its "VERS" version.
#include <cstring>

#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

const char* const kBankPaths[] = {
    "jre/lib/audio/soundbank-deluxe.gm",
    "jre/lib/audio/soundbank-mid.gm",
    "jre/lib/audio/soundbank.gm",
    "jre/lib/audio/soundbank-min.gm",
};

// Copies a NUL-terminated text that starts at `at` of the resource, cut at 4095 bytes and at the
// resource's end; returns the offset behind the text's terminator (or the end).
u32 copy_text(char* out, const u8* data, u32 length, u32 at) {
    u32 i = at, n = 0;
    while (i < length && data[i]) {
        if (n < 4095) out[n++] = char(data[i]);
        i++;
    }
    out[n] = 0;
    return i < length ? i + 1 : length;
}

} // namespace

SndResFile* snd_openSoundbank() {
    for (const char* path : kBankPaths) {
        SndResFile* f = snd_openResourceFile(path);
        if (f) return f;
    }
    return nullptr;
}

bool snd_getBankInfo(SndBankInfo* info) {
    memset(info, 0, sizeof *info);
    u32 length = 0;
    auto* data = static_cast<u8*>(snd_getResource(snd_type("BANK"), 0, &length));
    if (!data) return false;
    if (length >= 4) {
        info->number = snd_get32be(data);
        u32 at = copy_text(info->name, data, length, 4);
        copy_text(info->text, data, length, at);
    }
    snd_free(data);
    return true;
}

void snd_getBankVersion(u16* version) {
    version[0] = 1;
    version[1] = 0;
    version[2] = 0;
    u32 length = 0;
    auto* data = static_cast<u8*>(snd_getResource(snd_type("VERS"), 0, &length));
    if (!data) return;
    if (length >= 6)
        for (int i = 0; i < 3; i++)
            version[i] = snd_get16be(data + 2 * i);
    snd_free(data);
}
