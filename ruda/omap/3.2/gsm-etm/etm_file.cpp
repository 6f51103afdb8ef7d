// The modem's file service over test-mode data frames of type 7: size, open, read, write,
// close and make directory, each request answered by one frame that begins with a status.
#include <cstring>

#include "ruda/omap/3.2/gsm-etm/etm.h"
#include "ruda/port/mem/heap.h"

namespace {

u8 g_answer[ETM_MAX_PAYLOAD + 1];
u32 g_answer_length;

// One request and its answer; the answer's status (0xFF when the answer is empty).
u8 request(const u8* payload, u32 length) {
    etm_send(ETM_FILE_SERVICE, payload, length);
    g_answer_length = recv_etm_frame(nullptr, g_answer);
    return g_answer_length ? g_answer[0] : 0xFF;
}

// A request that names a file: code, name length + 1, name, 0, then extra octets.
u8 named(u8 code, const char* name, const u8* extra, u32 extra_length) {
    u8 p[ETM_MAX_PAYLOAD];
    u32 n = u32(strlen(name));
    if (n + 3 + extra_length > sizeof p) return 0xFF;
    p[0] = code;
    p[1] = u8(n + 1);
    memcpy(p + 2, name, n + 1);
    if (extra_length) memcpy(p + 3 + n, extra, extra_length);
    return request(p, n + 3 + extra_length);
}

u8 close_handle(u8 handle) {
    const u8 p[2] = {'C', handle};
    return request(p, 2);
}

} // namespace

u32 etm_status_error(u8 status) {
    switch (status) {
    case 0:
        return 0;
    case 10:
        return 0x80770000u; // No space left on device
    case 13:
        return 0x80720000u; // No such file or directory
    case 14:
        return 0x80710000u; // File exists
    default:
        return 0x80700000u; // Generic filesystem errors
    }
}

s32 etm_file_read(const char* name, u8** data, u32* length) {
    *data = nullptr;
    *length = 0;
    u8 status = named('x', name, nullptr, 0);
    if (status) return s32(etm_status_error(status));
    u32 size = g_answer_length >= 8 ? u32(g_answer[6]) | u32(g_answer[7]) << 8 : 0;
    auto* buffer = static_cast<u8*>(emalloc(size ? size : 1));
    if (is_error_ptr(buffer) || !buffer) return -1;
    const u8 mode = ETM_OPEN_READ;
    status = named('O', name, &mode, 1);
    if (status) {
        efree(buffer);
        return s32(etm_status_error(status));
    }
    u8 handle = g_answer_length >= 2 ? g_answer[1] : 0;
    u32 got = 0;
    while (got < size) {
        u32 want = size - got < ETM_FILE_PIECE ? size - got : ETM_FILE_PIECE;
        const u8 p[3] = {'R', handle, u8(want)};
        if (request(p, 3) != 0 || g_answer_length < 2) break;
        u32 n = g_answer[1];
        if (n > want) n = want;
        if (n > g_answer_length - 2) n = g_answer_length - 2;
        if (n == 0) break; // nothing more comes
        memcpy(buffer + got, g_answer + 2, n);
        got += n;
    }
    *data = buffer;
    *length = got;
    return s32(etm_status_error(close_handle(handle)));
}

// A failed write is reported like a failed open or close: the file is not what was asked for.
s32 etm_file_write(const char* name, const u8* data, u32 length) {
    const u8 mode = ETM_OPEN_WRITE;
    u8 status = named('O', name, &mode, 1);
    if (status) return s32(etm_status_error(status));
    u8 handle = g_answer_length >= 2 ? g_answer[1] : 0;
    u8 failed = 0;
    for (u32 at = 0; at < length && !failed;) {
        u32 n = length - at < ETM_FILE_PIECE ? length - at : ETM_FILE_PIECE;
        u8 p[3 + ETM_FILE_PIECE] = {'W', handle, u8(n)};
        memcpy(p + 3, data + at, n);
        failed = request(p, 3 + n);
        at += n;
    }
    status = close_handle(handle);
    if (failed) return s32(etm_status_error(failed));
    if (status) return s32(etm_status_error(status));
    return s32(length);
}

s32 etm_mkdir(const char* name) {
    return s32(etm_status_error(named('m', name, nullptr, 0)));
}
