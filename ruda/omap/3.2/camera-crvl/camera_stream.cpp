// Streaming: the switch between preview into the display's viewfinder window (mode 0), the
// software path with its viewfinder thread handing frames to the camera's frame sink (mode 1)
// and off (mode 2); the flash while streaming and its exposure measure; the factory hooks.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/hw/vid/lcdcore-arm/lcd.h"
#include "ruda/omap/3.2/camera-dma/camdma.h"
#include "ruda/omap/3.2/camera-crvl/camera_internal.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kCountdown = 45, kSkipAfterRestart = 2, kFlashThreshold = 180;
constexpr s32 kViewfinderPriority = 15;
constexpr u32 kRestartChanges = CAM_CHANGE_VIEWFINDER_SIZE | CAM_CHANGE_FRAME_RATE |
                                CAM_CHANGE_SENSITIVITY | CAM_CHANGE_BRIGHTNESS;

void free_slots() {
    for (u32 i = 0; i < 2; i++) {
        CamImage& s = camera_state.slots[i];
        if (s.pixels)
            camera_free_contiguous(word_ptr(s.pixels), camera_state.slot_phys[i],
                                   camera_state.slot_bytes);
        s.pixels = 0;
    }
}

bool alloc_slots(CamDevice* c) {
    free_slots();
    const CamSize* size = camera_size(c, CAM_VIEWFINDER_SIZE);
    u32 bytes = size->width * size->height * 2;
    camera_state.slot_bytes = bytes;
    for (u32 i = 0; i < 2; i++) {
        CamImage& s = camera_state.slots[i];
        s = CamImage{ptr_word(size), 0, bytes, 0, 0};
        void* p = camera_alloc_contiguous(bytes, &camera_state.slot_phys[i]);
        if (!p) {
            free_slots();
            return false;
        }
        s.pixels = ptr_word(p);
    }
    return true;
}

void flash_off(CamDevice* c) {
    if (camera_state.flash_on) gpio_write(CAM_FLASH_GPIO, 0);
    camera_state.flash_on = 0;
    (void)c;
}

u32 viewfinder_thread(u32) {
    CamDevice* c = &camera_device;
    camera_state.viewfinder_running = 1;
    camera_state.countdown = kCountdown;
    camera_state.current_slot = 0;
    camera_state.skip = 0;
    camera_configure(c, CAM_PURPOSE_SOFTWARE, 0);
    while (!(c->flags_b & CAM_B_CHANGING)) {
        CamImage* img = camera_wait_frame();
        if (!img) break;
        if (camera_state.countdown) camera_state.countdown--;
        camera_state.exposure = camera_exposure_measure();
        lock_acquire(&c->lock);
        u32 pending = c->pending;
        if (pending & CAM_CHANGE_ZOOM) c->pending &= ~CAM_CHANGE_ZOOM;
        lock_release(&c->lock);
        if (pending & kRestartChanges) {
            camera_dma_stop(c);
            if (!alloc_slots(c)) break;
            flash_off(c);
            camera_configure(c, CAM_PURPOSE_SOFTWARE, 0);
            camera_state.countdown = kCountdown;
            camera_state.skip = kSkipAfterRestart;
        } else if (pending & CAM_CHANGE_ZOOM) {
            camera_state.countdown = kCountdown;
            flash_off(c);
        }
        if (camera_state.countdown == 0 || camera_flash_mode(c) == CAM_FLASH_ON)
            if (camera_flash_update(c, 1)) camera_state.countdown = kCountdown;
        if (camera_state.skip) {
            camera_state.skip--;
        } else if (c->frame_sink) {
            c->frame_sink(c, img);
            img->time = 0;
        }
        camera_frame_consumed(img);
        camera_state.current_slot = 1 - camera_state.current_slot;
    }
    flash_off(c);
    camera_dma_stop(c);
    free_slots();
    camera_state.viewfinder_running = 0;
    return 0;
}

// The display's window for the viewfinder size: the middle rows of the frame buffer (which the
// LCD scans so that a person sees it upright). The display's hook forms the address as
// width × (height − y) + (width − x) bytes past the pixels, so y = height + 1 − 2 × the window's
// first row lands on that row.
void preview_window(CamDevice* c) {
    const CamSize* size = camera_size(c, CAM_VIEWFINDER_SIZE);
    const GrlDisplay& d = toppoly_lcd;
    u32 rows = d.mode.height, first_row = (rows - size->height) / 2;
    u32 address = 0, count = 0;
    lcd_viewfinder_origin(0, rows + 1 - 2 * first_row, &address, &count);
    u32 extra = count > size->width ? count - size->width : 0;
    camera_state.preview =
        CamImage{ptr_word(size), extra, size->height * (size->width + extra) * 2, address, 0};
}

} // namespace

