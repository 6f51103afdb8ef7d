// The card's initialisation sequence, selection, and transfers of single sectors and of runs.
#include <zlib.h>

#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/print/print.h"
#include "ruda/port/sd/sd.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kSecond = 6500000;
constexpr u32 kSdByteAddressedSectors = 1u << 23; // 4 GB of 512-byte sectors

// Bits hi..lo of a 128-bit register given as 16 bytes from the most significant.
u32 bits(const u8* reg, u32 hi, u32 lo) {
    u32 v = 0;
    for (u32 bit = hi + 1; bit-- > lo;)
        v = v << 1 | ((reg[15 - bit / 8] >> (bit % 8)) & 1);
    return v;
}

void decode_csd(SdCard* c, const u8* r) {
    u8* f = c->csd;
    f[CSD_STRUCTURE] = u8(bits(r, 127, 126));
    f[CSD_SPEC_VERSION] = u8(bits(r, 125, 122));
    f[CSD_TAAC] = u8(bits(r, 119, 112));
    f[CSD_NSAC] = u8(bits(r, 111, 104));
    f[CSD_TRAN_SPEED] = u8(bits(r, 103, 96));
    u32 ccc = bits(r, 95, 84);
    f[CSD_CCC_LOW] = u8(ccc);
    f[CSD_CCC_HIGH] = u8(ccc >> 8);
    f[CSD_READ_BL_LEN] = u8(bits(r, 83, 80));
    f[CSD_READ_BL_PARTIAL] = u8(bits(r, 79, 79));
    f[CSD_WRITE_BLK_MISALIGN] = u8(bits(r, 78, 78));
    f[CSD_READ_BLK_MISALIGN] = u8(bits(r, 77, 77));
    f[CSD_DSR_IMP] = u8(bits(r, 76, 76));
    u32 csize = bits(r, 73, 62);
    f[CSD_C_SIZE_LOW] = u8(csize);
    f[CSD_C_SIZE_HIGH] = u8(csize >> 8);
    f[CSD_VDD_R_CURR_MIN] = u8(bits(r, 61, 59));
    f[CSD_VDD_R_CURR_MAX] = u8(bits(r, 58, 56));
    f[CSD_VDD_W_CURR_MIN] = u8(bits(r, 55, 53));
    f[CSD_VDD_W_CURR_MAX] = u8(bits(r, 52, 50));
    f[CSD_C_SIZE_MULT] = u8(bits(r, 49, 47));
    f[CSD_ERASE_GRP_SIZE] = u8(bits(r, 46, 42));
    f[CSD_ERASE_GRP_MULT] = u8(bits(r, 41, 37));
    f[CSD_WP_GRP_SIZE] = u8(bits(r, 36, 32));
    f[CSD_WP_GRP_ENABLE] = u8(bits(r, 31, 31));
    f[CSD_DEFAULT_ECC] = u8(bits(r, 30, 29));
    f[CSD_R2W_FACTOR] = u8(bits(r, 28, 26));
    f[CSD_WRITE_BL_LEN] = u8(bits(r, 25, 22));
    f[CSD_WRITE_BL_PARTIAL] = u8(bits(r, 21, 21));
    f[CSD_FILE_FORMAT_GRP] = u8(bits(r, 15, 15));
    f[CSD_COPY] = u8(bits(r, 14, 14));
    f[CSD_PERM_WP] = u8(bits(r, 13, 13));
    f[CSD_TMP_WP] = u8(bits(r, 12, 12));
    f[CSD_FILE_FORMAT] = u8(bits(r, 11, 10));
    f[CSD_ECC] = u8(bits(r, 9, 8));
}

// The CID record from the 17 reply bytes of CMD2.
void build_cid(SdCard* c, const u8* reply) {
    u8* d = c->cid;
    memset(d, 0, 17);
    d[1] = reply[15];
    d[3] = reply[14];
    d[4] = reply[13];
    d[5] = reply[12];
    d[6] = reply[11];
    d[7] = reply[10];
    memcpy(d + 8, reply + 4, 5);
    d[14] = reply[3];
    d[15] = reply[2];
    d[16] = reply[1];
}

bool past(u64 deadline) {
    return ticks_now() > deadline;
}

ErrorCode fail(SdCard* c) {
    sdhost_release(&c->host);
    c->flags &= ~kSdHostPowered;
    return kSdNotResponding;
}

ErrorCode retry3(ErrorCode (*f)(SdHost*, u32, u32, u8*), SdHost* h, u32 index, u32 arg, u8* r) {
    ErrorCode e = 0;
    for (u32 i = 0; i < 3; i++)
        if (!(e = f(h, index, arg, r))) break;
    return e;
}

