// libFuzzer target: any byte string as the datagrams a TFTP transfer receives. The input is cut
// into datagrams by a length byte each; every one is judged in turn with a buffer as small as its
// next byte asks (from 0 bytes up), and the client's rules are checked after each: nothing written
// past the buffer, a block taken only as the next one, an error text ended within the buffer. The
// option text of an acknowledgement is searched for "tsize", the bytes are read as a boot file
// name, and as a file name for a request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "images/updater/tftp_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TftpState st;
    if (!tftpBuildRequest(&st, "pkg/f")) abort();
    size_t at = 0;
    while (at + 2 <= size) {
        u32 n = data[at], room = data[at + 1] * 8u;
        at += 2;
        if (n > size - at) n = u32(size - at);
        std::vector<u8> datagram(data + at, data + at + n); // exactly n bytes on the heap
        at += n;
        std::vector<u8> buffer(room + 16, 0xC5);
        s32 before = st.last_block;
        TftpReply r = tftpJudge(&st, datagram.data(), n, buffer.data(), room);
        for (u32 i = room; i < room + 16; i++)
            if (buffer[i] != 0xC5) abort();
        if (r.verdict == kTftpGotData) {
            u16 next = before < 0 ? 1 : u16(before + 1);
            if (r.ack != next || st.last_block != next || r.length > room || r.length + 4 != n)
                abort();
        } else if (r.verdict == kTftpGotOptions) {
            if (before >= 0 || st.last_block != 0 || r.length > room) abort();
            u32 v;
            tftpOptionValue(buffer.data(), r.length, "tsize", &v);
        } else if (r.verdict == kTftpFailed) {
            if (r.error == kTftpServerError && room && !memchr(buffer.data(), 0, room)) abort();
        } else if (st.last_block != before) {
            abort();
        }
    }
    std::vector<u8> copy(data, data + size);
    u32 v;
    tftpOptionValue(copy.data(), u32(size), "tsize", &v);
    tftpBootFileServer(reinterpret_cast<const char*>(copy.data()), u32(size), &v);
    std::vector<char> name(data, data + size);
    name.push_back(0);
    tftpBuildRequest(&st, name.data());
    if (st.request_length > kTftpRequestRoom) abort();
    return 0;
}
