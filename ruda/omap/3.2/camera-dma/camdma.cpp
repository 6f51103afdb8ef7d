// The camera's capture DMA: a channel from the camera interface's FIFO into one picture (a still,
// the preview window, which the channel refills every frame) or into the software path's two
// descriptors, whose completion interrupt stamps the finished one and restarts the DMA into the
// other when it is free. A DMA error restarts the transfer under way into the same descriptor,
// from the next frame's start. Pictures of the piece layout go through the fast DMA chain.
#include "ruda/omap/3.2/camera-dma/camdma.h"

#include "ruda/arm/cpu.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/camera-crvl/camera_internal.h"
#include "ruda/omap/3.2/dma-fast-omap/dma_fast.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/tick/tick.h"

namespace {

constexpr u32 kModeWord = 0x48108, kModePieces = 0x20000;
constexpr u16 kLinkEnable = 0x8000;
constexpr u32 kPieceBytes = 7680;
constexpr u32 kErrorBits = 0x03; // time-out, dropped request

struct Capture {
    Semaphore* frame_sem;
    u32 channel;
    s32 line;
    bool active, fast, interrupt;
    CamImage* images;
    u32 count;
    volatile u32 current;              // the descriptor being filled
    volatile u8 busy[2];               // holds a finished picture not yet consumed
    volatile u32 queue[4], head, tail; // finished descriptors, oldest first
    volatile u32 overrun;
    volatile u8 running; // a transfer into images[current] is under way
    u32 overruns, errors;
    u32 mode_word;
} cap;

bool fast_interrupt(u32 line) {
    return dma_fast_interrupt(line) != 0;
}

void restart(u32 index) {
    cap.current = index;
    cap.running = 1;
    dma_set_dst(cap.channel, word_ptr(cap.images[index].pixels), cap.images[index].bytes);
    dma_start(cap.channel);
}

// The error interrupt: the transfer under way starts again into its descriptor; the interface's
// FIFO is emptied so that the data starts with the next frame.
void dma_error(u32 line) {
    irq_ack(line);
    if (!cap.running) panic("ruda/omap/3.2/camera-dma", __LINE__, "video dma error interrupt");
    cap.errors++;
    u32 b = camif_base();
    reg_write32(b + CAMIF_MODE, CAMIF_MODE_FIFO_ON);
    restart(cap.current);
    reg_write32(b + CAMIF_MODE, cap.mode_word);
}

} // namespace

void camera_dma_setup(CamDevice*, u32 purpose, u32 piece_layout, u32 divider, CamImage* images,
                      u32 count) {
    if (cap.active) camera_dma_stop(nullptr);
    if (cap.frame_sem) sem_destroy(cap.frame_sem);
    cap.frame_sem = sem_create();
    cap.fast = piece_layout != 0;
    if (cap.fast)
        dma_fast_alloc(&cap.channel, &cap.line);
    else
        dma_alloc_channel(&cap.channel, &cap.line);
    if (cap.line <= 0)
        panic("ruda/omap/3.2/camera-dma", __LINE__, "No DMA channel for Video Capture");
    cap.images = images;
    cap.count = count;
    cap.current = 0;
    cap.busy[0] = cap.busy[1] = 0;
    cap.head = cap.tail = 0;
    cap.overrun = 0;
    cap.running = 0;
    const CamSize* size = word_ptr<const CamSize>(images[0].size);
    u32 words = images[0].bytes / 4;
    dma_configure(cap.channel, u16(CAMIF_REQUEST | DMA_CCR_FRAME_SYNC), DMA_DATA_32, 0, 0, 0, 0, 0,
                  0);
    dma_set_src_fixed(cap.channel, CAMIF_PHYS + CAMIF_CAMDATA);
    cap.interrupt = purpose == CAM_PURPOSE_STILL || purpose == CAM_PURPOSE_SOFTWARE;
    if (cap.fast) {
        u32 line_bytes = size->width * 2;
        dma_fast_setup(word_ptr(images[0].pixels), line_bytes, kPieceBytes / line_bytes,
                       size->height, 4, 1);
        irq_fast_dma_handler = fast_interrupt;
        irq_attach(cap.frame_sem, IRQ_DMA);
    } else {
        dma_set_counts(cap.channel, words / 64, 64);
        dma_set_dst(cap.channel, word_ptr(images[0].pixels), images[0].bytes);
        if (purpose == CAM_PURPOSE_PREVIEW) // the preview refills the window every frame
            reg_write16(dma_channel_reg(cap.channel, DMA_CLNK_CTRL),
                        u16(kLinkEnable | cap.channel));
        if (cap.interrupt) {
            irq_camera_dma_handler = camdma_irq;
            irq_enable(u32(cap.line));
        }
    }
    cap.active = true;
    cap.running = 1;
    u32 b = camif_base();
    cap.mode_word = kModeWord | (cap.fast ? kModePieces : 0);
    reg_write32(b + CAMIF_MODE, cap.mode_word);
    reg_write32(b + CAMIF_CTRLCLOCK, divider | CAMIF_CLOCK_SENSOR | CAMIF_CLOCK_CAPTURE);
    if (cap.fast)
        dma_fast_start();
    else
        dma_start(cap.channel);
}

