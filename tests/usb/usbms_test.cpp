// USB mass storage over the SD card model: a scripted host speaks the Bulk-Only Transport to
// the handset (INQUIRY, READ CAPACITY, READ and WRITE, the other commands and their senses,
// the thirteen cases of host and device disagreeing, command blocks of wrong sizes), writes a
// file into the card's FAT volume sector by sector, and the card moves between the host and
// the handset's own file system (unit attention, eject, load, 3 s of quiet). The card image
// afterwards passes fsck.fat and holds the file for mtype.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/omap/usb/storage/usbms.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/block/partition.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/sd/sd.h"
#include "sim/devices/devices.h"
#include "sim/devices/usb.h"
#include "sim/sim.h"
#include "tests/threads/kernel_fixture.h"
#include "tests/usb/usb_host_fixture.h"

using namespace sim::testing;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr u32 kBlocks = 32 * 2048; // a 32 MB card
const std::string kHostText = "written by the host through USB mass storage\n";

// The kernel's wait for the host's step; a failed host check shows what the transport was doing.
void wait_transport(int step) {
    wait_kernel(step, [] {
        char text[160];
        snprintf(text, sizeof text,
                 " (transport state %u, sending %u, answer %u at %u, ignored %u, errors %u)",
                 usbms.state, usbms.sending, usbms.answer, usbms.data_pos, usbms.ignored,
                 usbms.errors);
        return std::string(text);
    });
}

// The sectors a host copy of the card changed: (first sector, data) runs.
struct Run {
    u32 first;
    Bytes old_data, new_data;
};
std::vector<Run> g_runs;

Bytes file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string shell(const std::string& cmd) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "";
    std::string out;
    char b[512];
    size_t n;
    while ((n = fread(b, 1, sizeof b, p)) > 0)
        out.append(b, n);
    if (pclose(p) != 0) out += "[failed]";
    return out;
}

// One Bulk-Only command: the command block, the data stage (stalls cleared), the status.
struct Status {
    int error; // the transfer's result, 0 when all stages went through
    u32 tag, residue;
    u8 status;
    Bytes data;
};

u32 g_tag = 0x100;

int clear_halt(unsigned ep) {
    Bytes none;
    return sim::usb_host_control(0x02, 1, 0, uint16_t(ep), 0, &none);
}

int bulk_in_clearing(unsigned ep, Bytes* d, unsigned max) {
    int r = sim::usb_host_bulk_in(ep, d, max, nullptr);
    if (r == int(sim::UsbResult::Stall)) {
        if (clear_halt(0x80 | ep)) return -1;
        d->clear();
        return 0;
    }
    return r;
}

Status bot(const Bytes& cb, bool in, u32 length, const Bytes& out = {}, u8 lun = 0,
           unsigned cbw_size = 31, u32 signature = 0x43425355) {
    Status s = {};
    Bytes cbw(31, 0);
    u32 tag = g_tag++;
    for (int i = 0; i < 4; i++) {
        cbw[i] = u8(signature >> (8 * i));
        cbw[4 + i] = u8(tag >> (8 * i));
        cbw[8 + i] = u8(length >> (8 * i));
    }
    cbw[12] = in ? 0x80 : 0;
    cbw[13] = lun;
    cbw[14] = u8(cb.size());
    memcpy(cbw.data() + 15, cb.data(), cb.size());
    cbw.resize(cbw_size, 0);
    s.error = sim::usb_host_bulk_out(12, cbw.data(), unsigned(cbw.size()), false);
    if (s.error) return s;
    if (length && in) {
        s.error = bulk_in_clearing(11, &s.data, length);
    } else if (length) {
        Bytes d = out;
        d.resize(length, 0);
        s.error = sim::usb_host_bulk_out(12, d.data(), length, false);
    }
    if (s.error) return s;
    Bytes csw;
    s.error = bulk_in_clearing(11, &csw, 13);
    if (s.error || csw.size() != 13 || memcmp(csw.data(), "USBS", 4)) {
        s.error = s.error ? s.error : -2;
        return s;
    }
    memcpy(&s.tag, csw.data() + 4, 4);
    memcpy(&s.residue, csw.data() + 8, 4);
    s.status = csw[12];
    if (s.tag != tag) s.error = -3;
    return s;
}

