// The asynchronous media file writer: small writes gathered into 4 KiB buffers, larger ones
// copied once, each handed to a writer thread through a message queue; flush and close are
// ordered messages of the same queue. The thread writes the buffers waiting in the queue
// together, in writes of whole sectors of up to 32 KiB, holding what is left of a sector until
// the next message. A record, buffer or semaphore that cannot be made puts the
// writer in the failed state (writes 0, flushes -1) rather than dropping data silently.
#include <cstring>

#include "ruda/arm/cpu.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/msgq.h"
#include "ruda/pvmedia/file/veltra_file.h"

namespace {

enum : s32 { kWrite = 1, kFlush = 2, kClose = 3 };

struct WriterDesc {
    u32 links[2];
    s32 type;
    u32 length;
    void* buffer; // the data (type 1) or the semaphore to signal (type 2)
    s32 serial;
};

} // namespace

struct VeltraWriter {
    VeltraFile* file;
    KernelThread* thread;
    LockWord lock;
    WriterDesc* pending;
    s32 last_serial_used;
    s32 last_serial_written;
    s32 in_use;
    s32 most_in_use;
    u8 closed;
    u8 failed;
    MsgQueue queue;
    MsgQueue free_queue;
    u8* gather; // the thread's buffer for gathered writes (null: each write on its own)
    u32 carry;  // bytes held at its start, not yet written (less than a sector)
};

