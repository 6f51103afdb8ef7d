// The TFTP client over the kernel's UDP sockets: one transfer at a time, the request re-sent
// while the server is silent, every reply judged by tftpJudge.
#include "images/updater/tftp.h"

#include <cstring>

#include "ruda/ip/udp.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kSendTries = 500;
constexpr u64 kSendRetryTicks = 325000; // 50 ms
constexpr u32 kConnectRoom = 1000;

struct Transfer {
    UdpSocket* socket;
    u32 server;
    u16 server_port; // 69 until the first reply, then the reply's source port
    bool connected;
    TftpState state;
} g;

void close_socket() {
    if (g.socket) udp_close(g.socket);
    g.socket = nullptr;
}

s32 send(const void* data, u32 length) {
    s32 n = -1;
    for (u32 i = 0; i < kSendTries; i++) {
        n = udp_sendto(g.socket, data, s32(length), 0, g.server, g.server_port);
        if (n >= 0) break;
        sleep_ticks(kSendRetryTicks);
    }
    return n;
}

void send_ack(u16 block) {
    u8 ack[4];
    tftpBuildAck(ack, block);
    send(ack, sizeof ack);
}

void set_text(u8* buffer, u32 room, const char* text) {
    if (!buffer || room == 0) return;
    u32 n = u32(strlen(text));
    if (n >= room) n = room - 1;
    memcpy(buffer, text, n);
    buffer[n] = 0;
}

} // namespace

s32 tftp_read(NetworkIf*, u8* buffer, u32 length) {
    if (!g.socket) return s32(kTftpBadReply);
    // One byte more than a full block's datagram, so that a longer one shows.
    static u8 datagram[kTftpDatagram + 1];
    u32 waited = 0;
    for (;;) {
        u32 from = 0, port = 0;
        s32 n = udp_recvfrom(g.socket, datagram, sizeof datagram, &from, &port,
                             g.state.timeout_ms);
        if (n == -2) {
            waited += u32(g.state.timeout_ms);
            if (waited >= u32(kTftpGiveUpMs)) {
                set_text(buffer, length, "connection timed out");
                close_socket();
                return s32(kTftpTimedOut);
            }
            if (g.state.last_block < 0)
                send(g.state.request, g.state.request_length);
            else
                send_ack(u16(g.state.last_block));
            continue;
        }
        if (n < 0) {
            kprintf("%s: receive failed (%d)\n", "tftp_read", int(n));
            set_text(buffer, length, "receive failed");
            close_socket();
            return s32(kTftpBadReply);
        }
        // Only the server's datagrams count; the first one fixes its port.
        if (from != g.server || (g.connected && port != g.server_port)) continue;
        if (!g.connected) {
            g.connected = true;
            g.server_port = u16(port);
            udp_connect(g.socket, g.server, port);
        }
        TftpReply r = tftpJudge(&g.state, datagram, u32(n), buffer, length);
        switch (r.verdict) {
        case kTftpIgnore:
            continue;
        case kTftpGotData:
        case kTftpGotOptions:
            send_ack(r.ack);
            return s32(r.length);
        case kTftpFailed:
            if (r.ack_first) {
                send_ack(r.ack);
                kprintf("%s block len:%d > buff len:%d\n", "tftp_read", n - 4, int(length));
            } else if (r.error == kTftpBadReply) {
                kprintf("%s unknown reply\n", "tftp_read");
            }
            close_socket();
            return s32(r.error);
        }
    }
}

TftpHandle* tftp_connect(NetworkIf* ifc, u32 server, const char* name) {
    close_socket();
    g = Transfer{};
    if (!tftpBuildRequest(&g.state, name)) return word_ptr<TftpHandle>(kTftpBadReply);
    UdpSocket* s = udp_open();
    if (!s || is_error_ptr(s)) return word_ptr<TftpHandle>(s ? ptr_word(s) : kTftpBadReply);
    u32 e = udp_bind(s, 0, 0);
    if (e) {
        udp_close(s);
        return word_ptr<TftpHandle>(is_error(e) ? e : kTftpBadReply);
    }
    g.socket = s;
    g.server = server;
    g.server_port = kTftpPort;
    if (send(g.state.request, g.state.request_length) < 0) {
        kprintf("%s: the request cannot be sent to %I\n", "tftp_connect", server);
        close_socket();
        return word_ptr<TftpHandle>(kTftpNoInterface);
    }
    static u8 reply[kConnectRoom];
    s32 n = tftp_read(ifc, reply, sizeof reply - 1);
    if (is_error(u32(n))) {
        reply[sizeof reply - 1] = 0;
        kprintf("%s: %s (%R)\n", "tftp_connect", reinterpret_cast<char*>(reply), u32(n));
        return word_ptr<TftpHandle>(u32(n));
    }
    u32 size = 0;
    // Only an option acknowledgement carries "tsize"; a server that ignored the options sent its
    // first data block instead.
    if (g.state.last_block != 0 || !tftpOptionValue(reply, u32(n), "tsize", &size)) {
        kprintf("%s no file len found\n", "tftp_connect");
        close_socket();
        return word_ptr<TftpHandle>(kTftpBadReply);
    }
    auto* h = static_cast<TftpHandle*>(emalloc(sizeof(TftpHandle)));
    if (!h || is_error_ptr(h)) {
        close_socket();
        return word_ptr<TftpHandle>(h ? ptr_word(h) : kTftpBadReply);
    }
    h->interface = ptr_word(ifc);
    h->size = size;
    return h;
}

s32 tftpReadBlock(TftpHandle* h, u8* buffer, u32 length) {
    return tftp_read(word_ptr<NetworkIf>(h->interface), buffer, length);
}

u32 tftpFileSize(const TftpHandle* h) {
    return h->size;
}

void tftpClose(TftpHandle* h) {
    close_socket();
    if (h && !is_error_ptr(h)) efree(h);
}