Bytes read10(u32 block, u16 count) {
    return {0x28,      0, u8(block >> 24), u8(block >> 16), u8(block >> 8),
            u8(block), 0, u8(count >> 8),  u8(count),       0};
}
Bytes write10(u32 block, u16 count) {
    Bytes b = read10(block, count);
    b[0] = 0x2A;
    return b;
}
const Bytes kTestUnitReady = {0, 0, 0, 0, 0, 0};
const Bytes kRequestSense = {0x03, 0, 0, 0, 18, 0};
Bytes inquiry(u8 length) {
    return {0x12, 0, 0, 0, length, 0};
}

std::string describe(const Status& s) {
    return "error " + std::to_string(s.error) + " status " + std::to_string(s.status) +
           " residue " + std::to_string(s.residue) + " data " + std::to_string(s.data.size());
}

// The sense after a failure: key and additional code.
bool sense_is(u8 key, u8 asc) {
    Status s = bot(kRequestSense, true, 18);
    return !s.error && s.status == 0 && s.data.size() == 18 && s.data[0] == 0x70 &&
           s.data[2] == key && s.data[12] == asc;
}

bool passes(const Bytes& cb) {
    Status s = bot(cb, false, 0);
    return !s.error && s.status == 0 && s.residue == 0;
}

void host(void*) {
    sim::usb_host_set_nak_limit_ms(30000); // a loaded machine: the card may take its time
    HCHECK(sim::usb_host_configure() == 0);
    // The card is mounted on the handset: the first check takes it, with a unit attention.
    Status s = bot(kTestUnitReady, false, 0);
    HCHECK(!s.error && s.status == 1 && sense_is(6, 0x28));
    HCHECK(passes(kTestUnitReady));
    // A NAK storm: the host polls the bulk-in endpoint with no command under way until it gives
    // up; the next command is served as usual.
    sim::usb_host_set_nak_limit_ms(300);
    Bytes nothing;
    HCHECK(sim::usb_host_bulk_in(11, &nothing, 512, nullptr) == int(sim::UsbResult::Timeout));
    HCHECK(nothing.empty());
    sim::usb_host_set_nak_limit_ms(30000);
    HCHECK(passes(kTestUnitReady));
    g_step = 1;
    HWAIT(2);
    s = bot(inquiry(36), true, 36);
    HCHECK(!s.error && s.status == 0 && s.residue == 0 && s.data.size() == 36);
    HCHECK(s.data[0] == 0 && s.data[1] == 0x80 && s.data[2] == 5 && s.data[3] == 2 &&
           s.data[4] == 31);
    HCHECK(!memcmp(s.data.data() + 8,
                   "Veltra\0\0Mass Storage\0\0\0\0"
                   "2.5\0",
                   28));
    s = bot(inquiry(36), true, 36, {}, 1);
    HCHECK(!s.error && s.status == 0 && s.data[0] == 0x7F && s.data[1] == 0);
    s = bot({0x12, 1, 0, 0, 36, 0}, true, 36); // EVPD
    HCHECK(!s.error && s.status == 1 && sense_is(5, 0x24));
    s = bot(kTestUnitReady, false, 0, {}, 1);
    HCHECK(!s.error && s.status == 1 && sense_is(5, 0x25));
    s = bot({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 8);
    HCHECK(!s.error && s.status == 0 && s.data.size() == 8);
    HCHECK((s.data == Bytes{0, 0, 0xFF, 0xFF, 0, 0, 2, 0})); // last block 65535, 512 bytes
    s = bot({0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, true, 252);
    HCHECK(!s.error && s.status == 0 && s.data.size() == 20 && s.residue == 232);
    HCHECK(s.data[3] == 16 && s.data[8] == 2 && s.data[16] == 0 && s.data[10] == 2);
    s = bot({0x1A, 0, 0x3F, 0, 4, 0}, true, 4);
    HCHECK(!s.error && s.status == 0 && (s.data == Bytes{3, 0, 0, 0}));
    s = bot({0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0}, true, 16);
    HCHECK(!s.error && s.status == 0 && s.data.size() == 16 && s.data[3] == 8);
    s = bot({0xA0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}, true, 16);
    HCHECK(!s.error && s.status == 1 && sense_is(5, 0x24));
    HCHECK(passes({0x35, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    HCHECK(passes({0x15, 0, 0, 0, 0, 0}));
    s = bot({0xFF, 0, 0, 0, 0, 0}, false, 0);
    HCHECK(!s.error && s.status == 1 && sense_is(5, 0x20));
    // The last block reads; the one after fails, halting the bulk-in endpoint.
    s = bot(read10(kBlocks - 1, 1), true, 512);
    HCHECK(!s.error && s.status == 0 && s.data.size() == 512);
    Bytes last = s.data;
    s = bot(read10(kBlocks, 1), true, 512);
    if (s.error || s.status != 1 || s.residue != 512 || !s.data.empty()) {
        g_host_error = "read past the end: " + describe(s);
        g_step = -1;
        return;
    }
    HCHECK(sense_is(5, 0x21));
    s = bot(write10(kBlocks - 1, 2), false, 1024);
    HCHECK(!s.error && s.status == 1 && sense_is(5, 0x21));

    // The thirteen cases (host's expectation against the device's intent) on the last block,
    // written back with its own content.
    Bytes twice = last;
    twice.insert(twice.end(), last.begin(), last.end());
    struct Case {
        const char* name;
        Bytes cb;
        bool in;
        u32 length;
        u8 status;
        u32 residue, data;
    };
    const Case kCases[] = {
        {"1 Hn=Dn", kTestUnitReady, false, 0, 0, 0, 0},
        {"2 Hn<Di", inquiry(36), true, 0, 2, 0, 0},
        {"3 Hn<Do", write10(kBlocks - 1, 1), false, 0, 2, 0, 0},
        {"4 Hi>Dn", kTestUnitReady, true, 64, 0, 64, 0},
        {"5 Hi>Di", inquiry(36), true, 64, 0, 28, 36},
        {"6 Hi=Di", inquiry(36), true, 36, 0, 0, 36},
        {"7 Hi<Di", read10(kBlocks - 1, 2), true, 512, 2, 512, 0},
        {"8 Hi<>Do", write10(kBlocks - 1, 1), true, 512, 2, 512, 0},
        {"9 Ho>Dn", kTestUnitReady, false, 64, 0, 64, 0},
        {"10 Ho<>Di", read10(kBlocks - 1, 1), false, 512, 2, 512, 0},
        {"11 Ho>Do", write10(kBlocks - 1, 1), false, 1024, 0, 512, 0},
        {"12 Ho=Do", write10(kBlocks - 1, 1), false, 512, 0, 0, 0},
        {"13 Ho<Do", write10(kBlocks - 1, 2), false, 1000, 2, 1000, 0},
    };
    for (const Case& c : kCases) {
        s = bot(c.cb, c.in, c.length, twice);
        if (s.error || s.status != c.status || s.residue != c.residue || s.data.size() != c.data) {
            g_host_error = std::string("case ") + c.name + ": " + describe(s);
            g_step = -1;
            return;
        }
    }
    // Transfers that are not a valid command block (the wrong size, signature, LUN or command
    // length): nothing runs, both bulk endpoints stall, and a clear alone does not end it; after
    // the reset recovery the next command is served. A write whose block is malformed must not
    // reach the card: the block read below is still the last one's own.
    struct Malformed {
        unsigned size;
        u32 signature;
        u8 lun, cb_length;
    };
    const Malformed kMalformed[] = {
        {30, 0x43425355, 0, 10}, {32, 0x43425355, 0, 10}, {64, 0x43425355, 0, 10},
        {31, 0x12345678, 0, 10}, {31, 0x43425355, 16, 10}, {31, 0x43425355, 0, 0},
        {31, 0x43425355, 0, 17},
    };
    for (const Malformed& m : kMalformed) {
        Bytes cbw(31, 0);
        for (int i = 0; i < 4; i++)
            cbw[i] = u8(m.signature >> (8 * i));
        cbw[8] = 0; // no data stage
        cbw[13] = m.lun;
        cbw[14] = m.cb_length;
        Bytes w = write10(kBlocks - 1, 1);
        memcpy(cbw.data() + 15, w.data(), w.size());
        cbw.resize(m.size, 0);
        HCHECK(sim::usb_host_bulk_out(12, cbw.data(), unsigned(cbw.size()), false) == 0);
        Bytes csw;
        HCHECK(sim::usb_host_bulk_in(11, &csw, 13, nullptr) == int(sim::UsbResult::Stall));
        HCHECK(clear_halt(0x80 | 11) == 0);
        HCHECK(sim::usb_host_bulk_in(11, &csw, 13, nullptr) == int(sim::UsbResult::Stall));
        Bytes zeros(512, 0);
        HCHECK(sim::usb_host_bulk_out(12, zeros.data(), 64, false) == int(sim::UsbResult::Stall));
        Bytes none;
        HCHECK(sim::usb_host_control(0x21, 0xFF, 0, 8, 0, &none) == 0); // mass-storage reset
        HCHECK(clear_halt(0x80 | 11) == 0 && clear_halt(12) == 0);
        HCHECK(passes(kTestUnitReady));
    }
    s = bot(read10(kBlocks - 1, 1), true, 512);
    HCHECK(!s.error && s.status == 0 && s.data == last);

    // The host writes its file: every changed run read first (the card's old content), then
    // written.
    for (const Run& r : g_runs) {
        u16 n = u16(r.new_data.size() / 512);
        s = bot(read10(r.first, n), true, u32(r.new_data.size()));
        HCHECK(!s.error && s.status == 0 && s.data == r.old_data);
        s = bot(write10(r.first, n), false, u32(r.new_data.size()), r.new_data);
        HCHECK(!s.error && s.status == 0 && s.residue == 0);
        s = bot(read10(r.first, n), true, u32(r.new_data.size()));
        HCHECK(!s.error && s.status == 0 && s.data == r.new_data);
    }
    // Eject: the medium is gone for the host; the card goes back to the handset.
    HCHECK(passes({0x1B, 0, 0, 0, 2, 0}));
    s = bot(kTestUnitReady, false, 0);
    HCHECK(!s.error && s.status == 1 && sense_is(2, 0x3A));
    g_step = 3;
    HWAIT(4);
    // Load: offered again, taken from the local side with a unit attention.
    HCHECK(passes({0x1B, 0, 0, 0, 3, 0}));
    s = bot(kTestUnitReady, false, 0);
    HCHECK(!s.error && s.status == 1 && sense_is(6, 0x28));
    HCHECK(passes(kTestUnitReady));
    g_step = 5;
    HWAIT(6);
    // Quiet for more than 3 s after using the card: it goes back to the handset.
    usleep(3600 * 1000);
    s = bot(kTestUnitReady, false, 0);
    HCHECK(!s.error && s.status == 1 && sense_is(2, 0x3A));
    g_step = 7;
}

std::string read_local(const char* path) {
    u16 units[64];
    u32 n = 0;
    for (; path[n]; n++)
        units[n] = u8(path[n]);
    FatEntry* e = fat_lookup(nullptr, units, n);
    if (is_error_ptr(e)) return "";
    FatFile* f = fat_entry_open(e, kFatRead);
    fat_entry_put(e);
    if (is_error_ptr(f)) return "";
    char buf[256];
    s32 got = fat_read_upto(f, buf, sizeof buf);
    fat_file_release(f);
    return got > 0 ? std::string(buf, size_t(got)) : "";
}

class UsbMassStorage : public ::testing::Test {
  protected:
    std::string dir, card, want;
    void SetUp() override {
        if (system("command -v mcopy >/dev/null && command -v fsck.fat >/dev/null || test -x "
                   "/usr/sbin/fsck.fat"))
            FAIL() << "mtools or dosfstools missing: ./handset setup installs them";
        char tmpl[] = "/tmp/usbms_test.XXXXXX";
        dir = mkdtemp(tmpl);
        card = dir + "/card.img";
        want = dir + "/want.img";
        std::ofstream(dir + "/hello.txt") << "on the card from the start\n";
        std::ofstream(dir + "/host.txt") << kHostText;
        std::string rc = dir + "/mtoolsrc";
        std::ofstream(rc) << "drive x: file=\"" << card << "\" offset=1048576\n"
                          << "drive y: file=\"" << want << "\" offset=1048576\n";
        std::string env = "MTOOLSRC=" + rc + " ";
        ASSERT_EQ(system((std::string(MAKE_SD_IMAGE) + " " + card + " 32 && " + env + "mcopy " +
                          dir + "/hello.txt x:/HELLO.TXT && cp " + card + " " + want + " && " +
                          env + "mcopy " + dir + "/host.txt y:/HOST.TXT")
                             .c_str()),
                  0);
        Bytes a = file_bytes(card), b = file_bytes(want);
        ASSERT_EQ(a.size(), b.size());
        for (u32 s = 0; s < a.size() / 512; s++) {
            if (!memcmp(a.data() + 512 * s, b.data() + 512 * s, 512)) continue;
            if (g_runs.empty() || g_runs.back().first + g_runs.back().new_data.size() / 512 != s ||
                g_runs.back().new_data.size() >= 64 * 512)
                g_runs.push_back({s, {}, {}});
            g_runs.back().old_data.insert(g_runs.back().old_data.end(), a.data() + 512 * s,
                                          a.data() + 512 * (s + 1));
            g_runs.back().new_data.insert(g_runs.back().new_data.end(), b.data() + 512 * s,
                                          b.data() + 512 * (s + 1));
        }
        ASSERT_FALSE(g_runs.empty());
    }
    void TearDown() override {
        if (!dir.empty()) system(("rm -rf " + dir).c_str());
    }
};

TEST_F(UsbMassStorage, HostUsesTheCardAndGivesItBack) {
    std::string path = card;
    RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 120;
    RunResult r = run_kernel(
        [path] {
            kt::boot(true);
            osEventInit();
            nv_cfg_none();
            devicemgr_init();
            dma_init();
            sd_detect_start();
            KCHECK(sim::sd_insert(path.c_str()));
            wait_until([] { return fat_volume_at(0) != nullptr; });
            KCHECK(read_local("hello.txt") == "on the card from the start\n");
            KCHECK(usbms_set_local_mount(1) == u32(-1)); // no mass-storage function yet
            sim::usb_cable(true);
            usb_start();
            wait_until([] { return usbms.running != 0; });
            sim::start_device_thread(host, nullptr, "usb host");
            wait_transport(1);
            // The host has the card: the local volume is gone.
            KCHECK(fat_volume_at(0) == nullptr && usbms.held == &sd_card.block);
            g_step = 2;
            wait_transport(3);
            // Ejected: the local side scans and mounts the card again, with the host's file.
            wait_until([] { return fat_volume_at(0) != nullptr; });
            KCHECK(read_local("host.txt") == kHostText);
            KCHECK(usbms.withheld && !usbms.held);
            g_step = 4;
            wait_transport(5);
            KCHECK(fat_volume_at(0) == nullptr);
            g_step = 6;
            wait_transport(7);
            wait_until([] { return fat_volume_at(0) != nullptr; });
            KCHECK(read_local("host.txt") == kHostText);
            KCHECK(usbms_set_local_mount(1) == u32(-1)); // withheld
            return 0;
        },
        o);
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string part = dir + "/partition.img";
    std::string fsck = shell("dd if=" + card + " of=" + part + " bs=512 skip=2048 status=none && " +
                             "PATH=$PATH:/usr/sbin fsck.fat -n " + part + " 2>&1");
    EXPECT_EQ(fsck.find("[failed]"), std::string::npos) << fsck;
    std::string rc = dir + "/mtoolsrc";
    EXPECT_EQ(shell("MTOOLSRC=" + rc + " mtype x:/HOST.TXT"), kHostText);
}

} // namespace
