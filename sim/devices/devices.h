// Device models of the simulated board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ruda/omap/board/board_regs.h"
#include "ruda/hw/vid/lcdcore-arm/lcd_regs.h"
#include "ruda/omap/keypad/keypad_regs.h"
#include "ruda/omap/sd/mmc_regs.h"

namespace sim {

// Clock control and the software reset (registers in ruda/omap/board/clock_regs.h; DPLL1 locks as
// soon as it is enabled).
void clkctl_init();

// Kernel debug channel: a byte port at 0xFFFDF000 whose host end is the launcher's standard
// output, a pty or a loopback TCP port (registers in ruda/omap/debug/dbgport_regs.h).
void dbgport_init();

// The engineering host port at 0xFFFDE000 (sim/devices/hostlink.cpp): command lines from the
// control socket's "net ..." words, polled and answered by the handset (registers in
// ruda/omap/hostlink/hostlink_regs.h).
void hostlink_model_init();
// A command line for the handset's own software over the engineering host port ("DEVICE ARGS"),
// and its answer; waits up to 5 s.
std::string hostlink_command(const std::string& device, const std::vector<std::string>& args);

// Plain register files (no behaviour beyond storing what is written): the MPU I/O block, the
// pin configuration block, the SDRAM controller (configuration word at 0x20 shows the SDRAM
// size) and the other blocks that the kernel maps but does not drive.
void regfiles_init();
uint32_t regfile_peek(uint32_t phys_addr); // a stored 32-bit word, for tests

// Interrupt controllers: level 1 at 0xFFFECB00 (lines 0-31) and level 2 at 0xFFFE0000 (two banks
// of 0x100, lines 32-95). Registers of each bank: status 0 (writing clears the bits written as
// 0), mask 4, control 0x18, level registers 0x1C + 4 * bit (bit 0: route to FIQ, bit 1:
// level-sensitive), 0x9C and 0xA0 plain words. The level-2 output is the input of level-1 line 1.
void intc_init();
// Drive a device's interrupt input (lines 0-95): an edge-sensitive line latches on the rising
// edge, a level-sensitive line stays pending while the input is high.
void intc_set_input(unsigned line, bool level);
void intc_pulse(unsigned line); // a rising edge and back to low
struct IntcBankState {
    uint32_t status, mask, input, level_bits; // level_bits: bit set = level-sensitive
};
IntcBankState intc_state(unsigned bank); // bank 0: level 1; 1 and 2: the level-2 banks

// MPU timers 1 to 3 at 0xFFFEC500 (0x100 apart): control 0 (bit 0 start, bit 1 auto-reload,
// bit 5 clock enable), load 4, counter 8 (counting down at 6.5 MHz). Timer 2 raises level-1
// line 30 when it expires.
void mputimer_init();
struct MpuTimerState {
    uint32_t control, load, counter;
    bool running;
    uint64_t expiry_tick; // tick at which a running one-shot timer reaches 0
    uint32_t expiries;    // one-shot expiries so far
};
MpuTimerState mputimer_state(unsigned timer); // 1 to 3

// Real-time clock at 0xFFFB4800: byte registers, time 0-5 and alarm 8-0xD as two BCD digits
// (seconds, minutes, hours, day, month, year of 2000-2099), control 0x10, status 0x11 (bit 0
// busy, bit 6 alarm, bit 7 power-up; written 1 clears), interrupt enables 0x12 (bit 2 every
// second on level-2 line 57, bit 3 alarm on level-2 line 58), compensation 0x13 and 0x14.
// At a restart the clock's time and registers go to the next boot, which takes them over in
// rtc_model_init (a power-on starts from the host's time).
void rtc_model_init();
void rtc_model_before_exec();
void rtc_model_set_seconds(uint64_t seconds_since_epoch);
// The clock's alarm powered the handset on: the alarm flag is set as the system finds it at start.
void rtc_model_alarm_power_on();
uint64_t rtc_model_seconds();
struct RtcState {
    uint8_t status, enables, control, comp_low, comp_high;
    uint64_t alarm_seconds; // the alarm registers as seconds since the epoch (0: invalid)
};
RtcState rtc_model_state();

// Clock gauge at 0xFFFE0800 (16-bit registers): start 0x10 (1 starts, 0 stops), status 0x14
// (bit 0 busy), 32 kHz count 0/4 and high-frequency count 8/0xC (low and high halves). It counts
// the 32768 Hz clock against a high-frequency clock of `hf_hz` (13 MHz by default); the
// high-frequency count saturates at 0x3FFFFF.
void gauge_init();
void gauge_set_clocks(double low_hz, double hf_hz);

// GPIO: six banks at 0xFFFBC000, 0x800 apart: data in 0, data out 4, direction 8 (1 = input),
// interrupt edge 0xC (1 = rising), interrupt mask 0x10 (1 = masked), interrupt status 0x14
// (written 1 clears). Banks 0, 1, 2, 4, 5 interrupt on level-1 lines 6, 7, 8, 17, 18, bank 3 on
// level-2 line 42.
void gpio_model_init();
// The level that the outside world drives on a line (0-191); an input latches its edge.
void gpio_drive(unsigned line, bool level);
// Called (under the models' lock) for each output line whose level the handset drives anew.
using GpioOutputHook = void (*)(unsigned line, bool level);
void gpio_output_hook(GpioOutputHook hook);
struct GpioBankState {
    uint32_t data_in, data_out, direction, edge, mask, status;
};
GpioBankState gpio_bank_state(unsigned bank);
// The charger's control words (power.cpp): device "power", verbs "ac on|off" (the USB cable, as
// "usb cable in|out") and "state".
void power_model_init();
// The lights and the vibrator as the control socket reports them (lights.cpp): device "lights",
// verbs "state" and "gpio LINE...".
void lights_model_init();

// One lock for all interrupt-carrying models (controllers, timers, clock, GPIO): they call each
// other while holding it.
void models_lock();
void models_unlock();

// A model's host end on a TCP port: a socket listening on 127.0.0.1:port (one connection
// waiting at a time), or -1 when the port cannot be had.
int listen_loopback(int port);

// DiskOnChip flash device: its register window (regblock::doc_window, registers in
// kits/flashkit/doc_regs.h) over the NAND image file (Options::nand_image, or the file given to
// doc_attach). The file holds the device's linear byte space; partition 2 runs to the end of the
// file.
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
// Tests: every page that reaches the file from now on (its linear byte offset and its 512
// bytes as they now read, 0xFF for an erased page) is also handed to record; nullptr stops. A power cut after n
// writes leaves the file as the first n recorded pages do.
using DocPageRecorder = void (*)(uint64_t offset, const uint8_t* page, void* context);
void doc_record_writes(DocPageRecorder record, void* context);
// The partition count the device reports (tests of the mount; default 3).
void doc_set_partition_count(unsigned n);

// UARTs 1 and 2 (registers in ruda/omap/uart-omap/uart_regs.h), host ends from
// Options::uart_host, commands "uart 1|2 ..." on the control socket: "state", "cts|dsr|ri|cd
// 0|1", "error parity|framing BYTE", "error break", "error overrun". UART 1
// interrupts on level-2 line 47, UART 2 on line 48 (UART_BTUART_LINE and UART_COM2_LINE).
void uart_model_init();
// The rate UART n (0 or 1) is programmed to, 0 while disabled.
unsigned uart_model_baud(unsigned index);
// The BlueCore chip model (bluecore/) on UART 1 when that UART has no other host end: its
// end of the line, or -1. Commands "bt state", "bt snoop PATH", "bt fault short|sequence" and
// "bt remote ..." (the devices on its air) on the control socket.
int bluecore_model_attach();
// The bytes stored at offsets that are no register of the model (for regfile_peek).
bool uart_model_peek(uint32_t phys_addr, uint32_t* value);

// The infrared port (irda.cpp): UART 3's IrDA block in SIR mode (registers in
// ruda/omap/3.2/irda-730/irda_regs.h) on level-2 line 46; the air is a host end set on the control
// socket ("irda air tcp:PORT|pty|none") carrying SIR-wrapped frames; "irda state" shows the rate
// and the frame counts, "irda overrun" and "irda underrun" inject the two faults.
void irda_model_init();

// Security accelerators: the hash engine, the DES engine and the random-number generator, with
// the registers of ruda/omap/engines/engines_regs.h.
void engines_init();
// Final partial words fed to the hash engine with bits set past the run's byte count.
unsigned hash_engine_stray_words();

// The GSM modem processor with its firmware (sim/devices/modem/): the mailbox register area and
// the modem's memory-management unit (registers in ruda/omap/3.2/gsm-omap/gsm_regs.h),
// interrupting on level-1 line 4. It starts when the control register gets a size value with bit 0
// while the code memory holds a vector table, asks for its file-system image on mailbox 1, answers
// the commands, and serves AT commands on channel 0 and an echo on the other channels. On the
// control socket: "modem state", "at" (the interpreter's state), "abort OFF LEN" (an abort report
// with the dump range), "ffs-size N" (the image size it asks for), "battery MV", "hold" (the next
// start keeps its image request back), "request" (sends it) and "command CODE" (how many commands
// of that code came and octet 4 of the last one).
constexpr unsigned kModemDefaultFfsSize = 0x4000;
void modem_model_init();

} // namespace sim

