// The host end of USB mass storage: the host model speaks Bulk-Only Transport to the handset's
// card and keeps a copy of it in a file that Linux's own tools open (fsck.fat, mtools, a loop
// mount). "usb host storage FILE" takes the card (the handset's side is locked out while the
// host holds it) and reads it all into FILE; "usb host storage sync" writes the blocks that
// changed in FILE back to the card; "usb host storage eject" gives the card back to the handset
// (so does pulling the cable, or 3 s without a command).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/devices/usb.h"

namespace sim {

namespace {

constexpr unsigned kIn = 11, kOut = 12, kBlock = 512, kChunkBlocks = 128;

struct Storage {
    std::string path;
    std::vector<uint8_t> shadow; // the card as the host last read or wrote it
    uint32_t blocks = 0;
    uint32_t tag = 1;
} g;

int clear_halt(unsigned ep) {
    std::vector<uint8_t> none;
    return usb_host_control(0x02, 1, 0, uint16_t(ep), 0, &none);
}

// One command: its block, data stage (in: into data; out: from data) and status. 0 and the
// status byte in *status, or a transfer error.
int command(const std::vector<uint8_t>& cb, bool in, uint32_t length, std::vector<uint8_t>* data,
            uint8_t* status) {
    uint8_t cbw[31] = {'U', 'S', 'B', 'C'};
    uint32_t tag = g.tag++;
    memcpy(cbw + 4, &tag, 4);
    memcpy(cbw + 8, &length, 4);
    cbw[12] = in ? 0x80 : 0;
    cbw[14] = uint8_t(cb.size());
    memcpy(cbw + 15, cb.data(), cb.size());
    if (int r = usb_host_bulk_out(kOut, cbw, sizeof cbw, false)) return r;
    if (length && in) {
        data->clear();
        int r = usb_host_bulk_in(kIn, data, length, nullptr);
        if (r == int(UsbResult::Stall)) {
            if (clear_halt(0x80 | kIn)) return -1;
        } else if (r) {
            return r;
        }
    } else if (length) {
        if (int r = usb_host_bulk_out(kOut, data->data(), length, false)) return r;
    }
    std::vector<uint8_t> csw;
    int r = usb_host_bulk_in(kIn, &csw, 13, nullptr);
    if (r == int(UsbResult::Stall)) {
        if (clear_halt(0x80 | kIn)) return -1;
        r = usb_host_bulk_in(kIn, &csw, 13, nullptr);
    }
    if (r) return r;
    if (csw.size() != 13 || memcmp(csw.data(), "USBS", 4) || memcmp(csw.data() + 4, &tag, 4))
        return -2;
    *status = csw[12];
    return 0;
}

// Test unit ready until the card is the host's (a unit attention comes first after the card
// changed hands); false when it never is.
bool ready(std::string* error) {
    for (int i = 0; i < 50; i++) {
        uint8_t status = 0;
        std::vector<uint8_t> none;
        int r = command({0, 0, 0, 0, 0, 0}, false, 0, &none, &status);
        if (r) {
            *error = "test unit ready failed (" + std::to_string(r) + ")";
            return false;
        }
        if (status == 0) return true;
        std::vector<uint8_t> sense;
        command({0x03, 0, 0, 0, 18, 0}, true, 18, &sense, &status);
        usleep(100000);
    }
    *error = "the card did not become ready";
    return false;
}

std::vector<uint8_t> rw10(uint8_t op, uint32_t block, uint16_t count) {
    return {op,
            0,
            uint8_t(block >> 24),
            uint8_t(block >> 16),
            uint8_t(block >> 8),
            uint8_t(block),
            0,
            uint8_t(count >> 8),
            uint8_t(count),
            0};
}

bool transfer(bool read, uint32_t first, uint32_t count, uint8_t* bytes, std::string* error) {
    for (uint32_t b = first; b < first + count;) {
        uint16_t n = uint16_t(std::min<uint32_t>(kChunkBlocks, first + count - b));
        std::vector<uint8_t> data;
        if (!read)
            data.assign(bytes + size_t(b - first) * kBlock, bytes + size_t(b - first + n) * kBlock);
        uint8_t status = 1;
        int r = 0;
        for (int attempt = 0; attempt < 5; attempt++) {
            r = command(rw10(read ? 0x28 : 0x2A, b, n), read, n * kBlock, &data, &status);
            if (r || status == 0) break;
            if (!ready(error)) return false; // the card went back meanwhile: take it again
        }
        if (r || status != 0 || (read && data.size() != size_t(n) * kBlock)) {
            *error = std::string(read ? "read" : "write") + " of block " + std::to_string(b) +
                     " failed (transfer " + std::to_string(r) + ", status " +
                     std::to_string(status) + ", " + std::to_string(data.size()) + " bytes)";
            return false;
        }
        if (read) memcpy(bytes + size_t(b - first) * kBlock, data.data(), data.size());
        b += n;
    }
    return true;
}

std::string take(const std::string& path) {
    if (int r = usb_host_configure())
        return "error usb: configuration failed (" + std::to_string(r) + ")";
    std::string error;
    if (!ready(&error)) return "error usb: " + error;
    std::vector<uint8_t> cap;
    uint8_t status = 1;
    if (command({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 8, &cap, &status) || status ||
        cap.size() != 8)
        return "error usb: read capacity failed";
    g.blocks = (uint32_t(cap[0]) << 24 | cap[1] << 16 | cap[2] << 8 | cap[3]) + 1;
    g.shadow.assign(size_t(g.blocks) * kBlock, 0);
    if (!transfer(true, 0, g.blocks, g.shadow.data(), &error)) return "error usb: " + error;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, g.shadow.data(), g.shadow.size()) != ssize_t(g.shadow.size())) {
        if (fd >= 0) close(fd);
        return "error usb: cannot write " + path;
    }
    close(fd);
    g.path = path;
    return "ok " + path + " " + std::to_string(g.blocks) + " blocks";
}

std::string sync() {
    if (g.path.empty()) return "error usb: no card taken (usb host storage FILE first)";
    std::vector<uint8_t> now(g.shadow.size());
    int fd = open(g.path.c_str(), O_RDONLY);
    if (fd < 0 || read(fd, now.data(), now.size()) != ssize_t(now.size())) {
        if (fd >= 0) close(fd);
        return "error usb: cannot read " + g.path;
    }
    close(fd);
    std::string error;
    if (!ready(&error)) return "error usb: " + error;
    uint32_t written = 0;
    for (uint32_t b = 0; b < g.blocks;) {
        auto same = [&](uint32_t k) {
            return !memcmp(now.data() + size_t(k) * kBlock, g.shadow.data() + size_t(k) * kBlock,
                           kBlock);
        };
        if (same(b)) {
            b++;
            continue;
        }
        uint32_t end = b + 1;
        while (end < g.blocks && !same(end))
            end++;
        if (!transfer(false, b, end - b, now.data() + size_t(b) * kBlock, &error))
            return "error usb: " + error;
        memcpy(g.shadow.data() + size_t(b) * kBlock, now.data() + size_t(b) * kBlock,
               size_t(end - b) * kBlock);
        written += end - b;
        b = end;
    }
    return "ok " + std::to_string(written) + " blocks written";
}

std::string eject() {
    uint8_t status = 1;
    std::vector<uint8_t> none;
    if (command({0x1B, 0, 0, 0, 2, 0}, false, 0, &none, &status) || status)
        return "error usb: eject failed";
    g.path.clear();
    return "ok";
}

} // namespace

std::string usb_storage_host(const std::string& what) {
    if (what == "sync") return sync();
    if (what == "eject") return eject();
    return take(what);
}

} // namespace sim
