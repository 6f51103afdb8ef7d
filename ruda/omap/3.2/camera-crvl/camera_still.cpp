// Still pictures: captured with the viewfinder stopped into physically contiguous memory, or,
// from 640 pixels wide on, into 8 KB pieces (topped up with page frames borrowed from the code
// pager) that are made contiguous in place afterwards; JPEG sizes are compressed with the
// EXIF writer.
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/paging/vmipaging.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/3.2/camera-dma/camdma.h"
#include "ruda/omap/3.2/camera-crvl/camera_internal.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/time/timer.h"
#include "sound/snd_engine.h"

namespace {

constexpr u32 kFailed = 0x80F00080u, kNoFrame = 0x80530000u;
constexpr u32 kPiece = 8192, kPieceData = 7680;
constexpr u32 kMostPieces = 342; // 1024 lines of 1280 pixels, 3 lines a piece

// What the last picture handed out is, so that its release frees the right memory.
struct Picture {
    u8* picture;
    enum Kind { None, Heap, Contiguous, Pieces } kind;
    u32 va, phys, bytes;
} held;

AddressSpace piece_range;
bool piece_range_placed;

// Date and time of the true clock as "YYYY:MM:DD HH:MM:SS".
void date_now(char out[20]) {
    s64 s = s64(time_now_ms() / 1000);
    s64 days = s / 86400, rem = s % 86400;
    // Days since 1970-01-01 to a civil date.
    s64 z = days + 719468, era = z / 146097, doe = z - era * 146097;
    s64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    s64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    s64 d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
    s64 y = yoe + era * 400 + (m <= 2);
    u32 v[6] = {u32(y), u32(m), u32(d), u32(rem / 3600), u32(rem / 60 % 60), u32(rem % 60)};
    ksnprintf(out, 20, "%04d:%02d:%02d %02d:%02d:%02d", v[0], v[1], v[2], v[3], v[4], v[5]);
}

void free_pieces(u32 va) {
    if (va) vmem_free(va, &piece_range);
}

// Allocates the pieces, borrowing what the page map cannot give, and maps them in order at the
// range's start.
u32 alloc_pieces(u32 pieces, u32* va) {
    if (!piece_range_placed) return VM_E_NO_VIRT;
    if (pieces * kPiece > piece_range.hi - piece_range.lo) return kFailed;
    u32* table = static_cast<u32*>(emalloc(pieces * 2 * 4));
    if (is_error_ptr(table)) return ptr_word(table);
    u32 got = 0;
    for (; got < pieces; got++) {
        u32 pa = vm_allocphys(kPiece);
        if (is_error(pa)) {
            kprintf("buff_list[%d]: %R\n", got, pa);
            break;
        }
        table[2 * got] = pa;
        table[2 * got + 1] = pa + 4096;
    }
    if (got < pieces) {
        u32 pages = (pieces - got) * 2;
        u32 pa = vmip_borrowMemory(pages * 4096);
        if (is_error(pa)) {
            kprintf("vmip_borrowMemory(%d pages): %R\n", pages, pa);
            for (u32 i = 0; i < got; i++)
                vm_freephys(table[2 * i], kPiece);
            efree(table);
            return pa;
        }
        for (u32 i = 0; i < pages; i++)
            table[2 * got + i] = pa + i * 4096;
    }
    u32 mapped = vmem_map_table(table, pieces * kPiece, &piece_range, 3);
    if (is_error(mapped) || mapped != piece_range.lo) {
        if (!is_error(mapped)) {
            vmem_free(mapped, &piece_range); // gives the pages back
        } else {
            for (u32 i = 0; i < pieces * 2; i++)
                vm_freephys(table[i], 4096);
        }
        efree(table);
        return kFailed;
    }
    efree(table);
    *va = mapped;
    return 0;
}

} // namespace

// The range is reserved once, by the camera's start-up: placing a range writes the kernel's
// section table, which only privileged code may.
void camera_still_range_init() {
    if (piece_range_placed) return;
    piece_range = {};
    piece_range.size = (kMostPieces * kPiece + 0xFFFFF) & ~0xFFFFFu;
    piece_range.lo = 0;
    piece_range.hi = piece_range.size;
    u32 r = vmrange_alloc(&piece_range);
    if (r)
        kprintf("vmrange_alloc: %R\n", r);
    else
        piece_range_placed = true;
}

namespace {

void release_capture(const Picture& p) {
    if (p.kind == Picture::Contiguous) camera_free_contiguous(word_ptr(p.va), p.phys, p.bytes);
    if (p.kind == Picture::Pieces) {
        free_pieces(p.va);
        vmip_returnMemory();
    }
    if (p.kind == Picture::Heap) efree(p.picture);
}

} // namespace

