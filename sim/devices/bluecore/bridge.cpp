// The chip model's bridge to programs that play remote hosts: a link to a remote added with
// tcp:PORT connects to 127.0.0.1:PORT, and each L2CAP frame (basic header included) crosses the
// socket with a 2-byte little-endian length in front. The host's ACL packets are joined into
// frames and their buffers given back with Number of Completed Packets; the peer's frames are cut
// into ACL packets for the host.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/devices/bluecore/chip.h"

namespace sim::bluecore {

namespace {

constexpr size_t kToHostPacket = 256; // the ACL packets the host gets, smaller than its frames
constexpr uint8_t kAclType = 2;

AclLink* by_handle(Chip& c, uint16_t h) {
    for (AclLink& l : c.links)
        if (l.handle == h) return &l;
    return nullptr;
}

void completed(Chip& c, uint16_t handle) {
    uint8_t p[5] = {1, uint8_t(handle), uint8_t(handle >> 8), 1, 0};
    Bytes ev(2 + sizeof p);
    hci::event_encode(hci::EV_NUMBER_OF_COMPLETED_PACKETS, p, sizeof p, ev.data(),
                      uint32_t(ev.size()));
    hci_reply(c, ev);
}

bool write_all(int fd, const uint8_t* p, size_t n) {
    while (n) {
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            usleep(200);
            continue;
        }
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

void to_host(Chip& c, uint16_t handle, const uint8_t* frame, size_t n) {
    for (size_t at = 0; at < n || (n == 0 && at == 0);) {
        size_t part = n - at < kToHostPacket ? n - at : kToHostPacket;
        Bytes p(4 + part);
        uint8_t pb = at == 0 ? 2 : 1; // start, continuation
        p[0] = uint8_t(handle);
        p[1] = uint8_t((handle >> 8 & 0x0F) | pb << 4);
        p[2] = uint8_t(part);
        p[3] = uint8_t(part >> 8);
        if (part) memcpy(p.data() + 4, frame + at, part);
        record(c, true, kAclType, p.data(), uint32_t(p.size()));
        send_reliable(c, bcsp::CH_ACL, p);
        c.acl_out++;
        at += part;
        if (n == 0) break;
    }
}

void drop_link(Chip& c, AclLink& l, uint8_t reason) {
    uint16_t h = l.handle;
    sco_drop(c, h, reason);
    bridge_close(l);
    c.links.erase(c.links.begin() + (&l - c.links.data()));
    uint8_t p[4] = {0, uint8_t(h), uint8_t(h >> 8), reason};
    Bytes ev(2 + sizeof p);
    hci::event_encode(hci::EV_DISCONNECTION_COMPLETE, p, sizeof p, ev.data(), uint32_t(ev.size()));
    hci_reply(c, ev);
}

} // namespace

void bridge_open(Chip& c, AclLink& l, uint64_t ready_at) {
    const Remote* r = find_remote(c, l.address);
    if (!r || !r->tcp_port) return;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(r->tcp_port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) close(fd);
        c.bridge_failed++;
        return;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    l.fd = fd;
    l.ready_at = ready_at + 1000;
    l.joining.clear();
    l.want = 0;
    l.from_peer.clear();
}

void bridge_close(AclLink& l) {
    if (l.fd >= 0) close(l.fd);
    l.fd = -1;
}

void acl_from_host(Chip& c, const uint8_t* p, uint32_t n) {
    record(c, false, kAclType, p, n);
    c.acl_in++;
    if (n < 4) return void(c.acl_dropped++);
    uint16_t handle = uint16_t((p[0] | p[1] << 8) & 0x0FFF);
    uint8_t pb = uint8_t(p[1] >> 4 & 3);
    size_t len = size_t(p[2] | p[3] << 8);
    AclLink* l = by_handle(c, handle);
    if (!l || len != n - 4) return void(c.acl_dropped++);
    completed(c, handle); // the controller's buffer is free again
    const uint8_t* d = p + 4;
    if (pb != 1) {
        if (len < 2) return void(c.acl_dropped++);
        l->joining.assign(d, d + len);
        l->want = 4 + size_t(d[0] | d[1] << 8);
    } else if (l->want) {
        l->joining.insert(l->joining.end(), d, d + len);
    } else {
        return void(c.acl_dropped++);
    }
    if (l->joining.size() < l->want) return;
    if (l->joining.size() > l->want) {
        c.acl_dropped++;
    } else if (l->fd >= 0) {
        uint8_t head[2] = {uint8_t(l->want), uint8_t(l->want >> 8)};
        if (!write_all(l->fd, head, 2) || !write_all(l->fd, l->joining.data(), l->want))
            bridge_close(*l);
    }
    l->joining.clear();
    l->want = 0;
}

void bridge_fds(Chip& c, std::vector<int>* fds) {
    uint64_t now = now_us();
    for (const AclLink& l : c.links)
        if (l.fd >= 0 && now >= l.ready_at) fds->push_back(l.fd);
}

void bridge_step(Chip& c, uint64_t now) {
    for (size_t i = 0; i < c.links.size(); i++) {
        AclLink& l = c.links[i];
        if (l.fd < 0 || now < l.ready_at) continue;
        // Read while the host's side keeps up: the outbox holds the packets not yet taken.
        while (c.outbox.size() < 16) {
            uint8_t buf[4096];
            ssize_t n = recv(l.fd, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                drop_link(c, l, 0x13); // the remote user ended the connection
                return;
            }
            if (n < 0) break;
            l.from_peer.insert(l.from_peer.end(), buf, buf + n);
            size_t at = 0;
            while (l.from_peer.size() - at >= 2) {
                size_t len = size_t(l.from_peer[at] | l.from_peer[at + 1] << 8);
                if (l.from_peer.size() - at - 2 < len) break;
                to_host(c, l.handle, l.from_peer.data() + at + 2, len);
                at += 2 + len;
            }
            l.from_peer.erase(l.from_peer.begin(), l.from_peer.begin() + long(at));
        }
    }
}

} // namespace sim::bluecore
