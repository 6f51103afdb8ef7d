// The camera record, its sizes and controls, the "Camera" device and the sensor: register
// access over I2C, power-up with identification, power-down.
#include <cstring>
#include <initializer_list>

#include "ruda/arm/regs.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/3.2/camera-crvl/camera_internal.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

extern constexpr CamSize cam_sizes[CAM_SIZES] = {
    {176, 144, 7}, {176, 144, 4}, {176, 144, 9},   {176, 144, 7},   {176, 144, 4},   {352, 288, 9},
    {352, 288, 7}, {352, 288, 4}, {320, 240, 9},   {320, 240, 7},   {320, 240, 4},   {640, 480, 9},
    {640, 480, 7}, {640, 480, 4}, {1280, 1024, 9}, {1280, 1024, 7}, {1280, 1024, 4},
};

namespace {

constexpr u32 kDeviceId = 0x79;
constexpr u32 kTicksPerMs = 6500;

// Control values.
const s32 kStillSizes[15] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const s32 kViewfinderSizes[2] = {0, 1};
const s32 kMetering[3] = {0, 1, 2};
const s32 kBrightness[5] = {-200, -100, 0, 100, 200};
const s32 kSensitivity[3] = {100, 200, 400};
const s32 kZoom[3] = {1, 2, 4};
const s32 kEffect[1] = {0};
const s32 kLevels[5] = {0, 25, 50, 75, 100};
const s32 kFlash[1] = {0x7FFFFFFF};
const s32 kOneValue[1] = {0};
const u16 kFrameRates[5] = {5, 8, 10, 12, 15};

u32 attribute_hook(u32) {
    return 2;
}

CamControl control(const void* values, u8 count, u8 default_index, u32 change_bit) {
    CamControl c{};
    c.count = count;
    c.default_index = default_index;
    c.current = default_index;
    c.values = ptr_word(values);
    c.setter = fn_word(camera_control_set);
    c.change_bit = change_bit;
    return c;
}

// The interface and the sensor off: clocks stopped, the sensor held in reset, its power off.
void interface_off() {
    reg_write32(camif_base() + CAMIF_CTRLCLOCK, 0);
    reg_write32(camif_base() + CAMIF_MODE, 0);
    reg_write32(camif_base() + CAMIF_GPIO, 1);
    gpio_write(CAM_POWER_GPIO, 0);
}

u32 open_hook(u32) {
    return camera_open(&camera_device);
}
u32 close_hook(u32) {
    camera_close(&camera_device);
    return 0;
}
u32 suspend_hook(u32) {
    if (camera_device.flags_a & CAM_A_POWERED) {
        camera_close(&camera_device);
        camera_state.resume_open = 1;
    }
    return 0;
}
u32 resume_hook(u32) {
    if (!camera_state.resume_open) return 0;
    camera_state.resume_open = 0;
    return camera_open(&camera_device);
}
u32 level_hook(u32, s32 level) {
    if (level == 0)
        camera_close(&camera_device);
    else if (level == 10)
        suspend_hook(0);
    else if (level == 100)
        camera_open(&camera_device);
    return 0;
}

const DeviceDescriptor kDescriptor = {
    kDeviceId,
    ptr_word("Camera"),
    110,
    fn_word(open_hook),
    fn_word(close_hook),
    fn_word(suspend_hook),
    fn_word(resume_hook),
    0,
    0,
    fn_word(level_hook),
    0,
    0,
};

// The sensor's lists: reset and the common set-up, then the tuning of colour and exposure.
const u8 kInitList[] = {
    OV_COM7,  OV_COM7_RESET, // reset (followed by 5 ms)
    OV_CLKRC, 0x01,          OV_COM2, OV_COM2_SLEEP, OV_COM7,  OV_SIZE_VGA, OV_AEW,   0x80,
    OV_COM11, 0x09,          OV_TSLB, 0x04,          OV_ADVFL, 0x00,        OV_ADVFH, 0x00,
};
const u8 kTuningList[] = {
    0x13, 0xE7, 0x14, 0x2A, 0x25, 0x70, 0x26, 0xD4, 0x4F, 0x98, 0x50,
    0x98, 0x51, 0x00, 0x52, 0x28, 0x53, 0x70, 0x54, 0x98, 0x58, 0x1A,
};

} // namespace

CamDevice camera_device;
CamState camera_state;

u32 camif_base() {
    static u32 mapped;
    if (!vm_paging_on) return CAMIF_PHYS;
    if (!mapped) {
        u32 va = vmem_map_physical_in(CAMIF_PHYS, CAMIF_SIZE, vm_kernel_space(), 3);
        if (is_error(va)) return CAMIF_PHYS;
        mapped = va;
    }
    return mapped;
}

