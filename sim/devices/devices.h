// Device models of the simulated board.
#pragma once

namespace sim {

// Clock control and the software reset (0xFFFECE00).
void clkctl_init();

// Kernel debug channel: a byte port at 0xFFFDF000 whose host end is the launcher's standard
// output, a pty or a loopback TCP port. Registers: 0x0 data (write: send a byte; read: the next
// received byte), 0x4 status (bit 0: a received byte is waiting, bit 1: ready to send).
constexpr unsigned kDebugPortBase = 0xFFFDF000u;
void dbgport_init();


// DiskOnChip flash device: a 64 KB register window at 0x0C000000 over the NAND image file
// (Options::nand_image, or the file given to doc_attach). The file holds the device's linear
// byte space; partitions 0, 1 and 2 start at 0x10000, 0x60000 and 0x5E8000, partition 2 runs to
// the end of the file. Registers (32-bit): 0x00 command, 0x04 partition, 0x08 sector, 0x0C count,
// 0x10 buffer (physical address in SDRAM), 0x14 status (0 done), 0x18 result.
constexpr unsigned kDocWindowBase = 0x0C000000u;
enum DocCommand : unsigned {
    kDocCount = 1,   // result: number of partitions
    kDocMount = 2,   // partition
    kDocInfo = 3,    // partition; result: its sectors
    kDocRead = 4,    // partition, sector, count, buffer
    kDocWrite = 5,   // partition, sector, count, buffer
    kDocErase = 6,   // partition, sector, count (pages read back as 0xFF)
    kDocSleep = 7,   // count: 1 enter deep power-down, 0 leave
};
enum DocStatus : unsigned {
    kDocOk = 0, kDocBadPartition = 1, kDocBadRange = 2, kDocIoError = 3, kDocNoMedia = 4,
    kDocAsleep = 5, kDocBadBuffer = 6, kDocBadCommand = 7,
};
void doc_init();
// Tests: attach a (different) image file; nullptr detaches.
void doc_attach(const char* path);
// Faults: a read or write touching the given linear page (512 bytes) fails; -1 clears.
void doc_fail_read_page(long page);
void doc_fail_write_page(long page);
// Power cut: after n more page writes (erased pages count), nothing reaches the file and every
// later write or erase fails; -1 clears.
void doc_power_cut_after(long n);
// Pages written or erased since the image was attached.
long doc_page_writes();
// The partition count the device reports (tests of the mount; default 3).
void doc_set_partition_count(unsigned n);

}  // namespace sim