namespace sim {

// Physical accesses of a DMA engine: a device's register block, else SDRAM (others read 0).
uint32_t bus_phys_read(uint32_t pa, unsigned size);
void bus_phys_write(uint32_t pa, uint32_t value, unsigned size);
// count elements at the device register pa through its stream operation; false (nothing moved)
// when pa is memory or its device has none.
bool bus_phys_stream(uint32_t pa, uint8_t* memory, uint32_t count, unsigned size, bool to_device);
// The elements the device register pa takes or gives in a row now (its stream_room; 0 without).
uint32_t bus_phys_stream_room(uint32_t pa, unsigned size, bool to_device);

// System DMA controller at 0xFFFED800: 16 logical channels of 0x40 bytes (16-bit registers:
// CSDP 0, CCR 2, CICR 4, CSR 6 (read clears), CSSA 8/0xA, CDSA 0xC/0xE, CEN 0x10, CFN 0x12,
// CSFI 0x14, CSEI 0x16, CSAC 0x18, CDAC 0x1A, CDEI 0x1C, CDFI 0x1E, 0x20-0x24, CLNK_CTRL 0x28,
// LCH_CTRL 0x2A, CCDEN 0x2C), the global control 0x400 and the compatibility register 0x404.
// CCR: bits 0-4 the request line it follows (0: none, the block moves at once), 5 a request
// moves a frame (else an element), 7 enable, 12-13 and 14-15 source and destination address
// modes (0 constant, 1 post-increment, 2 single-index, 3 double-index). CSDP bits 0-1: the
// element size (8, 16, 32 bits). A finished block sets CSR bit 5, clears the enable bit and,
// with CICR bit 5, raises the channel's line (0: 19, 1: 20, 2-5: 21-24, 6-15: 85-94).
// CLNK_CTRL: bit 15 links the channel to the one in bits 0-3, which starts when its block ends
// (bit 14 stops the link).
constexpr unsigned kDmaBase = regblock::dma.phys;
void dma_model_init();
// A device's request line (1-31): while it is raised, the channels that follow it move data.
void dma_request(unsigned line, bool raised);
struct DmaChannelState {
    uint16_t ccr, csr_sticky, cen, cfn;
    uint32_t elements_moved; // since the last enable
    uint32_t blocks_done;
};
DmaChannelState dma_channel_state(unsigned channel);
unsigned dma_channel_line(unsigned channel);

// MMC/SD host controller at 0xFFFB7800 (16-bit registers: CMD 0, ARGL 4, ARGH 8, CON 0xC,
// STAT 0x10 (written 1 clears), IE 0x14, CTO 0x18, DTO 0x1C, DATA 0x20, BLEN 0x24, NBLK 0x28,
// BUF 0x2C, SDIO 0x34, RSP0-RSP7 0x40-0x5C) with one card slot. Its interrupt is line 0x37 (on
// the level-2 controller); its receive and transmit DMA requests are lines 22 and 21. The card
// detect switch drives GPIO 134 (high: a card is in). The card is an image file; its CID, CSD and
// SCR are made from the image's size. Control verbs (device "sd"): insert IMAGE [mmc] [never-ready]
// [readonly], remove, fail crc|timeout|data-timeout|no-answer|dma-stall (the next command, or
// for the data faults the next block transfer), fail-reads SECTOR COUNT (the next COUNT read
// commands whose blocks include SECTOR end in a data time-out), remove-after WRITES, status. "no-answer": the
// controller reports nothing at all for the command (no status bit, no interrupt); "dma-stall":
// the block's data never reaches the DMA controller, so its channel never completes.
constexpr unsigned kMmcBase = kMmcPhysBase;
constexpr unsigned kMmcLine = kMmcIrq;
constexpr unsigned kMmcDetectGpio = MMC_DETECT_GPIO;
void mmc_model_init();
// Tests: the same verbs without the socket.
bool sd_insert(const char* image, bool mmc = false, bool never_ready = false,
               bool read_only = false);
void sd_remove();
enum class SdFault { None, CommandCrc, CommandTimeout, DataTimeout, NoAnswer, DmaStall };
void sd_fail_next(SdFault fault);
// The next count reads of blocks that include the sector end in a data time-out (0: none).
void sd_fail_reads(uint32_t sector, uint32_t count);
// The card is pulled out right after its n-th next block write (a removal during a write).
void sd_remove_after_writes(long n);
struct SdCardState {
    bool present, mmc;
    unsigned state; // SD card state: 0 idle ... 4 transfer, 7 programming
    uint32_t commands, blocks_read, blocks_written;
};
SdCardState sd_card_state();

// LCD controller at 0xFFFEC000 (32-bit registers: control 0 (bit 0 enable), timing 4, 8, 0xC,
// status 0x10 (bit 0 frame done; written 1 clears)) and its LCD DMA channel at 0xFFFEE3C0
// (16-bit registers: parameters 0, channel control 2 (bit 7 enable), LCD control 4 (bit 6: the
// internal-memory port), block-1 and block-2 top/bottom addresses 8-0x16, indexes and counts
// 0x18-0x26 and 0x34/0x36). The panel shows the frame upright when the channel scans it from
// its last pixel back to its first (the panel is mounted turned). Control verbs: device "lcd".
constexpr unsigned kLcdBase = regblock::lcd.phys, kLcdDmaBase = regblock::dma.phys + LCD_DMA_WINDOW;
void lcd_model_init();
// The panel on the GPIO command link (sim/devices/panel.cpp).
enum class PanelType { Toppoly, Sony };
struct PanelStatus {
    PanelType type;
    std::string state; // on, standby, asleep, reset, off
    uint32_t frames, writes, errors;
    std::string last_error;
    uint8_t regs[256];
};
void panel_model_init(PanelType type);
// The uWire controller and its four chip-select devices (sim/devices/uwire.cpp).
void uwire_model_init();
void panel_set_type(PanelType type);
PanelStatus panel_status();
// The picture a person sees, row by row (RGB565); "" or why there is none.
std::string lcd_frame(std::vector<uint16_t>* out, unsigned* width, unsigned* height);
// The LCD console's text lines read off the screen (lcd_text.cpp), the last empty ones dropped;
// an empty reply, else why there is none.
std::string lcd_text(std::vector<std::string>* lines);
struct LcdState {
    bool enabled, dma_enabled;
    uint64_t frames; // frames scanned since the start
    uint32_t timing0, timing2, status;
};
LcdState lcd_state();
// A controller that never reports frame-done (tests of the disable's wait).
void lcd_never_done(bool never);

// Keypad matrix in the MPU I/O block at 0xFFFB5000 (16-bit registers: row latch 0x08, column
// register 0x0A, keypad interrupt status 0x10, mask 0x14 (bit 0 set: masked); the block's
// other registers only store): 30 key positions (index column + 5 x row), interrupt on level-2
// line 67, the headset key (index 21) drives GPIO 82 high while held. Control verbs: "key".
constexpr unsigned kKeypadKeys = KEYPAD_KEYS;
void keypad_model_init();
int keypad_index(const char* code); // the position of a key's character or hex code; -1: none
void keypad_set(unsigned index, bool down);
void keypad_hold(unsigned index, uint32_t hold_ms); // press now, release after the hold
uint32_t keypad_down();                             // bit per position
bool keypad_model_peek(uint32_t phys_addr, uint32_t* value);

// EAC audio interface at 0xFFFE6000 with its voice codec (registers in
// ruda/omap/3.2/eac-crvl/eac_regs.h): playback and capture data registers as DMA endpoints on
// request lines 13 and 14, paced at the programmed rate; the amplifier line GPIO 67; the headset
// jack on GPIO 82 (high while a headset is in or the headset key is held). Playback frames land
// in a 16-bit stereo WAV file, capture samples come from a WAV file's first channel, a tone or
// silence. Control verbs (device "audio"): "state", "headset in|out", "playback PATH|none",
// "capture PATH|tone HZ [AMPLITUDE]|silence".
void eac_model_init();
bool headset_jack_in();

// The camera (ruda/omap/3.2/camera-crvl/camif_regs.h): the camera interface at 0xFFFE6800
// (clocks, FIFO read by DMA on request line 20, frame interrupt on line 63), its I2C controller
// at 0xFFFE7000 and the sensor at address 0x30 (powered by GPIO 79; the flash LED is GPIO 8).
// Frames of the scene (a PNG or JPEG file, or colour bars) come out at the size, format (YUYV or
// RGB565) and rate the sensor's registers set. Control verbs (device "camera"): "state",
// "source PATH|pattern", "sensor PID VER" (the identification it answers, hex).
void camera_model_init();

}  // namespace sim