u32 i2c_base() {
    static u32 mapped;
    if (!vm_paging_on) return I2C_PHYS;
    if (!mapped) {
        u32 va = vmem_map_physical_in(I2C_PHYS, I2C_SIZE, vm_kernel_space(), 3);
        if (is_error(va)) return I2C_PHYS;
        mapped = va;
    }
    return mapped;
}

// One transfer to the sensor; false when it was not acknowledged or never finished.
static bool i2c_run(u16 count, bool transmit, bool stop) {
    u32 b = i2c_base();
    reg_write16(b + I2C_STAT, 0xFFFF);
    reg_write16(b + I2C_SA, CAM_SENSOR_ADDRESS);
    reg_write16(b + I2C_CNT, count);
    reg_write16(b + I2C_CON, u16(I2C_CON_EN | (transmit ? I2C_CON_TRX : 0) |
                                 (stop ? I2C_CON_STP : 0) | I2C_CON_STT));
    for (u32 i = 0; i < 1000; i++) {
        u16 st = reg_read16(b + I2C_STAT);
        if (st & I2C_STAT_NACK) return false;
        if (st & I2C_STAT_ARDY) return true;
        sleep_ticks(kTicksPerMs / 10);
    }
    return false;
}

u32 cam_reg_write(u32 reg, u32 value) {
    lock_acquire(&camera_state.i2c_lock);
    u32 b = i2c_base();
    reg_write16(b + I2C_DATA, u16(reg & 0xFF));
    reg_write16(b + I2C_DATA, u16(value & 0xFF));
    bool ok = i2c_run(2, true, true);
    lock_release(&camera_state.i2c_lock);
    if (!ok) return CAM_HW_ERROR;
    if (reg == OV_COM7 && (value & OV_COM7_RESET)) sleep_ticks(5 * kTicksPerMs);
    return 0;
}

u32 cam_reg_read(u32 reg) {
    lock_acquire(&camera_state.i2c_lock);
    u32 b = i2c_base();
    reg_write16(b + I2C_DATA, u16(reg & 0xFF));
    bool ok = i2c_run(1, true, false) && i2c_run(1, false, true);
    u32 v = ok ? reg_read16(b + I2C_DATA) & 0xFF : CAM_HW_ERROR;
    lock_release(&camera_state.i2c_lock);
    return v;
}

u32 cam_reg_write_list(const u8* pairs, u32 count) {
    for (u32 i = 0; i < count; i++) {
        u32 r = cam_reg_write(pairs[2 * i], pairs[2 * i + 1]);
        if (r) return r;
    }
    return 0;
}

u32 camera_control_set(CamDevice* camera, u32 index_of_control, u32 index, u32 change_bit) {
    lock_acquire(&camera->lock);
    CamControl& c = camera->controls[index_of_control];
    bool flash_allowed = camera->flags_a & 0x6;
    if (change_bit != CAM_CHANGE_FLASH || flash_allowed) {
        c.current = u8(index);
        camera->pending |= change_bit;
    }
    lock_release(&camera->lock);
    return 1;
}

s32 camera_control_value(const CamDevice* camera, u32 index_of_control) {
    const CamControl& c = camera->controls[index_of_control];
    if (c.current >= c.count) return -1;
    return word_ptr<const s32>(c.values)[c.current];
}

u32 camera_frame_rate(const CamDevice* camera) {
    const CamControl& c = camera->frame_rate;
    u32 i = c.current < c.count ? c.current : c.default_index;
    return word_ptr<const u16>(c.values)[i];
}

const CamSize* camera_size(const CamDevice* camera, u32 index_of_control) {
    s32 v = camera_control_value(camera, index_of_control);
    if (v < 0 || u32(v) >= CAM_SIZES) v = index_of_control == CAM_STILL_SIZE ? 11 : 0;
    return &cam_sizes[v];
}

// The flash control's current index is its mode: 4 on, 2 automatic, 1 off, 254 none.
u32 camera_flash_mode(const CamDevice* camera) {
    return camera->controls[CAM_FLASH].current;
}

void camera_flash(CamDevice* camera, u32 on) {
    u32 mode = camera_flash_mode(camera);
    bool enabled = mode == CAM_FLASH_ON || mode == CAM_FLASH_AUTO;
    gpio_write(CAM_FLASH_GPIO, on && enabled ? 1 : 0);
}