void camera_dma_stop(CamDevice*) {
    if (!cap.active) return;
    u32 psr = arm_irq_save();
    cap.active = false;
    cap.running = 0;
    arm_irq_restore(psr);
    reg_write32(camif_base() + CAMIF_MODE, CAMIF_MODE_FIFO_ON);
    if (cap.fast) {
        irq_detach(cap.frame_sem, IRQ_DMA);
        irq_disable(IRQ_DMA2);
        dma_fast_free();
        irq_fast_dma_handler = nullptr;
    } else {
        if (cap.interrupt) irq_disable(u32(cap.line));
        dma_free_channel(cap.channel);
    }
    reg_write32(camif_base() + CAMIF_CTRLCLOCK, CAMIF_CLOCK_SENSOR | 1);
    // A waiter learns of the stop through a wake-up without a finished descriptor.
    sem_signal(cap.frame_sem);
}

// Inside the interrupt dispatcher: the software path's and the still's block and error
// interrupts.
bool camdma_irq(u32 line) {
    if (!cap.active || cap.fast || !cap.interrupt || line != u32(cap.line)) return false;
    if (dma_status(cap.channel) & kErrorBits) {
        dma_error(line);
        return true;
    }
    cap.running = 0;
    u32 done = cap.current;
    cap.images[done].time = ticks_now();
    cap.busy[done] = 1;
    cap.queue[cap.tail % 4] = done;
    cap.tail = cap.tail + 1;
    if (cap.count == 2) {
        u32 other = 1 - done;
        if (!cap.busy[other]) {
            restart(other);
        } else {
            cap.overrun = 1;
            cap.overruns++;
        }
    }
    irq_ack(line);
    sem_signal_noyield(cap.frame_sem);
    return true;
}

CamImage* camera_wait_frame() {
    Semaphore* s = cap.frame_sem;
    if (!s || sem_wait(s) != 0) return nullptr;
    CamImage* img = nullptr;
    u32 psr = arm_irq_save();
    if (cap.active && cap.fast) {
        if (dma_fast_done()) img = &cap.images[0];
    } else if (cap.active && cap.head != cap.tail) {
        img = &cap.images[cap.queue[cap.head % 4]];
        cap.head = cap.head + 1;
    }
    arm_irq_restore(psr);
    if (cap.fast && img) irq_ack(IRQ_DMA);
    if (!img) return nullptr;
    img->time = img->time ? img->time / 6500 : ticks_now() / 6500;
    return img;
}

void camera_frame_consumed(CamImage* image) {
    u32 psr = arm_irq_save();
    if (cap.active && cap.count == 2) {
        u32 index = image == &cap.images[1] ? 1 : 0;
        cap.busy[index] = 0;
        if (cap.overrun) {
            cap.overrun = 0;
            restart(index);
        }
    }
    arm_irq_restore(psr);
}

u32 camera_overruns() {
    return cap.overruns;
}

u32 camera_dma_errors() {
    return cap.errors;
}