u32 camera_exposure_measure() {
    u32 h = cam_reg_read(OV_AECH), m = cam_reg_read(OV_AEC), l = cam_reg_read(OV_AECL);
    u32 clk = cam_reg_read(OV_CLKRC), lo = cam_reg_read(OV_ADVFL), hi = cam_reg_read(OV_ADVFH);
    if (is_error(h) || is_error(m) || is_error(l) || is_error(clk) || is_error(lo) || is_error(hi))
        return 0;
    u32 lines = (h & 0x3F) << 10 | m << 2 | (l & 3);
    u32 frame = OV_LINES + (lo | hi << 8);
    return u32(u64(lines) * ((clk & 0x3F) + 1) * OV_LINES / frame / 4);
}

u32 camera_flash_update(CamDevice* c, u32 want) {
    u32 mode = camera_flash_mode(c);
    bool on = want && !c->recording &&
              (mode == CAM_FLASH_ON ||
               (mode == CAM_FLASH_AUTO && camera_state.exposure > kFlashThreshold));
    if (on == (camera_state.flash_on != 0)) return 0;
    camera_state.flash_on = on ? 1 : 0;
    gpio_write(CAM_FLASH_GPIO, on ? 1 : 0);
    return 1;
}

bool camera_viewfinder_running() {
    return camera_state.viewfinder_running != 0;
}

u32 camera_viewfinder_start(CamDevice* c, u32 mode) {
    u32 current = (c->flags_b & CAM_B_CHANGING) ? u32(CAM_MODE_OFF) : u32(c->stream_mode);
    if (mode == current) return 0;
    c->flags_b |= CAM_B_CHANGING;
    if (c->flags_b & CAM_B_STREAMING) {
        if (c->stream_mode == CAM_MODE_PREVIEW) {
            camera_dma_stop(c);
            lcd_viewfinder_done(0);
        } else if (c->stream_mode == CAM_MODE_SOFTWARE && c->viewfinder_thread) {
            thr_join(c->viewfinder_thread);
            c->viewfinder_thread = nullptr;
        }
    }
    c->flags_b &= u8(~CAM_B_CHANGING);
    c->stream_mode = u8(mode);
    if (mode != CAM_MODE_OFF) camera_state.resume_mode = mode;
    if (!(c->flags_b & CAM_B_STREAMING) || mode == CAM_MODE_OFF) return 0;
    if (mode == CAM_MODE_PREVIEW) {
        preview_window(c);
        camera_configure(c, CAM_PURPOSE_PREVIEW, 0);
        return 0;
    }
    bool on = false;
    if (alloc_slots(c)) {
        KernelThread* t = thr_create(nullptr, viewfinder_thread, 0);
        if (is_error_ptr(t))
            panic("ruda/omap/3.2/camera-crvl", __LINE__,
                  "cannot create slow path viewfinder thread!");
        thr_joinable(t);
        c->viewfinder_thread = t;
        camera_state.viewfinder_running = 1;
        thr_set_priority(t, kViewfinderPriority);
        on = true;
    }
    if (on)
        c->flags_b |= CAM_B_STREAMING;
    else {
        c->flags_b &= u8(~CAM_B_STREAMING);
        kprintf("software viewfinder did not turn on (out of memory?)\n");
    }
    return 0;
}

void camera_factory_flash_test() {
    CamDevice* c = &camera_device;
    camera_control_set(c, CAM_FLASH, CAM_FLASH_ON, CAM_CHANGE_FLASH);
    camera_flash(c, 1);
    sleep_ticks(5 * 6500000ull);
    camera_flash(c, 0);
}

void camera_factory_preview_test() {
    CamDevice* c = &camera_device;
    for (u32 pass = 0; pass < 2; pass++) {
        if (camera_open(c)) return;
        c->flags_b |= CAM_B_STREAMING;
        camera_viewfinder_start(c, CAM_MODE_PREVIEW);
        sleep_ticks(5 * 6500000ull);
        camera_viewfinder_start(c, CAM_MODE_OFF);
        c->flags_b &= u8(~CAM_B_STREAMING);
        camera_close(c);
    }
}

void* camera_alloc_contiguous(u32 bytes, u32* phys) {
    u32 size = (bytes + 4095) & ~4095u;
    u32 pa = vm_allocphys(size);
    if (is_error(pa)) return nullptr;
    u32 va = vmem_map_physical_in(pa, size, vm_kernel_space(), 3);
    if (is_error(va)) {
        vm_freephys(pa, size);
        return nullptr;
    }
    *phys = pa;
    return word_ptr(va);
}

// Unmapping the block gives its pages back to the page map.
void camera_free_contiguous(void* va, u32, u32) {
    vmem_free(ptr_word(va), vm_kernel_space());
}