namespace {

LockWord g_open_lock;
u32 g_fail_nth;
bool g_fail_thread;

void* allocate(u32 bytes) {
    if (g_fail_nth && --g_fail_nth == 0) return nullptr;
    void* p = emalloc(bytes);
    return p && !is_error_ptr(p) ? p : nullptr;
}

void set_failed(VeltraWriter* w) {
    lock_acquire(&w->lock);
    w->failed = 1;
    lock_release(&w->lock);
}

s32 next_serial(VeltraWriter* w) {
    lock_acquire(&w->lock);
    s32 s = ++w->last_serial_used;
    lock_release(&w->lock);
    return s;
}

WriterDesc* veltra_writer_get_desc(VeltraWriter* w, s32 type) {
    auto* d = static_cast<WriterDesc*>(msgq_get(&w->free_queue));
    if (!d) return nullptr;
    d->type = type;
    lock_acquire(&w->lock);
    if (++w->in_use > w->most_in_use) w->most_in_use = w->in_use;
    lock_release(&w->lock);
    return d;
}

void veltra_writer_put_desc(VeltraWriter* w, WriterDesc* d) {
    lock_acquire(&w->lock);
    w->in_use--;
    lock_release(&w->lock);
    memset(d, 0, sizeof *d);
    msgq_put(&w->free_queue, d);
}

// A write descriptor holding a copy of data in a buffer of capacity bytes; null (and the
// writer failed) when the buffer cannot be made.
WriterDesc* veltra_writer_make_buffer(const void* data, u32 length, u32 capacity, VeltraWriter* w) {
    void* buffer = allocate(capacity);
    if (!buffer) {
        set_failed(w);
        return nullptr;
    }
    memcpy(buffer, data, length);
    WriterDesc* d = veltra_writer_get_desc(w, kWrite);
    if (!d) {
        efree(buffer);
        set_failed(w);
        return nullptr;
    }
    d->buffer = buffer;
    d->length = length;
    d->serial = next_serial(w);
    return d;
}

void queue_pending(VeltraWriter* w) {
    if (!w->pending) return;
    msgq_put(&w->queue, w->pending);
    w->pending = nullptr;
}

// The next message, its serial checked; null when the queue was closed or the wait interrupted.
WriterDesc* take(VeltraWriter* w) {
    auto* d = static_cast<WriterDesc*>(msgq_get(&w->queue));
    if (!d) return nullptr;
    if (d->serial != w->last_serial_written + 1)
        stdio_printf("%s: received serial %d but previous one received was %d\n", "writer_thread",
                     d->serial, w->last_serial_written);
    w->last_serial_written = d->serial;
    return d;
}

void write_out(VeltraWriter* w, VeltraFile* file, const void* data, u32 length) {
    if (veltra_file_write_direct(data, length, 1, file) == 0) {
        stdio_printf("%s: write error!\n", "writer_thread");
        set_failed(w);
    }
}

void release_write(VeltraWriter* w, WriterDesc* d) {
    efree(d->buffer);
    veltra_writer_put_desc(w, d);
}

// The bytes the thread holds (less than a sector, at the start of its buffer) go to the file.
void write_carry(VeltraWriter* w, VeltraFile* file) {
    if (!w->carry) return;
    write_out(w, file, w->gather, w->carry);
    w->carry = 0;
}

// A write message and the write messages already queued behind it, streamed through the
// thread's buffer: while the thread waits for the medium the producer runs ahead, and the file
// system then sees large writes where the producer made many. The buffer goes to the file each
// time it fills up to a sector boundary of the file (at most VWRITER_GATHER bytes), so that its
// writes cover whole sectors, which go straight to the medium. When no message waits, the bytes
// after the last sector boundary stay in the buffer for the next message (a flush or close
// writes them), so the next write does not rewrite that sector. Returns the message taken that
// was not a write (the next to handle), or null.
WriterDesc* write_gathered(VeltraWriter* w, VeltraFile* file, WriterDesc* d) {
    if (!w->gather) {
        write_out(w, file, d->buffer, d->length);
        release_write(w, d);
        return nullptr;
    }
    s32 told = veltra_file_tell_direct(file); // where the buffer's first byte goes
    u32 at = told > 0 ? u32(told) : 0;
    u32 length = w->carry, limit = VWRITER_GATHER - at % VWRITER_SECTOR;
    WriterDesc* next = nullptr;
    for (WriterDesc* m = d; m;) {
        const u8* data = static_cast<const u8*>(m->buffer);
        for (u32 left = m->length; left;) {
            u32 n = limit - length < left ? limit - length : left;
            memcpy(w->gather + length, data, n);
            length += n;
            data += n;
            left -= n;
            if (length == limit) {
                write_out(w, file, w->gather, length);
                at += length;
                length = 0;
                limit = VWRITER_GATHER;
            }
        }
        release_write(w, m);
        m = msgq_is_empty(&w->queue) ? nullptr : take(w);
        if (m && m->type != kWrite) {
            next = m;
            break;
        }
    }
    u32 keep = next ? 0 : (at + length) % VWRITER_SECTOR;
    if (keep > length) keep = length;
    if (length > keep) write_out(w, file, w->gather, length - keep);
    if (keep) memmove(w->gather, w->gather + length - keep, keep);
    w->carry = keep;
    return next;
}

u32 writer_thread(u32 arg) {
    auto* w = word_ptr<VeltraWriter>(arg);
    lock_acquire(&w->lock);
    VeltraFile* file = w->file;
    lock_release(&w->lock);
    for (WriterDesc* next = nullptr;;) {
        WriterDesc* d = next ? next : take(w);
        next = nullptr;
        if (!d) {
            write_carry(w, file);
            return 0;
        }
        switch (d->type) {
        case kWrite:
            next = write_gathered(w, file, d);
            break;
        case kFlush:
            write_carry(w, file);
            if (veltra_file_flush_direct(file) != 0) {
                stdio_printf("%s: flush error!\n", "writer_thread");
                set_failed(w);
            }
            sem_signal_noyield(static_cast<Semaphore*>(d->buffer));
            break;
        case kClose:
            write_carry(w, file);
            veltra_writer_put_desc(w, d);
            return 0;
        default:
            panic("vesk/ruda/pvmedia/vpvfilewriter", 760, "%s: invalid message type %d\n",
                  "writer_thread", d->type);
        }
    }
}

void veltra_file_wbuf_free_in_use(void* item) {
    auto* d = static_cast<WriterDesc*>(item);
    stdio_printf(
        "vpvfilewriter: veltra_file_wbuf_free_in_use: queue finalizer freeing wbuf %p which "
        "was still in use!\n",
        item);
    if (d->type == kWrite && d->buffer) efree(d->buffer);
    if (d->type == kFlush && d->buffer) {
        sem_signal_noyield(static_cast<Semaphore*>(d->buffer));
        sem_destroy(static_cast<Semaphore*>(d->buffer));
    }
    efree(d);
}

void veltra_writer_free_desc(void* item) {
    efree(item);
}

void free_writer(VeltraWriter* w) {
    msgq_close(&w->queue, veltra_file_wbuf_free_in_use);
    msgq_close(&w->free_queue, veltra_writer_free_desc);
    if (w->gather) efree(w->gather);
    efree(w);
}

bool open_locked(VeltraFile* file) {
    auto* w = static_cast<VeltraWriter*>(allocate(sizeof(VeltraWriter)));
    if (!w) {
        stdio_printf("%s: cannot create file writer object!\n", "veltra_writer_open_init");
        return false;
    }
    memset(w, 0, sizeof *w);
    w->file = file;
    if (msgq_init(&w->queue, VWRITER_QUEUE) != 0 || msgq_init(&w->free_queue, VWRITER_QUEUE) != 0) {
        free_writer(w);
        return false;
    }
    for (u32 i = 0; i < VWRITER_DESCS; i++) {
        auto* d = static_cast<WriterDesc*>(allocate(sizeof(WriterDesc)));
        if (!d) { // a writer short of descriptors would stall: none at all
            stdio_printf("%s: cannot create file writer object!\n", "veltra_writer_open_init");
            free_writer(w);
            return false;
        }
        memset(d, 0, sizeof *d);
        msgq_put(&w->free_queue, d);
    }
    // Without a gathering buffer every write goes to the file on its own.
    void* gather = emalloc(VWRITER_GATHER);
    w->gather = gather && !is_error_ptr(gather) ? static_cast<u8*>(gather) : nullptr;
    KernelThread* t = g_fail_thread ? nullptr : thr_create(nullptr, writer_thread, ptr_word(w));
    if (!t || is_error_ptr(t)) {
        stdio_printf("%s: cannot create file writer thread!\n", "veltra_writer_open_init");
        free_writer(w);
        return false;
    }
    w->thread = t;
    file->writer = w;
    thr_joinable(t);
    thr_set_priority(t, 17);
    return true;
}

} // namespace