u32 camera_open(CamDevice* camera) {
    if (camera->flags_a & CAM_A_POWERED) return 0;
    u32 b = camif_base();
    gpio_set_output(CAM_POWER_GPIO);
    gpio_write(CAM_POWER_GPIO, 1);
    reg_write32(b + CAMIF_CTRLCLOCK, CAMIF_CLOCK_SENSOR | 1);
    reg_write32(b + CAMIF_GPIO, 1);
    sleep_ticks(10 * kTicksPerMs);
    reg_write32(b + CAMIF_GPIO, 0);
    sleep_ticks(10 * kTicksPerMs);
    u32 r = cam_reg_write_list(kInitList, sizeof kInitList / 2);
    if (!r) r = cam_reg_write_list(kTuningList, sizeof kTuningList / 2);
    if (!r) {
        u32 com3 = cam_reg_read(OV_COM3);
        r = is_error(com3) ? com3 : cam_reg_write(OV_COM3, com3 | 1);
    }
    u32 pid = cam_reg_read(OV_PID), ver = cam_reg_read(OV_VER);
    if (r || pid != 0x96 || ver != 0x52) {
        if (!r) kprintf("unrecognized camera sensor: pid=%02x ver=%02x\n", pid, ver);
        interface_off();
        return r ? r : CAM_HW_ERROR;
    }
    // The sensor starts from its reset values: every control away from its default is
    // programmed again at the next configuration.
    lock_acquire(&camera->lock);
    for (const CamControl& k : camera->controls)
        if (k.current != k.default_index) camera->pending |= k.change_bit;
    lock_release(&camera->lock);
    camera->flags_a |= CAM_A_POWERED;
    if (camera->device) deviceLevelChanged(word_ptr<Device>(camera->device), 100);
    return 0;
}

void camera_close(CamDevice* camera) {
    if (!(camera->flags_a & CAM_A_POWERED)) return;
    camera_viewfinder_start(camera, CAM_MODE_OFF);
    camera->flags_a &= u8(~CAM_A_POWERED);
    if (camera->device) deviceLevelChanged(word_ptr<Device>(camera->device), 0);
    interface_off();
}

void camera_record_init(CamDevice* c) {
    memset(c, 0, sizeof *c);
    c->attribute_hook = fn_word(attribute_hook);
    c->controls[CAM_STILL_SIZE] = control(kStillSizes, 15, 9, CAM_CHANGE_STILL_SIZE);
    c->controls[CAM_VIEWFINDER_SIZE] = control(kViewfinderSizes, 2, 0, CAM_CHANGE_VIEWFINDER_SIZE);
    c->controls[CAM_METERING] = control(kMetering, 3, 1, CAM_CHANGE_METERING);
    c->controls[CAM_BRIGHTNESS] = control(kBrightness, 5, 2, CAM_CHANGE_BRIGHTNESS);
    c->controls[CAM_SENSITIVITY] = control(kSensitivity, 3, 0, CAM_CHANGE_SENSITIVITY);
    c->controls[CAM_ZOOM] = control(kZoom, 3, 0, CAM_CHANGE_ZOOM);
    c->controls[CAM_EFFECT] = control(kEffect, 1, 0, CAM_CHANGE_EFFECT);
    c->controls[CAM_LEVEL1] = control(kLevels, 5, 254, CAM_CHANGE_LEVEL1);
    c->controls[CAM_LEVEL2] = control(kLevels, 5, 254, CAM_CHANGE_LEVEL2);
    c->controls[CAM_LEVEL3] = control(kLevels, 5, 254, CAM_CHANGE_LEVEL3);
    c->controls[CAM_FLASH] = control(kFlash, 1, 254, CAM_CHANGE_FLASH);
    static const u32 kExtraBits[6] = {0x10000, 0x100, 0x20, 0x100000, 0x8, 0x1000};
    for (u32 i = 0; i < 6; i++)
        c->controls[CAM_EXTRA1 + i] = control(kOneValue, i < 3 ? 1 : 0, 0, kExtraBits[i]);
    c->frame_rate = control(kFrameRates, 5, 4, CAM_CHANGE_FRAME_RATE);
    strcpy(c->sensor_name, "OV9653:1280x1024");
    c->flags_a = 0x04; // capability bit 2
    c->stream_mode = CAM_MODE_OFF;
    camera_ops_install(c);
}

void camera_init() {
    camera_record_init(&camera_device);
    camera_pins_init();
    for (u32 word : {9u, 11u, 12u})
        kprintf("io_conf %d: %08ux\n", word, reg_read32(dev_base(DEV_PINCONF) + 4 * word));
    gpio_set_output(CAM_FLASH_GPIO);
    gpio_write(CAM_FLASH_GPIO, 0);
    gpio_set_output(CAM_POWER_GPIO);
    interface_off();
    Device* d = deviceRegister(&kDescriptor, 0, 0, nullptr);
    camera_device.device = ptr_word(d);
    camera_still_range_init();
}

// The camera interface's data, clock and sync pins and the I2C pair.
void camera_pins_init() {
    static const u32 kPins[] = {0x0019, 0x0099, 0x0119, 0x0029, 0x00A9};
    for (u32 p : kPins)
        pinmux_select(p);
}
