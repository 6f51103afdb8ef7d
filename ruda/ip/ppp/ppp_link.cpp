// A PPP interface's life: attaching it to a serial port, opening it with its four threads,
// the orderly close, the stop that ends the threads, the idle hang-up, and the option log.
#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/ppp/ppp.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timer.h"

namespace {

PppIf* make(const char* name, u32 kind, const char* caller) {
    auto* p = static_cast<PppIf*>(emallocz(sizeof(PppIf)));
    if (!p || is_error_ptr(p)) return nullptr;
    p->base.name = ptr_word(name);
    p->base.description = ptr_word("PPP serial interface");
    p->base.short_name = ptr_word("ppp");
    p->base.kind = kind;
    p->base.open_op = fn_word(pppopen);
    p->base.close_op = fn_word(pppclose);
    p->mtu = 1450;
    stdio_printf("%s: my_if_name=%s\n", caller, name);
    netif_add(&p->base);
    return p;
}

// Every link thread leaves the record's count of live threads as the last thing it does, so
// that ppp_detach frees the record only after them.
template <u32 (*Body)(PppIf*)> u32 entry(u32 arg) {
    auto* p = word_ptr<PppIf>(arg);
    Body(p);
    __atomic_sub_fetch(&p->live_threads, 1, __ATOMIC_SEQ_CST);
    return 0;
}

KernelThread* start(ThreadEntry entry, PppIf* p) {
    __atomic_add_fetch(&p->live_threads, 1, __ATOMIC_SEQ_CST);
    KernelThread* t = thr_create(tcpip_group, entry, ptr_word(p));
    if (!t || is_error_ptr(t)) {
        __atomic_sub_fetch(&p->live_threads, 1, __ATOMIC_SEQ_CST);
        return nullptr;
    }
    thr_joinable(t);
    thr_set_priority(t, PPP_THREAD_PRIORITY);
    return t;
}

void stop_thread(KernelThread* t) {
    if (!t || t == thr_current()) return;
    thr_interrupt(t);
    thr_join(t);
}

u32 link_rcv_thread(PppIf* p) {
    while (p->running) {
        Netbuf* b = netbuf_alloc();
        if (!b) {
            if (sleep_ticks(5 * TICKS_PER_MS) != 0 && !p->running) break;
            continue;
        }
        s32 protocol = getframe(p, b);
        if (protocol < 0) {
            netbuf_free(b);
            if (p->running && p->rcv_thread) {
                lock_acquire(&p->state_lock);
                p->rcv_thread = 0;
                deactivate_lk(p);
                lock_release(&p->state_lock);
            }
            break;
        }
        if (!ppp_dispatch(p, b, u32(protocol))) netbuf_free(b);
    }
    stdio_printf("%s: exiting\n", "rcvThread");
    return 0;
}

u32 link_xmt_thread(PppIf* p) {
    while (p->running) {
        Netbuf* b = pktq_get(&p->base.output, 1);
        if (b == word_ptr<Netbuf>(NET_E_INTERRUPTED)) break;
        if (!b) continue;
        if (p->ipcp.state == Sopened) {
            putframe(p, PPP_IP, netbuf_data(b), u32(b->length));
            autohangup_restart(p);
        }
        netbuf_free(b);
    }
    stdio_printf("%s: exiting\n", "xmtThread");
    return 0;
}

u32 link_timer_thread(PppIf* p) {
    Semaphore* sem = sem_create();
    if (is_error_ptr(sem)) return 0;
    KernelTimer* t = timer_create_periodic(sem, PPP_TICK);
    if (is_error_ptr(t)) {
        sem_destroy(sem);
        return 0;
    }
    timer_start(t, PPP_TICK);
    for (;;) {
        lock_acquire(&p->state_lock);
        sem_wait_prepare(sem);
        lock_release(&p->state_lock);
        u32 r = sem_wait_complete();
        if (!p->running || r != 0) break;
        lock_acquire(&p->state_lock);
        if (p->running) ppp_tick(p);
        lock_release(&p->state_lock);
        if (!p->running) break; // nobody joins a timer thread that ended the link itself
    }
    stdio_printf("%s: exiting\n", "ppptimer");
    timer_destroy(t);
    sem_destroy(sem);
    return 0;
}

u32 link_hangup_thread(PppIf* p) {
    Semaphore* sem = sem_create();
    if (is_error_ptr(sem)) return 0;
    KernelTimer* t = timer_create(sem);
    if (is_error_ptr(t)) {
        sem_destroy(sem);
        return 0;
    }
    lock_acquire(&p->state_lock);
    p->hangup_timer = ptr_word(t);
    lock_release(&p->state_lock);
    // Armed by the first IP packet through the opened link (autohangup_restart).
    if (sem_wait(sem) == 0) {
        stdio_printf("auto hangup timer expired in %d ms\n", int(p->hangup_ms));
        p->hangup_thread = 0;
        lock_acquire(&p->state_lock);
        p->hangup_timer = 0;
        lock_release(&p->state_lock);
        timer_disarm(t);
        pppclose(p);
    }
    stdio_printf("%s: exiting\n", "autohangup_thread");
    lock_acquire(&p->state_lock);
    p->hangup_timer = 0;
    lock_release(&p->state_lock);
    timer_destroy(t);
    sem_destroy(sem);
    return 0;
}

void print_address(const u8* v) {
    stdio_printf("%d.%d.%d.%d\n", v[0], v[1], v[2], v[3]);
}

} // namespace