void veltra_writer_fail_allocation(u32 nth) {
    g_fail_nth = nth;
}

void veltra_writer_fail_thread(bool fail) {
    g_fail_thread = fail;
}

bool veltra_writer_open_init(VeltraFile* file, s32 enable) {
    if (!enable || file->writer) return true;
    lock_acquire(&g_open_lock);
    bool ok = open_locked(file);
    lock_release(&g_open_lock);
    return ok;
}

u32 veltra_writer_write(const void* data, u32 size, u32 count, VeltraWriter* w) {
    u64 wide = u64(size) * u64(count);
    if (wide == 0 || wide > 0x7FFFFFFFu) return 0;
    u32 total = u32(wide);
    lock_acquire(&w->lock);
    bool closed = w->closed, failed = w->failed;
    lock_release(&w->lock);
    if (closed) {
        stdio_printf("%s: ignoring a write to a closed file\n", "veltra_writer_write");
        return 0;
    }
    if (failed) return 0;
    if (total <= VWRITER_SMALL) {
        WriterDesc* p = w->pending;
        if (p && VWRITER_BUFFER - p->length >= total) {
            memcpy(static_cast<u8*>(p->buffer) + p->length, data, total);
            p->length += total;
            return count;
        }
        queue_pending(w);
        w->pending = veltra_writer_make_buffer(data, total, VWRITER_BUFFER, w);
        return w->pending ? count : 0;
    }
    queue_pending(w);
    WriterDesc* d = veltra_writer_make_buffer(data, total, total, w);
    if (!d) return 0;
    msgq_put(&w->queue, d);
    return count;
}

s32 veltra_writer_flush(VeltraWriter* w) {
    lock_acquire(&w->lock);
    bool closed = w->closed;
    lock_release(&w->lock);
    if (closed) {
        stdio_printf("%s: ignoring a flush of a closed file\n", "veltra_writer_flush");
        return 0;
    }
    queue_pending(w);
    Semaphore* s = sem_create();
    if (!s || is_error_ptr(s)) {
        set_failed(w);
        return -1;
    }
    WriterDesc* d = veltra_writer_get_desc(w, kFlush);
    if (!d) {
        sem_destroy(s);
        set_failed(w);
        return -1;
    }
    d->buffer = s;
    d->serial = next_serial(w);
    msgq_put(&w->queue, d);
    while (sem_wait(s) == 0x80800000u) {
    }
    sem_destroy(s);
    veltra_writer_put_desc(w, d);
    lock_acquire(&w->lock);
    bool failed = w->failed;
    lock_release(&w->lock);
    return failed ? -1 : 0;
}

void veltra_writer_close(VeltraWriter* w) {
    lock_acquire(&w->lock);
    bool again = w->closed;
    w->closed = 1;
    lock_release(&w->lock);
    if (again) {
        stdio_printf("%s: ignoring a close of a closed file\n", "veltra_writer_close");
        return;
    }
    queue_pending(w);
    WriterDesc* d = veltra_writer_get_desc(w, kClose);
    if (d) {
        d->serial = next_serial(w);
        msgq_put(&w->queue, d);
    }
    if (w->thread)
        thr_join(w->thread);
    else
        stdio_printf("%s: no thread to join with!\n", "veltra_writer_close");
    msgq_close(&w->queue, veltra_file_wbuf_free_in_use);
    msgq_close(&w->free_queue, veltra_writer_free_desc);
    lock_acquire(&w->lock);
    if (w->last_serial_used != w->last_serial_written) {
        stdio_printf("%s: serial number mismatch!", "veltra_writer_close");
        stdio_printf("%s: largest buffer serial number used=   %d\n", "veltra_writer_close",
                     w->last_serial_used);
        stdio_printf("%s: last    buffer serial number written=%d\n", "veltra_writer_close",
                     w->last_serial_written);
    }
    if (w->in_use != 0) {
        stdio_printf("%s: some buffers were not written!\n", "veltra_writer_close");
        stdio_printf("%s: max   number of buffers in use=%d\n", "veltra_writer_close",
                     w->most_in_use);
        stdio_printf("%s: final number of buffers in use=%d\n", "veltra_writer_close", w->in_use);
    }
    lock_release(&w->lock);
    if (w->file) w->file->writer = nullptr;
    if (w->gather) efree(w->gather);
    memset(w, 0, sizeof *w);
    efree(w);
}

VeltraWriterCounts veltra_writer_counts(VeltraWriter* w) {
    VeltraWriterCounts c{};
    lock_acquire(&w->lock);
    c.last_serial_used = w->last_serial_used;
    c.last_serial_written = w->last_serial_written;
    c.in_use = w->in_use;
    c.most_in_use = w->most_in_use;
    c.pending_length = w->pending ? w->pending->length : 0;
    c.closed = w->closed;
    c.failed = w->failed;
    lock_release(&w->lock);
    return c;
}
