// The TFTP client's protocol: requests, acknowledgements and the judgement of replies.
#include "images/updater/tftp_packet.h"

#include <cstring>

#include "ruda/port/lib/utf.h"

namespace {

u16 get16(const u8* p) {
    return u16(p[0] << 8 | p[1]);
}

bool append(TftpState* st, const char* text) {
    u32 n = u32(strlen(text)) + 1;
    if (st->request_length + n > sizeof st->request) return false;
    memcpy(st->request + st->request_length, text, n);
    st->request_length += n;
    return true;
}

// Copies n bytes of text into buffer as a zero-ended string, cut to fit.
u32 copy_text(u8* buffer, u32 room, const u8* text, u32 n) {
    if (!buffer || room == 0) return 0;
    u32 k = 0;
    while (k < n && k + 1 < room && text[k])
        k++;
    memcpy(buffer, text, k);
    buffer[k] = 0;
    return k;
}

TftpReply failed(u32 error) {
    TftpReply r{};
    r.verdict = kTftpFailed;
    r.error = error;
    return r;
}

} // namespace

bool tftpBuildRequest(TftpState* st, const char* name) {
    *st = TftpState{};
    st->last_block = -1;
    st->block_size = kTftpFirstBlockSize;
    st->timeout_ms = kTftpFirstTimeoutMs;
    if (!name || !name[0]) return false;
    st->request[0] = 0;
    st->request[1] = u8(kTftpRrq);
    st->request_length = 2;
    static const char* const kOptions[] = {"octet", "blksize", "1428", "timeout", "1", "tsize", "0"};
    if (!append(st, name)) return false;
    for (const char* o : kOptions)
        if (!append(st, o)) return false;
    return true;
}

void tftpBuildAck(u8 out[4], u16 block) {
    out[0] = 0;
    out[1] = u8(kTftpAck);
    out[2] = u8(block >> 8);
    out[3] = u8(block);
}

TftpReply tftpJudge(TftpState* st, const u8* d, u32 n, u8* buffer, u32 room) {
    TftpReply r{};
    r.verdict = kTftpIgnore;
    if (n < 2) return failed(kTftpBadReply);
    switch (get16(d)) {
    case kTftpData: {
        if (n < 4) return failed(kTftpBadReply);
        u16 block = get16(d + 2);
        u16 next = st->last_block < 0 ? 1 : u16(st->last_block + 1);
        // Only the next block is taken: a repeat of the last (its acknowledgement was lost, or
        // the server is slow) and anything out of order are left unanswered.
        if (block != next) return r;
        u32 payload = n - 4;
        if (payload > room || payload > kTftpBlockSize) {
            r = failed(kTftpBlockTooLong);
            r.ack = block;
            r.ack_first = true;
            return r;
        }
        if (payload) memcpy(buffer, d + 4, payload);
        st->last_block = block;
        r.verdict = kTftpGotData;
        r.length = payload;
        r.ack = block;
        return r;
    }
    case kTftpError:
        r = failed(kTftpServerError);
        r.length = n > 4 ? copy_text(buffer, room, d + 4, n - 4) : copy_text(buffer, room, d, 0);
        return r;
    case kTftpOack: {
        if (st->last_block >= 0) return r;
        st->last_block = 0;
        st->block_size = kTftpBlockSize;
        st->timeout_ms = kTftpTimeoutMs;
        u32 text = n - 2;
        if (text > room) text = room;
        if (text) memcpy(buffer, d + 2, text);
        r.verdict = kTftpGotOptions;
        r.length = text;
        r.ack = 0;
        return r;
    }
    default:
        return failed(kTftpBadReply);
    }
}

bool tftpOptionValue(const u8* options, u32 n, const char* name, u32* value) {
    u32 at = 0;
    while (at < n) {
        // One name, then one value, each ended by a zero within the text.
        u32 name_end = at;
        while (name_end < n && options[name_end])
            name_end++;
        if (name_end >= n) return false;
        u32 value_at = name_end + 1, value_end = value_at;
        while (value_end < n && options[value_end])
            value_end++;
        if (value_end >= n) return false;
        u32 len = name_end - at;
        bool same = len == strlen(name);
        for (u32 i = 0; same && i < len; i++) {
            u8 a = options[at + i], b = u8(name[i]);
            if (a >= 'A' && a <= 'Z') a = u8(a + 32);
            same = a == b;
        }
        if (same) {
            if (value_end == value_at) return false;
            u64 v = 0;
            for (u32 i = value_at; i < value_end; i++) {
                if (options[i] < '0' || options[i] > '9') return false;
                v = v * 10 + (options[i] - '0');
                if (v > 0xFFFFFFFFu) return false;
            }
            *value = u32(v);
            return true;
        }
        at = value_end + 1;
    }
    return false;
}

bool tftpBootFileServer(const char* boot_file, u32 length, u32* address) {
    static const char kScheme[] = "tftp:";
    constexpr u32 kSchemeLength = sizeof kScheme - 1;
    if (!boot_file || length < kSchemeLength || memcmp(boot_file, kScheme, kSchemeLength))
        return false;
    u32 end = kSchemeLength;
    while (end < length && boot_file[end] && boot_file[end] != '/')
        end++;
    return parse_dotted_quad(boot_file + kSchemeLength, end - kSchemeLength, address) == 1;
}