PppIf* ppp_attach(PppSerialPort* port) {
    PppIf* p = make(port->name, PPP_KIND, "ppp_attach");
    if (p) p->port = ptr_word(port);
    return p;
}

PppIf* ppp_late_attach(const char* name, u32 kind) {
    return make(name, kind, "ppp_late_attach");
}

void ppp_detach(PppIf* p) {
    netif_remove(&p->base);
    ppp_stop(p);
    // A thread that ended the link itself was not joined: it may still be on its way out.
    while (__atomic_load_n(&p->live_threads, __ATOMIC_SEQ_CST))
        sleep_ticks(TICKS_PER_MS);
    efree(p);
}

u32 pppopen(PppIf* p, u32, u32, u32 mru, u32 open_word, const char* user, const char* secret) {
    stdio_printf("%s\n", "pppopen");
    lock_acquire(&p->state_lock);
    p->mtu = 1450;
    // Our receive buffers hold 1500-byte information fields.
    p->mru = u16(mru == 0 || mru > 1500 ? 1500 : mru);
    p->open_word = open_word;
    p->address_fixed = (p->base.flags & NETIF_FLAG_FIXED_ADDRESS) && p->base.address;
    if (secret) {
        strncpy(p->secret, secret, sizeof p->secret - 1);
        p->secret[sizeof p->secret - 1] = 0;
    }
    if (user) {
        strncpy(p->user, user, sizeof p->user - 1);
        p->user[sizeof p->user - 1] = 0;
    }
    p->lcp = PppCtl{};
    p->ipcp = PppCtl{};
    p->lcp.protocol = PPP_LCP;
    p->ipcp.protocol = PPP_IPCP;
    p->rx_pos = p->rx_len = 0;
    p->running = 1;
    pstart(p, &p->lcp);
    setphase(p, Plink);
    lock_release(&p->state_lock);
    p->timer_thread = ptr_word(start(entry<link_timer_thread>, p));
    p->rcv_thread = ptr_word(start(entry<link_rcv_thread>, p));
    p->xmt_thread = ptr_word(start(entry<link_xmt_thread>, p));
    p->hangup_thread = ptr_word(start(entry<link_hangup_thread>, p));
    return 1;
}

void ppp_terminate_lk(PppIf* p) {
    p->lcp.retry = s32(PPP_RETRIES);
    sendtermreq(p, &p->lcp);
    p->lcp.state = Sclosing;
    p->ipcp.state = Sclosed;
}

u32 pppclose(PppIf* p) {
    stdio_printf("%s\n", "pppclose");
    if (p->phase == Pterm) {
        ppp_stop(p);
        return 0;
    }
    lock_acquire(&p->state_lock);
    if (p->running) ppp_terminate_lk(p);
    lock_release(&p->state_lock);
    stdio_printf("%s: complete\n", "pppclose");
    return 0;
}

void ppp_stop(PppIf* p) {
    lock_acquire(&p->state_lock);
    deactivate_lk(p);
    lock_release(&p->state_lock);
}