u32 op_sectors(BlockDevice* d) {
    return reinterpret_cast<SdCard*>(d)->sector_count;
}
u32 op_sector_size(BlockDevice* d) {
    return reinterpret_cast<SdCard*>(d)->block_length;
}
u32 op_media_id(BlockDevice* d) {
    u32 crc = u32(crc32(0, reinterpret_cast<SdCard*>(d)->cid, 17));
    return crc ? crc : 1;
}
ErrorCode op_read(BlockDevice* d, u32 sector, void* out) {
    return sd_read(reinterpret_cast<SdCard*>(d), sector, 1, out);
}
ErrorCode op_write(BlockDevice* d, u32 sector, const void* in) {
    return sd_write(reinterpret_cast<SdCard*>(d), sector, 1, in);
}
ErrorCode op_read_multi(BlockDevice* d, u32 sector, u32 count, void* out) {
    return sd_read(reinterpret_cast<SdCard*>(d), sector, count, out);
}
ErrorCode op_write_multi(BlockDevice* d, u32 sector, u32 count, const void* in) {
    return sd_write(reinterpret_cast<SdCard*>(d), sector, count, in);
}

// Selection before a transfer: the card in the transfer state.
ErrorCode sd_select(SdCard* c) {
    u8 r[6];
    if (c->state == 4) return 0;
    if (c->state == 3) {
        ErrorCode e = retry3(sdhost_cmd_busy, &c->host, 7, u32(c->rca) << 16, r);
        if (!e) c->state = 4;
        return e;
    }
    if (c->state == 7) {
        u64 deadline = ticks_now() + kSecond;
        for (;;) {
            u64 started = ticks_now();
            if (ErrorCode e = retry3(sdhost_cmd, &c->host, 13, u32(c->rca) << 16, r)) return e;
            u32 status = u32(r[1]) << 24 | u32(r[2]) << 16 | u32(r[3]) << 8 | r[4];
            if ((status >> 9 & 0xF) == 4) {
                c->state = 4;
                return 0;
            }
            if (started > deadline) return kSdError;
            sleep_ticks(65000);
        }
    }
    kprintf("sdc->state <%d>\n", c->state);
    return kSdError;
}

ErrorCode transfer(SdCard* c, u32 sector, u32 count, void* buffer, bool write) {
    deviceActivity(c->device, 100);
    lock_acquire(&c->lock);
    ErrorCode e = 0;
    if (write && c->block.write_protected) e = kSdWriteProtect;
    if (!e) e = sd_select(c);
    if (!e && (count == 0 ? u64(sector) : u64(sector) + count - 1) >= c->sector_count)
        e = kSdBadLba;
    if (!e && !c->block_length_set) {
        u8 r[6];
        e = retry3(sdhost_cmd, &c->host, 16, 512, r);
        if (!e) e = sdhost_dmabuf(&c->host, 512);
        if (!e) {
            c->block_length_set = 1;
            c->block_length = 512;
            // Room for whole runs; without it runs are as long as the buffer allows.
            sdhost_dmabuf_run(&c->host, kSdHostRunBlocks);
        }
    }
    if (!e && count <= 1) {
        if (write) c->state = 7; // the next selection waits for programming to end
        for (u32 i = 0; i < 3; i++) {
            e = write ? sdhost_write_blocks(&c->host, sector * 512, buffer)
                      : sdhost_read_blocks(&c->host, sector * 512, buffer);
            if (!e) break;
        }
    }
    // More than one sector: multi-block runs as long as the bounce buffer holds. A run leaves
    // the card to be selected again (for a write, after its programming).
    u8* at = static_cast<u8*>(buffer);
    for (u32 done = 0; !e && count > 1 && done < count;) {
        u32 n = count - done, limit = sdhost_run_limit(&c->host);
        if (n > limit) n = limit;
        if (!n) {
            e = kSdError;
            break;
        }
        if (done && (e = sd_select(c))) break;
        u32 address = (sector + done) * 512;
        for (u32 i = 0; i < 3; i++) {
            // A failed run was stopped: the card is selected again (after its programming).
            if (i && (e = sd_select(c))) break;
            c->state = 7;
            e = n == 1 ? (write ? sdhost_write_blocks(&c->host, address, at)
                                : sdhost_read_blocks(&c->host, address, at))
                       : (write ? sdhost_write_run(&c->host, address, n, at)
                                : sdhost_read_run(&c->host, address, n, at));
            if (!e) break;
        }
        done += n;
        at += n * 512;
    }
    lock_release(&c->lock);
    return e;
}

} // namespace

u32 sd_tran_speed_rate(u8 ts) {
    static const u32 kUnits[8] = {100, 1000, 10000, 100000, 0, 0, 0, 0};
    static const u32 kValues[16] = {0,    1000, 1200, 1300, 1500, 2000, 2500, 3000,
                                    3500, 4000, 4500, 5000, 5500, 6000, 7000, 8000};
    return kUnits[ts & 7] * kValues[(ts >> 3) & 15];
}

