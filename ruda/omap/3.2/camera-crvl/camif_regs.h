// The camera interface (its FIFO, clocks, interrupt and DMA request) and the I2C controller
// through which the sensor's registers are reached, as the camera driver programs them and the
// models answer.
#pragma once

#include "ruda/omap/board/board_regs.h"
#include "ruda/port/types.h"

// Camera interface: 32-bit registers.
constexpr u32 CAMIF_PHYS = regblock::camif.phys, CAMIF_SIZE = regblock::camif.length;
enum : u32 {
    CAMIF_CTRLCLOCK = 0x00, // bits 0-2 the pixel clock divider, bit 6 sensor clock, bit 7 capture
    CAMIF_IT_STATUS = 0x04, // read clears: bit 0 frame start, bit 1 frame end, bit 4 FIFO overflow
    CAMIF_MODE = 0x08,      // see the CAMIF_MODE_* bits
    CAMIF_STATUS = 0x0C,    // bit 0 the frame signal (high while a frame is read out)
    CAMIF_CAMDATA = 0x10,   // the FIFO: two pixels a word, first pixel in the low half
    CAMIF_GPIO = 0x14,      // bit 0 the sensor's reset pin (1: held in reset)
    CAMIF_PEAK_COUNTER = 0x18, // most words the FIFO held
};
constexpr u32 CAMIF_CLOCK_SENSOR = 0x40, CAMIF_CLOCK_CAPTURE = 0x80;
constexpr u32 CAMIF_MODE_FRAME_SYNC = 0x8;    // capture starts at a frame start
constexpr u32 CAMIF_MODE_DMA = 0x100;         // the FIFO raises the DMA request
constexpr u32 CAMIF_MODE_THRESHOLD_SHIFT = 9; // bits 9-15: words for one request
constexpr u32 CAMIF_MODE_FRAME_IRQ = 0x20000; // a frame's end raises the camera line
constexpr u32 CAMIF_MODE_FIFO_ON = 0x40000;
constexpr u32 CAMIF_IT_FRAME_START = 1, CAMIF_IT_FRAME_END = 2, CAMIF_IT_OVERFLOW = 0x10;

constexpr u32 CAMIF_REQUEST = 20; // the DMA request line of the FIFO
constexpr u32 CAMIF_LINE = 63;    // the camera interface's interrupt line

// I2C controller: 16-bit registers.
constexpr u32 I2C_PHYS = regblock::i2c.phys, I2C_SIZE = regblock::i2c.length;
enum : u32 {
    I2C_SA = 0x00,   // slave address
    I2C_CNT = 0x04,  // bytes of the transfer
    I2C_DATA = 0x08, // write: next byte to send; read: next byte received
    I2C_CON = 0x0C,  // bit 15 enable, bit 9 transmit, bit 1 stop, bit 0 start (self-clearing)
    I2C_STAT = 0x10, // bit 1 no acknowledge, bit 2 access ready, bit 3 data received (1 clears)
};
constexpr u16 I2C_CON_EN = 0x8000, I2C_CON_TRX = 0x200, I2C_CON_STP = 2, I2C_CON_STT = 1;
constexpr u16 I2C_STAT_NACK = 2, I2C_STAT_ARDY = 4, I2C_STAT_RRDY = 8;

// Board lines: the sensor's power (GPIO 79, high = on) and the flash LED (GPIO 8).
constexpr u32 CAM_POWER_GPIO = 79, CAM_FLASH_GPIO = 8;
constexpr u32 CAM_SENSOR_ADDRESS = 0x30;

// Sensor registers the driver and the model share.
enum : u32 {
    OV_GAIN = 0x00, // analogue gain: bits 7-4 each double it, bits 3-0 add sixteenths
    OV_AECL = 0x04, // COM1: exposure bits 1-0
    OV_COM2 = 0x09, // bit 4 soft sleep (no output)
    OV_PID = 0x0A,
    OV_VER = 0x0B,
    OV_COM3 = 0x0C,
    OV_AEC = 0x10,   // exposure bits 9-2
    OV_CLKRC = 0x11, // pixel clock divider - 1 (bits 0-5)
    OV_COM7 = 0x12,  // bit 7 reset, bits 3-6 size, bit 2 RGB565 (else YUYV)
    OV_COM8 = 0x13,  // bit 2 automatic gain (the gain register is the sensor's own then)
    OV_AEW = 0x24,   // exposure target (brightness)
    OV_ADVFL = 0x2D, // extra lines per frame, low and high byte
    OV_ADVFH = 0x2E,
    OV_TSLB = 0x3A,  // effects
    OV_COM11 = 0x3B, // bits 4-3 metering, bit 7 night mode, bit 0 banding filter
    OV_FIXCOLOR = 0x67,
    OV_AECH = 0xA1, // exposure bits 15-10
};
constexpr u8 OV_COM7_RESET = 0x80, OV_COM7_RGB = 0x04;
constexpr u8 OV_SIZE_SXGA = 0x00, OV_SIZE_VGA = 0x40, OV_SIZE_CIF = 0x20, OV_SIZE_QVGA = 0x10,
             OV_SIZE_QCIF = 0x08;
constexpr u8 OV_COM2_SLEEP = 0x10;
constexpr u8 OV_COM8_AGC = 0x04;
// Frames of 1000 lines (plus the extra lines) at 30000 lines per second over the divider.
constexpr u32 OV_LINES = 1000, OV_LINES_PER_SECOND = 30000;
