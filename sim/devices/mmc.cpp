// MMC/SD host controller model with its card slot: commands answered by an SD or MMC card whose
// contents are an image file, data blocks moved through the controller's buffer by the system
// DMA controller, the card-detect switch on a GPIO line, and faults scripted through the
// control socket ("sd ...") or by tests.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ruda/omap/sd/mmc_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"
#include "sim/sim.h"

namespace sim {

namespace {

constexpr uint32_t kStatusAppCmd = 1 << 5, kReadyForData = 1 << 8;

// Blocks of a multi-block write gathered before they go to the image in one host write: a
// fresh image is sparse, and a block stored through the shared mapping first faults its host
// page in (read, zeroed, made writable), several times the cost of one write of the run.
constexpr uint32_t kStageBlocks = 64;

struct Card {
    int fd = -1;
    // The image mapped shared (null: not mappable, then read through fd). Blocks are read
    // through it with one copy; blocks written go to the file through fd (a run's blocks
    // together, see kStageBlocks), so what the card holds is in the image file by the end of
    // each data phase.
    uint8_t* map = nullptr;
    size_t map_len = 0;
    uint32_t sectors = 0; // what the CSD says
    bool mmc = false, never_ready = false, read_only = false;
    unsigned state = 0;
    uint16_t rca = 0;
    bool app = false;
    unsigned init_polls = 0;
    uint8_t cid[16], csd[16];
    uint32_t commands = 0, reads = 0, writes = 0;
};

struct Mmc {
    uint16_t reg[0x30];
    Card card;
    SdFault fault = SdFault::None;
    uint8_t fifo[512];
    unsigned fifo_len = 0, fifo_pos = 0;
    // Written blocks not yet in the image: stage_count blocks from sector stage_first.
    uint8_t stage[kStageBlocks * 512];
    uint32_t stage_first = 0, stage_count = 0;
    bool rx = false, tx = false, polled = false;
    bool dma_stalled = false; // the data of this command never reaches the DMA controller
    uint32_t tx_sector = 0;
    // A multi-block command (CMD18, CMD25): the sector of the block in the buffer, the blocks
    // still to come after it (the controller's block count), and whether the run reached the
    // card's end, which the card reports in its answer to CMD12.
    uint32_t run_sector = 0, run_left = 0;
    bool run = false, out_of_range = false;
    long remove_after = -1; // block writes before the card is pulled out
    // Reads of blocks that include fail_sector end in a data time-out, fail_reads_left more times.
    uint32_t fail_sector = 0;
    uint32_t fail_reads_left = 0;
} g;

void pull_card();

uint16_t& r(unsigned off) {
    return g.reg[off / 2];
}

void update_irq() {
    intc_set_input(kMmcLine, (r(MMC_STAT) & r(MMC_IE)) != 0);
}

void set_bits(uint8_t* reg, unsigned hi, unsigned lo, uint32_t value) {
    for (unsigned bit = lo; bit <= hi; bit++, value >>= 1) {
        unsigned byte = 15 - bit / 8, at = bit % 8;
        reg[byte] = uint8_t((reg[byte] & ~(1u << at)) | ((value & 1) << at));
    }
}

// CID and CSD from the image: the capacity in the version 1.0 layout.
void make_registers(Card& c, uint64_t bytes, const char* image) {
    memset(c.cid, 0, 16);
    memset(c.csd, 0, 16);
    uint32_t serial = 0x5A17;
    for (const char* p = image; *p; p++)
        serial = serial * 31 + uint8_t(*p);
    serial ^= uint32_t(bytes >> 9);
    c.cid[0] = 0x1D;
    c.cid[1] = 'V';
    c.cid[2] = 'L';
    memcpy(c.cid + 3, c.mmc ? "MMCIM" : "SDIMG", 5);
    c.cid[8] = 0x10;
    c.cid[9] = uint8_t(serial >> 24);
    c.cid[10] = uint8_t(serial >> 16);
    c.cid[11] = uint8_t(serial >> 8);
    c.cid[12] = uint8_t(serial);
    c.cid[14] = 0x61;
    c.cid[15] = 1;
    uint64_t sectors = bytes / 512;
    unsigned bl = 9, mult = 0;
    while (sectors / ((uint64_t(1) << (mult + 2)) << (bl - 9)) > 4096) {
        if (mult < 7)
            mult++;
        else if (bl < 11)
            bl++;
        else
            break;
    }
    uint64_t unit = (uint64_t(1) << (mult + 2)) << (bl - 9);
    uint64_t csize = sectors / unit;
    if (csize > 4096) csize = 4096;
    if (csize == 0) csize = 1;
    c.sectors = uint32_t(csize * unit);
    set_bits(c.csd, 119, 112, 0x26); // TAAC
    set_bits(c.csd, 103, 96, 0x32);  // TRAN_SPEED: 25 MHz
    set_bits(c.csd, 95, 84, 0x5B5);  // CCC
    set_bits(c.csd, 83, 80, bl);     // READ_BL_LEN
    set_bits(c.csd, 73, 62, uint32_t(csize - 1));
    set_bits(c.csd, 61, 50, 0xFFF); // currents
    set_bits(c.csd, 49, 47, mult);  // C_SIZE_MULT
    set_bits(c.csd, 25, 22, 9);     // WRITE_BL_LEN
    set_bits(c.csd, 0, 0, 1);
}

uint32_t card_status() {
    return uint32_t(g.card.state) << 9 | (g.card.state == 4 ? kReadyForData : 0) |
           (g.card.app ? kStatusAppCmd : 0);
}

void respond32(uint32_t v) {
    r(MMC_RSP0 + 12) = uint16_t(v);       // RSP6
    r(MMC_RSP0 + 14) = uint16_t(v >> 16); // RSP7
}

void respond128(const uint8_t* reg) {
    for (unsigned i = 0; i < 8; i++) // RSP7 holds the top 16 bits
        r(MMC_RSP0 + 2 * (7 - i)) = uint16_t(reg[2 * i] << 8 | reg[2 * i + 1]);
}

// A DMA request for the data in the buffer (none while the transfer is stalled).
void request_dma(unsigned line) {
    if (!g.dma_stalled) dma_request(line, true);
}

void data_ready_rx() {
    g.rx = true;
    g.fifo_pos = 0;
    if (r(MMC_BUF) & 0x8000) request_dma(MMC_DMA_RX_REQUEST);
}

bool load_sector(const Card& c, uint32_t sector) {
    uint64_t at = uint64_t(sector) * 512;
    if (c.map && at + 512 <= c.map_len) {
        memcpy(g.fifo, c.map + at, 512);
        return true;
    }
    return pread(c.fd, g.fifo, 512, off_t(at)) == 512;
}

// The staged blocks go to the image; false when the host write fails (the blocks are lost,
// as a card's buffer would be).
bool flush_stage(Card& c) {
    uint32_t count = g.stage_count;
    g.stage_count = 0;
    if (!count || c.fd < 0) return true;
    size_t bytes = size_t(count) * 512;
    off_t at = off_t(uint64_t(g.stage_first) * 512);
    for (size_t done = 0; done < bytes;) {
        ssize_t n = pwrite(c.fd, g.stage + done, bytes - done, at + off_t(done));
        if (n <= 0) {
            fprintf(stderr, "sd: cannot write %u blocks from sector %u to the image\n", count,
                    g.stage_first);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// The block in the buffer is staged; the stage goes to the image when it is full or the block
// does not follow it (the caller ends each data phase with flush_stage).
bool store_sector(Card& c, uint32_t sector) {
    bool ok = true;
    if (g.stage_count && (g.stage_count == kStageBlocks || sector != g.stage_first + g.stage_count))
        ok = flush_stage(c);
    if (!g.stage_count) g.stage_first = sector;
    memcpy(g.stage + size_t(g.stage_count) * 512, g.fifo, 512);
    g.stage_count++;
    return ok;
}

void close_card(Card& c) {
    flush_stage(c);
    if (c.map) munmap(c.map, c.map_len);
    if (c.fd >= 0) close(c.fd);
    c = Card{};
}

// A multi-block command took its first block: the card is sending (5) or receiving (6) data
// until CMD12, for as many blocks as the controller counts.
void start_run(uint32_t sector, unsigned state) {
    g.run = true;
    g.out_of_range = false;
    g.run_sector = sector;
    g.run_left = r(MMC_NBLK);
    g.card.state = state;
}

// The run's next block: false (the data phase ends in a time-out) when it lies past the card's
// end, which the card reports at CMD12.
bool run_next() {
    if (g.run_sector + 1 >= g.card.sectors) {
        g.out_of_range = true;
        g.run_left = 0;
        r(MMC_STAT) |= MMC_ST_DTO;
        return false;
    }
    g.run_sector++;
    g.run_left--;
    return true;
}

// The answer of the card to one command; false when it does not answer (a time-out).
bool card_command(unsigned index, uint32_t arg) {
    Card& c = g.card;
    bool app = c.app;
    c.app = false;
    c.commands++;
    if (app) {
        switch (index) {
        case 41:
            if (!c.never_ready && ++c.init_polls >= 2) c.state = 1;
            respond32(0x00FF8000u | (c.state == 1 ? 0x80000000u : 0));
            return true;
        case 51: {
            static const uint8_t scr[8] = {0x02, 0x05, 0, 0, 0, 0, 0, 0};
            memcpy(g.fifo, scr, 8);
            g.fifo_len = 8;
            g.fifo_pos = 0;
            g.polled = true;
            respond32(card_status());
            return true;
        }
        case 6:
            respond32(card_status());
            return true;
        default:
            break;
        }
    }
    switch (index) {
    case 0:
        c.state = 0;
        c.init_polls = 0;
        return true;
    case 55:
        if (c.mmc) return false;
        c.app = true;
        respond32(card_status());
        return true;
    case 1:
        if (!c.mmc) return false;
        if (!c.never_ready && ++c.init_polls >= 2) c.state = 1;
        respond32(0x00FF8000u | (c.state == 1 ? 0x80000000u : 0));
        return true;
    case 2:
        if (c.state != 1) return false;
        c.state = 2;
        respond128(c.cid);
        return true;
    case 3:
        if (c.state != 2) return false;
        c.state = 3;
        if (c.mmc) {
            c.rca = uint16_t(arg >> 16);
            respond32(card_status());
        } else {
            c.rca = 0xB368;
            respond32(uint32_t(c.rca) << 16 | 0x0500);
        }
        return true;
    case 9:
        if (c.state != 3) return false;
        respond128(c.csd);
        return true;
    case 7:
        c.state = (arg >> 16) == c.rca ? 4 : 3;
        respond32(card_status());
        return true;
    case 13:
        if (c.state == 7) c.state = 4; // programming ends by the next poll
        respond32(card_status());
        return true;
    case 16:
        respond32(card_status());
        return true;
    case 17:
    case 18: {
        if (c.state != 4) return false;
        uint32_t sector = arg / 512;
        if (sector >= c.sectors) {
            respond32(card_status() | 0x80000000u); // OUT_OF_RANGE
            return true;
        }
        if (!load_sector(c, sector)) memset(g.fifo, 0, 512);
        g.fifo_len = 512;
        c.reads++;
        respond32(card_status());
        if (index == 18) start_run(sector, 5);
        return true;
    }
    case 24:
    case 25: {
        if (c.state != 4) return false;
        uint32_t sector = arg / 512;
        if (sector >= c.sectors) {
            respond32(card_status() | 0x80000000u);
            return true;
        }
        if (c.read_only) {
            respond32(card_status() | (1u << 26)); // WP_VIOLATION
            return true;
        }
        g.tx_sector = sector;
        g.fifo_len = 512;
        g.fifo_pos = 0;
        g.tx = true;
        respond32(card_status());
        if (index == 25) start_run(sector, 6);
        return true;
    }
    case 12: {
        // The end of a run: sending-data goes back to transfer, receiving-data to programming.
        if (c.state != 5 && c.state != 6) return false;
        c.state = c.state == 5 ? 4 : 7;
        respond32(card_status() | (g.out_of_range ? 0x80000000u : 0));
        g.run = g.out_of_range = false;
        g.run_left = 0;
        return true;
    }
    default:
        return false;
    }
}

// Whether the read command's blocks (one, or the controller's block count for a run) include
// the sector.
bool reads_sector(unsigned index, uint32_t arg, uint32_t sector) {
    uint64_t first = arg / 512, count = index == 18 ? uint64_t(r(MMC_NBLK)) + 1 : 1;
    return sector >= first && sector < first + count;
}

void command(uint16_t word) {
    unsigned index = word & 0x3F;
    uint32_t arg = uint32_t(r(MMC_ARGH)) << 16 | r(MMC_ARGL);
    flush_stage(g.card); // a command ends a data phase the host gave up
    g.rx = g.tx = g.polled = g.dma_stalled = false;
    dma_request(MMC_DMA_RX_REQUEST, false);
    dma_request(MMC_DMA_TX_REQUEST, false);
    bool powered = r(MMC_CON) & 0x800;
    if (word == 0x80 && powered) { // initialisation clocks
        r(MMC_STAT) |= MMC_ST_EOC;
        update_irq();
        return;
    }
    SdFault fault = g.fault;
    if (fault != SdFault::DataTimeout && fault != SdFault::DmaStall) g.fault = SdFault::None;
    if (fault == SdFault::NoAnswer) return; // neither a response nor a time-out: no interrupt
    if (!powered || g.card.fd < 0 || fault == SdFault::CommandTimeout) {
        r(MMC_STAT) |= MMC_ST_CTO;
        update_irq();
        return;
    }
    if (!card_command(index, arg)) {
        r(MMC_STAT) |= MMC_ST_CTO;
    } else if (fault == SdFault::CommandCrc) {
        r(MMC_STAT) |= MMC_ST_CCRC | MMC_ST_EOC;
    } else {
        r(MMC_STAT) |= MMC_ST_EOC;
        bool read = index == 17 || index == 18, write = index == 24 || index == 25;
        bool data = (read || write) && g.fifo_len == 512 && !(r(MMC_RSP0 + 14) & 0x8000) &&
                    !(r(MMC_RSP0 + 14) & 0x0400);
        if (data && fault == SdFault::DmaStall) {
            g.fault = SdFault::None;
            g.dma_stalled = true;
        }
        if (fault == SdFault::None && data && read && g.fail_reads_left &&
            reads_sector(index, arg, g.fail_sector)) {
            g.fail_reads_left--;
            fault = SdFault::DataTimeout;
        }
        if (data && fault == SdFault::DataTimeout) {
            g.fault = SdFault::None;
            r(MMC_STAT) |= MMC_ST_DTO;
            g.fifo_len = 0;
            g.tx = false;
        } else if (read && data) {
            data_ready_rx();
        } else if (write && g.tx && (r(MMC_BUF) & 0x80)) {
            request_dma(MMC_DMA_TX_REQUEST);
        } else if (g.polled) {
            r(MMC_STAT) |= MMC_ST_AF;
        }
    }
    update_irq();
}

// The buffer's last word was read: the run's next block comes in, or the data phase ends.
void read_done() {
    dma_request(MMC_DMA_RX_REQUEST, false);
    if (g.rx && g.run && g.run_left) {
        if (run_next()) {
            if (!load_sector(g.card, g.run_sector)) memset(g.fifo, 0, 512);
            g.card.reads++;
            data_ready_rx();
            return;
        }
    } else if (g.rx) {
        r(MMC_STAT) |= MMC_ST_BRS;
        if (!g.run) g.card.state = 4;
    }
    g.rx = false;
    g.fifo_len = 0;
    update_irq();
}

uint16_t read_data() {
    if (g.fifo_pos + 2 > g.fifo_len || g.tx) return 0;
    uint16_t v = uint16_t(g.fifo[g.fifo_pos] | g.fifo[g.fifo_pos + 1] << 8);
    g.fifo_pos += 2;
    if (g.fifo_pos >= g.fifo_len) read_done();
    return v;
}

// count 16-bit reads of the data register into memory, as many read_data calls.
void read_data_run(uint8_t* memory, uint32_t count) {
    uint32_t bytes = count * 2, n = 0;
    if (!g.tx && g.fifo_pos < g.fifo_len) {
        n = (g.fifo_len - g.fifo_pos) & ~1u;
        if (n > bytes) n = bytes;
        memcpy(memory, g.fifo + g.fifo_pos, n);
        g.fifo_pos += n;
        if (n && g.fifo_pos >= g.fifo_len) read_done();
    }
    memset(memory + n, 0, bytes - n);
}

void write_done();

void write_data(uint16_t v) {
    if (!g.tx || g.fifo_pos + 2 > g.fifo_len) return;
    g.fifo[g.fifo_pos] = uint8_t(v);
    g.fifo[g.fifo_pos + 1] = uint8_t(v >> 8);
    g.fifo_pos += 2;
    if (g.fifo_pos >= g.fifo_len) write_done();
}

// count 16-bit writes of the data register from memory, as many write_data calls.
void write_data_run(const uint8_t* memory, uint32_t count) {
    if (!g.tx || g.fifo_pos + 2 > g.fifo_len) return;
    uint32_t n = (g.fifo_len - g.fifo_pos) & ~1u;
    if (n > count * 2) n = count * 2;
    memcpy(g.fifo + g.fifo_pos, memory, n);
    g.fifo_pos += n;
    if (g.fifo_pos >= g.fifo_len) write_done();
}

// The buffer is full: the block goes to the card, and the run's next block is asked for.
void write_done() {
    dma_request(MMC_DMA_TX_REQUEST, false);
    g.tx = false;
    g.fifo_len = 0;
    if (g.card.fd >= 0 && store_sector(g.card, g.tx_sector)) {
        g.card.writes++;
        if (g.remove_after > 0 && --g.remove_after == 0) {
            pull_card();
            r(MMC_STAT) |= g.run ? MMC_ST_DTO : MMC_ST_BRS;
        } else if (g.run && g.run_left) {
            if (run_next()) {
                g.tx_sector = g.run_sector;
                g.fifo_len = 512;
                g.fifo_pos = 0;
                g.tx = true;
                request_dma(MMC_DMA_TX_REQUEST);
                return;
            }
        } else {
            if (!g.run) g.card.state = 7;
            r(MMC_STAT) |= MMC_ST_BRS;
        }
    } else {
        r(MMC_STAT) |= MMC_ST_DTO;
    }
    // The data phase is over: its blocks are in the image before the host hears of it.
    if (!flush_stage(g.card)) r(MMC_STAT) |= MMC_ST_DTO;
    update_irq();
}

uint32_t mmc_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = off == MMC_DATA ? read_data() : off < sizeof g.reg ? r(off & ~1u) : 0;
    if (off == MMC_STAT && g.polled && g.fifo_pos < g.fifo_len) v |= MMC_ST_AF;
    models_unlock();
    return v;
}

void mmc_write(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    uint16_t v = uint16_t(value);
    switch (off) {
    case MMC_CMD:
        command(v);
        break;
    case MMC_STAT:
        r(MMC_STAT) &= uint16_t(~v);
        update_irq();
        break;
    case MMC_IE:
        r(MMC_IE) = v;
        update_irq();
        break;
    case MMC_DATA:
        write_data(v);
        break;
    case MMC_BUF:
        r(MMC_BUF) = v;
        if ((v & 0x8000) && g.rx) request_dma(MMC_DMA_RX_REQUEST);
        if ((v & 0x80) && g.tx) request_dma(MMC_DMA_TX_REQUEST);
        break;
    default:
        if (off < sizeof g.reg && off < MMC_RSP0) r(off & ~1u) = v;
        break;
    }
    models_unlock();
}

// The data register's run of elements, as that many 16-bit accesses.
void mmc_stream(void*, uint32_t off, uint8_t* memory, uint32_t count, unsigned size, bool to_device) {
    models_lock();
    for (uint32_t i = 0; i < count; i++, memory += size) {
        if (off != MMC_DATA) {
            uint32_t v = 0;
            memcpy(&v, memory, size);
            if (to_device)
                mmc_write(nullptr, off, v, size);
            else
                v = mmc_read(nullptr, off, size), memcpy(memory, &v, size);
        } else if (size == 2) {
            if (to_device)
                write_data_run(memory, count);
            else
                read_data_run(memory, count);
            break;
        } else if (to_device) {
            uint32_t v = 0;
            memcpy(&v, memory, size);
            write_data(uint16_t(v));
        } else {
            uint32_t v = read_data();
            memcpy(memory, &v, size);
        }
    }
    models_unlock();
}

// The data register takes the rest of the block being written, or gives the rest of the block
// read, before the buffer turns over (and the DMA requests change).
uint32_t mmc_room(void*, uint32_t off, unsigned size, bool to_device) {
    models_lock();
    uint32_t n = 0;
    if (off == MMC_DATA && size == 2 && g.tx == to_device && (g.tx || g.rx) &&
        g.fifo_pos < g.fifo_len)
        n = (g.fifo_len - g.fifo_pos) / 2;
    models_unlock();
    return n;
}

const DeviceOps kOps = {mmc_read, mmc_write, mmc_stream, mmc_room};

const char* const kVerbs = "insert IMAGE [mmc] [never-ready] [readonly] | remove | fail "
                           "crc|timeout|data-timeout|no-answer|dma-stall | fail-reads SECTOR "
                           "COUNT | remove-after WRITES | status";

std::string control(const std::vector<std::string>& a) {
    if (a.empty()) return std::string("error sd: ") + kVerbs;
    if (a[0] == "insert" && a.size() >= 2) {
        bool mmc = false, never = false, ro = false;
        for (size_t i = 2; i < a.size(); i++) {
            if (a[i] == "mmc")
                mmc = true;
            else if (a[i] == "never-ready")
                never = true;
            else if (a[i] == "readonly")
                ro = true;
            else
                return "error sd: unknown option " + a[i];
        }
        return sd_insert(a[1].c_str(), mmc, never, ro) ? "ok" : "error sd: cannot open " + a[1];
    }
    if (a[0] == "remove") {
        sd_remove();
        return "ok";
    }
    if (a[0] == "fail" && a.size() == 2) {
        if (a[1] == "crc")
            sd_fail_next(SdFault::CommandCrc);
        else if (a[1] == "timeout")
            sd_fail_next(SdFault::CommandTimeout);
        else if (a[1] == "data-timeout")
            sd_fail_next(SdFault::DataTimeout);
        else if (a[1] == "no-answer")
            sd_fail_next(SdFault::NoAnswer);
        else if (a[1] == "dma-stall")
            sd_fail_next(SdFault::DmaStall);
        else
            return "error sd: unknown fault " + a[1];
        return "ok";
    }
    if (a[0] == "fail-reads" && a.size() == 3) {
        char *end1 = nullptr, *end2 = nullptr;
        unsigned long sector = strtoul(a[1].c_str(), &end1, 0);
        unsigned long count = strtoul(a[2].c_str(), &end2, 0);
        if (a[1].empty() || *end1 || a[2].empty() || *end2 || sector > 0xFFFFFFFFul ||
            count > 0xFFFFFFFFul)
            return "error usage: sd " + std::string(kVerbs);
        sd_fail_reads(uint32_t(sector), uint32_t(count));
        return "ok";
    }
    if (a[0] == "remove-after" && a.size() == 2) {
        sd_remove_after_writes(strtol(a[1].c_str(), nullptr, 10));
        return "ok";
    }
    if (a[0] == "status") {
        SdCardState s = sd_card_state();
        return std::string("ok ") + (s.present ? "present" : "absent") + " state " +
               std::to_string(s.state) + " reads " + std::to_string(s.blocks_read) + " writes " +
               std::to_string(s.blocks_written);
    }
    if (a[0] == "insert" || a[0] == "fail" || a[0] == "fail-reads" || a[0] == "remove-after")
        return std::string("error usage: sd ") + kVerbs;
    return control_not_understood("sd", a[0],
                                  "insert, remove, fail, fail-reads, remove-after, status");
}

// The card (inserted, with its image and options, or removed) kept across the image's restarts.
std::string host_end(const std::vector<std::string>& a) {
    return !a.empty() && (a[0] == "insert" || a[0] == "remove") ? "card" : "";
}

} // namespace

void mmc_before_reset() {
    models_lock();
    flush_stage(g.card);
    models_unlock();
}

void mmc_model_init() {
    map_device(kMmcBase, MMC_SIZE, &kOps, nullptr, "MMC/SD host");
    control_register("sd", control, kVerbs);
    control_keep_host_ends("sd", host_end);
    if (options().sd_image) sd_insert(options().sd_image);
    // A fault of the power-on, armed before anything reads the card; a restart does not arm it
    // again.
    if (options().sd_fail_reads_count && !getenv("HANDSET_SDRAM_FD"))
        sd_fail_reads(options().sd_fail_reads_sector, options().sd_fail_reads_count);
}

bool sd_insert(const char* image, bool mmc, bool never_ready, bool read_only) {
    int fd = open(image, read_only ? O_RDONLY : O_RDWR);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    void* map = st.st_size > 0 ? mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0)
                               : MAP_FAILED;
    models_lock();
    close_card(g.card);
    g.card.fd = fd;
    if (map != MAP_FAILED) {
        g.card.map = static_cast<uint8_t*>(map);
        g.card.map_len = size_t(st.st_size);
    }
    g.card.mmc = mmc;
    g.card.never_ready = never_ready;
    g.card.read_only = read_only;
    make_registers(g.card, uint64_t(st.st_size), image);
    gpio_drive(kMmcDetectGpio, true);
    models_unlock();
    return true;
}

namespace {
void pull_card() {
    close_card(g.card);
    g.rx = g.tx = g.run = false;
    g.remove_after = -1;
    dma_request(MMC_DMA_RX_REQUEST, false);
    dma_request(MMC_DMA_TX_REQUEST, false);
    gpio_drive(kMmcDetectGpio, false);
}
} // namespace

void sd_remove() {
    models_lock();
    pull_card();
    models_unlock();
}

void sd_remove_after_writes(long n) {
    models_lock();
    g.remove_after = n > 0 ? n : -1;
    models_unlock();
}

void sd_fail_next(SdFault fault) {
    models_lock();
    g.fault = fault;
    models_unlock();
}

void sd_fail_reads(uint32_t sector, uint32_t count) {
    models_lock();
    g.fail_sector = sector;
    g.fail_reads_left = count;
    models_unlock();
}

SdCardState sd_card_state() {
    models_lock();
    flush_stage(g.card);
    SdCardState s{g.card.fd >= 0,  g.card.mmc,   g.card.state,
                  g.card.commands, g.card.reads, g.card.writes};
    models_unlock();
    return s;
}

} // namespace sim