namespace {

u32 take_picture(CamDevice* c, u8** picture, u32* length, u32* buffers) {
    if (!picture || !length || !buffers || is_error_ptr(picture) || is_error_ptr(length) ||
        is_error_ptr(buffers))
        return kFailed;
    *picture = nullptr;
    *length = 0;
    *buffers = 0;
    camera_viewfinder_start(c, CAM_MODE_OFF);
    while (camera_viewfinder_running())
        sleep_ticks(650000);
    const CamSize* size = camera_size(c, CAM_STILL_SIZE);
    if (size->format != CAM_FORMAT_JPEG && size->format != CAM_FORMAT_YUYV &&
        size->format != CAM_FORMAT_RGB565)
        panic("ruda/omap/3.2/camera-crvl", __LINE__, "can't convert raw image %ud to %ud\n",
              CAM_FORMAT_YUYV, size->format);
    u32 bytes = size->width * size->height * 2;
    bool pieces = size->width >= 640;
    Picture capture{nullptr, Picture::None, 0, 0, bytes};
    u32 count = 0;
    if (!pieces) {
        void* p = camera_alloc_contiguous(bytes, &capture.phys);
        if (!p) return 0x80114000u;
        capture.va = ptr_word(p);
        capture.kind = Picture::Contiguous;
    } else {
        lock_acquire(&camera_state.borrow_lock);
        camera_state.borrowing = 1;
        lock_release(&camera_state.borrow_lock);
        u32 lines = kPieceData / (size->width * 2);
        count = (size->height + lines - 1) / lines;
        u32 r = alloc_pieces(count, &capture.va);
        if (r) {
            camera_state.borrowing = 0;
            return r;
        }
        capture.kind = Picture::Pieces;
    }
    camera_state.still = CamImage{ptr_word(size), 0, bytes, capture.va, 0};
    camera_configure(c, CAM_PURPOSE_STILL, pieces ? 1 : 0);
    CamImage* img = camera_wait_frame();
    camera_dma_stop(c);
    gpio_write(CAM_FLASH_GPIO, 0);
    lock_acquire(&camera_state.borrow_lock);
    camera_state.borrowing = 0;
    lock_release(&camera_state.borrow_lock);
    if (!img) {
        kprintf("%s: capture_frame returned %R\n", "cameraTakePicture", kNoFrame);
        release_capture(capture);
        return kNoFrame;
    }
    u8* pixels = word_ptr<u8>(capture.va);
    if (pieces) {
        // Last piece first, each moved up so that the picture ends where the range ends.
        for (u32 i = count; i-- > 0;)
            memmove(pixels + count * 512 + i * kPieceData, pixels + i * kPiece, kPieceData);
        pixels += count * 512;
    }
    if (size->format != CAM_FORMAT_JPEG) {
        held = capture;
        held.picture = pixels;
        *picture = pixels;
        *length = bytes;
        return 0;
    }
    u32 max = u32(cam_tojpeg(nullptr, size->width, size->height, nullptr, 0, nullptr));
    u8* jpeg = static_cast<u8*>(emalloc(max));
    if (is_error_ptr(jpeg)) {
        kprintf("Failed to allocate memory (%d) for the compressed jpeg image.\n", max);
        release_capture(capture);
        return ptr_word(jpeg);
    }
    char d[3][20];
    for (auto& s : d)
        date_now(s);
    const char* dates[3] = {d[0], d[1], d[2]};
    s32 n = cam_tojpeg(reinterpret_cast<const u32*>(pixels), size->width, size->height, jpeg, max,
                       dates);
    release_capture(capture);
    if (is_error(u32(n))) {
        kprintf("Failed to compress the jpeg image (%R).\n", u32(n));
        efree(jpeg);
        return u32(n);
    }
    held = Picture{jpeg, Picture::Heap, 0, 0, u32(n)};
    *picture = jpeg;
    *length = u32(n);
    return 0;
}

} // namespace

// The sound engine's output holds while the still picture is captured.
u32 cameraTakePicture(CamDevice* c, u8** picture, u32* length, u32* buffers) {
    snd_setOutputHold(true);
    u32 r = take_picture(c, picture, length, buffers);
    snd_setOutputHold(false);
    return r;
}

void camera_release_picture(u8* picture) {
    if (!picture || picture != held.picture) return;
    release_capture(held);
    held = Picture{nullptr, Picture::None, 0, 0, 0};
}