ErrorCode sd_card_init(SdCard* c) {
    SdHost* h = &c->host;
    u32 base = h->base, line = h->line;
    c->ocr = 0;
    memset(c->cid, 0, sizeof c->cid);
    c->rca = 0;
    memset(c->csd, 0, sizeof c->csd);
    c->bus_clock = c->sector_count = c->state = c->block_length = 0;
    c->block_length_set = c->mmc = c->bus4 = 0;
    c->host4 = 1;
    memset(h, 0, sizeof *h);
    if (sdhost_init(h, base, line)) return fail(c);
    c->flags |= kSdHostPowered;
    u64 deadline = ticks_now() + kSecond;
    u8 r[18];
    ErrorCode last55 = sdhost_cmd(h, 55, 0, r);
    if (!last55) {
        c->mmc = 0;
        for (;;) {
            if (!last55) {
                if (!sdhost_cmd_r3(h, 41, 0x00FF8000u, r)) {
                    c->ocr = u32(r[1]) << 24 | u32(r[2]) << 16 | u32(r[3]) << 8 | r[4];
                    if (c->ocr & 0x80000000u) break;
                }
            }
            if (past(deadline)) {
                kprintf("SD: SD card not responding to ACMD41\n");
                return fail(c);
            }
            sleep_ticks(325000);
            last55 = sdhost_cmd(h, 55, 0, r);
        }
    } else {
        c->mmc = 1;
        for (;;) {
            if (!sdhost_cmd_r3(h, 1, 0x00FF8000u, r)) {
                c->ocr = u32(r[1]) << 24 | u32(r[2]) << 16 | u32(r[3]) << 8 | r[4];
                if (c->ocr & 0x80000000u) break;
            }
            if (past(deadline)) {
                kprintf("SD: MMC card not responding to CMD1\n");
                return fail(c);
            }
            sleep_ticks(325000);
        }
    }
    c->state = 1;
    if (ErrorCode e = sdhost_cmd_long(h, 2, 0, r)) {
        kprintf("SD: CMD2 %R\n", e);
        return fail(c);
    }
    build_cid(c, r);
    c->state = 2;
    ErrorCode e = c->mmc ? sdhost_cmd(h, 3, 0x10000, r) : sdhost_cmd_r6(h, 3, 0x10000, r);
    if (e) {
        kprintf("SD: CMD3 %R\n", e);
        return fail(c);
    }
    c->rca = c->mmc ? 1 : u16(r[1] << 8 | r[2]);
    c->state = 3;
    if ((e = sdhost_cmd_long(h, 9, u32(c->rca) << 16, r))) {
        kprintf("SD: CMD9 %R\n", e);
        return fail(c);
    }
    decode_csd(c, r + 1);
    u32 rate = sd_tran_speed_rate(c->csd[CSD_TRAN_SPEED]);
    if (!rate) {
        kprintf("SD: error - unrecognized card speed 0x%02x\n", c->csd[CSD_TRAN_SPEED]);
        rate = 1;
    }
    c->bus_clock = rate > 399999 ? rate : 400000;
    sdhost_setclock(h, c->bus_clock);
    u32 csize = c->csd[CSD_C_SIZE_LOW] | u32(c->csd[CSD_C_SIZE_HIGH]) << 8;
    u32 bl = c->csd[CSD_READ_BL_LEN] < 9 ? 9 : c->csd[CSD_READ_BL_LEN];
    c->sector_count = ((csize + 1) << (c->csd[CSD_C_SIZE_MULT] + 2)) << (bl - 9);
    // Transfers address the card by byte in 32 bits: a card that claims more is used up to there,
    // so that no sector number wraps round to another sector.
    if (c->sector_count > kSdByteAddressedSectors) {
        kprintf("SD: card claims %u sectors, using the first %u\n", unsigned(c->sector_count),
                unsigned(kSdByteAddressedSectors));
        c->sector_count = kSdByteAddressedSectors;
    }
    if (!c->mmc && c->host4) {
        u8 scr[8];
        if ((e = sd_select(c)) || (e = sdhost_cmd(h, 55, u32(c->rca) << 16, r)) ||
            (e = sdhost_cmd_read(h, 51, 8, scr)))
            return fail(c);
        if (scr[1] & 4) {
            if ((e = sd_select(c)) || (e = sdhost_cmd(h, 55, u32(c->rca) << 16, r)) ||
                (e = sdhost_cmd(h, 6, 2, r)))
                return fail(c);
            c->bus4 = 1;
            h->bus4 = 1;
        }
    }
    c->flags |= kSdReady;
    return 0;
}

ErrorCode sd_read(SdCard* c, u32 sector, u32 count, void* buffer) {
    return transfer(c, sector, count, buffer, false);
}

ErrorCode sd_write(SdCard* c, u32 sector, u32 count, const void* buffer) {
    return transfer(c, sector, count, const_cast<void*>(buffer), true);
}

void sd_ops_fill(SdCard* c) {
    c->block.read = op_read;
    c->block.write = op_write;
    c->block.read_multi = op_read_multi;
    c->block.write_multi = op_write_multi;
    c->block.sector_count = op_sectors;
    c->block.sector_size = op_sector_size;
    c->block.media_id = op_media_id;
}