void deactivate_lk(PppIf* p) {
    bool was_running = p->running;
    if (p->phase != Pterm && was_running) osEventPost("NetworkIf", "down", int(ptr_word(&p->base)));
    p->phase = Pdead;
    p->lcp.state = Sclosed;
    p->ipcp.state = Sclosed;
    stdio_printf("ppp: %s: stopping threads\n", "deactivate_lk");
    p->running = 0;
    u32 slots[4] = {p->timer_thread, p->hangup_thread, p->rcv_thread, p->xmt_thread};
    p->timer_thread = p->hangup_thread = p->rcv_thread = p->xmt_thread = 0;
    // The threads may be waiting for the state lock: it is left while they are joined.
    lock_release(&p->state_lock);
    stop_thread(word_ptr<KernelThread>(slots[0]));
    lock_acquire(&p->output_lock); // a frame being written completes
    lock_release(&p->output_lock);
    for (u32 i = 1; i < 4; i++)
        stop_thread(word_ptr<KernelThread>(slots[i]));
    lock_acquire(&p->state_lock);
}

void ppp_set_autohangup(PppIf* p, u32 seconds) {
    lock_acquire(&p->state_lock);
    p->hangup_ms = seconds * 1000;
    if (auto* t = word_ptr<KernelTimer>(p->hangup_timer)) {
        timer_disarm(t);
        if (p->hangup_ms) timer_start(t, u64(p->hangup_ms) * TICKS_PER_MS);
    }
    lock_release(&p->state_lock);
}

void autohangup_restart(PppIf* p) {
    u32 ms = p->hangup_ms;
    auto* t = word_ptr<KernelTimer>(p->hangup_timer);
    if (!ms || !t) return;
    timer_disarm(t);
    timer_start(t, u64(ms) * TICKS_PER_MS);
}

void printopts(PppCtl* m, const u8* pkt, u32 length) {
    bool lcp = m->protocol == PPP_LCP;
    for (u32 at = 4; at < length;) {
        const u8* o = pkt + at;
        if (length - at < 2 || o[1] > length - at) {
            stdio_printf("\tbad option length %ux\n", length - at < 2 ? 0u : u32(o[1]));
            return;
        }
        u32 n = o[1];
        if (n < 2) return;
        at += n;
        if (lcp) {
            switch (o[0]) {
            case 1:
                if (n >= 4) stdio_printf("\tmtu = %d\n", get16(o + 2));
                break;
            case 2:
                if (n >= 6) stdio_printf("\tctlmap = %ux\n", get32(o + 2));
                break;
            case 3: {
                u32 proto = n >= 4 ? get16(o + 2) : 0;
                stdio_printf("\tauth = ");
                if (proto == PPP_PAP)
                    stdio_printf("password\n");
                else if (proto == PPP_CHAP)
                    stdio_printf("chap %ux\n", n >= 5 ? o[4] : 0u);
                else
                    stdio_printf("unknown auth proto %x\n", proto);
                break;
            }
            case 4:
                if (n >= 8 && get16(o + 2) == PPP_LQR)
                    stdio_printf("\tlqm period = %d\n", int((get32(o + 4) * 10 + 2999) / 3000));
                else
                    stdio_printf("\tunknown quality proto %d\n", n >= 4 ? get16(o + 2) : 0);
                break;
            case 5:
                if (n >= 6) stdio_printf("\tmagic = %ux\n", get32(o + 2));
                break;
            case 7:
                stdio_printf("\tprotocol compress\n");
                break;
            case 8:
                stdio_printf("\taddr compress\n");
                break;
            default:
                stdio_printf("\tunknown %d len=%d\n", o[0], int(n));
                break;
            }
            continue;
        }
        const char* label = nullptr;
        switch (o[0]) {
        case 1:
            stdio_printf("\tip addrs - deprecated\n");
            continue;
        case 2:
            stdio_printf("\tip compress\n");
            continue;
        case 3:
            label = "\tip addr ";
            break;
        case 129:
            label = "\tdns addr ";
            break;
        case 130:
            label = "\twins addr ";
            break;
        case 131:
            label = "\tdns2 addr ";
            break;
        case 132:
            label = "\twins2 addr ";
            break;
        default:
            break;
        }
        if (label && n >= 6) {
            stdio_printf("%s", label);
            print_address(o + 2);
        } else {
            stdio_printf("\tunknown %d len=%d\n", o[0], int(n));
        }
    }
}
