#include "ruda/arm/debug/gdb_stub.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr int kSendTries = 5;
constexpr u32 kMaxRun = 97;

struct Reply {
    char text[GDB_REPLY_MAX + 1];
    u32 length;
    void put(char c) {
        if (length < GDB_REPLY_MAX) text[length++] = c;
        text[length] = 0;
    }
    void put_str(const char* s) {
        while (*s)
            put(*s++);
    }
};

void gdb_put_byte_hex(Reply* r, u8 b) {
    r->put(kHex[b >> 4]);
    r->put(kHex[b & 15]);
}

// Eight digits, most significant first.
void gdb_put_word_hex(Reply* r, u32 w) {
    for (int shift = 28; shift >= 0; shift -= 4)
        r->put(kHex[(w >> shift) & 15]);
}

// Each character as two digits.
void gdb_put_string_hex(Reply* r, const char* s) {
    while (*s)
        gdb_put_byte_hex(r, u8(*s++));
}

// A register word as the remote protocol wants it: its bytes in little-endian order.
void put_reg(Reply* r, u32 w) {
    for (int i = 0; i < 4; i++)
        gdb_put_byte_hex(r, u8(w >> (8 * i)));
}

bool starts_with(const char* s, const char* prefix) {
    while (*prefix)
        if (*s++ != *prefix++) return false;
    return true;
}

// 0 when the strings are equal.
int strcmp_eq(const char* a, const char* b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a != *b;
}

bool is_hex(int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Parses hexadecimal digits at *s; false when there are none or the value exceeds 32 bits.
bool parse_hex(const char** s, u32* value) {
    const char* p = *s;
    u64 v = 0;
    if (!is_hex(*p)) return false;
    while (is_hex(*p)) {
        v = v << 4 | gdb_hex_value(*p++);
        if (v > 0xFFFFFFFFu) return false;
    }
    *s = p;
    *value = u32(v);
    return true;
}

// A count character may not be one of the protocol's framing characters.
bool count_char_allowed(u32 copies) {
    char c = char(copies + 29);
    return c != '+' && c != '$' && c != '#' && c != '-';
}

const char* const kStateNames[] = {"STARTING", "RUNNING",  "SUSPENDED", "GRP_SUSPENDED", "SEMWAIT",
                                   "LOCKWAIT", "MONENTER", "MONWAIT",   "EXITING",       "ZOMBIE"};

u32 g_list_cursor; // number of the next thread for "qsThreadInfo"
// Threads looked at when an id is resolved (the walk of a damaged system may not end).
constexpr u32 kMaxListed = 4096;

struct Stub {
    const GdbTarget* target;
    u32 selected; // thread whose registers 'g' reports; 0 when all threads are selected

    // The crashed thread's registers as saved by the crash; another thread's from its switch
    // context: r4 to r11, the stack pointer and the resume address (as lr and pc).
    void registers(Reply* r) {
        const GdbTarget* t = target;
        u32 regs[16] = {};
        u32 psr = 0;
        if (selected && selected == t->crash_thread) {
            for (u32 i = 0; i < 16; i++)
                regs[i] = t->crash_regs[i];
            psr = t->crash_cpsr;
        } else if (selected && t->thread_regs) {
            u32 saved[16] = {};
            if (t->thread_regs(selected, saved, &psr)) {
                for (u32 i = 4; i <= 11; i++)
                    regs[i] = saved[i];
                regs[13] = saved[13];
                regs[14] = regs[15] = saved[15];
            }
        }
        // The whole block: a host debugger refuses a reply that ends inside a register.
        for (u32 word = 0; word < 42; word++)
            put_reg(r, word < 16 ? regs[word] : word == 41 ? psr : 0);
    }

    void memory(const char* args, Reply* r) {
        u32 address, length;
        if (!gdb_parse_range(args, target, &address, &length)) {
            r->put_str("E03");
            return;
        }
        // The running thread's VM environment word reads as the selected thread's.
        if (length == 4 && address == target->vm_env_word && target->vm_env_word && selected &&
            target->thread_vm_env) {
            put_reg(r, target->thread_vm_env(selected));
            return;
        }
        for (u32 i = 0; i < length && r->length <= 251; i++)
            gdb_put_byte_hex(r, target->read8(address + i));
    }

    // A thread id is the low 24 bits of the thread's record. Records need not share their top
    // 8 bits, so an id is first looked up among the listed threads; otherwise it is completed
    // with the crashed thread's top 8 bits.
    u32 thread_of(u32 id) {
        id &= 0xFFFFFFu;
        if (target->thread_at)
            for (u32 n = 1; n <= kMaxListed; n++) {
                u32 t = target->thread_at(n);
                if (!t) break;
                if ((t & 0xFFFFFFu) == id) return t;
            }
        return (target->crash_thread & 0xFF000000u) | id;
    }

    void select(const char* args, Reply* r) {
        char op = args[0];
        const char* id = op ? args + 1 : args;
        if (op != 'c') {
            u32 value;
            if (id[0] == '-' && id[1] == '1')
                selected = 0;
            else if (id[0] == 0)
                selected = target->crash_thread & ~0xFFFFFFu;
            else if (parse_hex(&id, &value))
                // 0 is the host debugger's "any thread": the crashed one.
                selected = value == 0 ? target->crash_thread : thread_of(value);
        }
        r->put_str("OK");
    }

    void thread_list(Reply* r) {
        u32 t = target->thread_at ? target->thread_at(g_list_cursor) : 0;
        if (!t) {
            r->put('l');
            return;
        }
        r->put('m');
        while (t && r->length + 9 <= GDB_PACKET_MAX) {
            gdb_put_word_hex(r, t & 0xFFFFFFu);
            r->put(',');
            t = target->thread_at(++g_list_cursor);
        }
    }

    void thread_extra(const char* id, Reply* r) {
        u32 value;
        if (!parse_hex(&id, &value) || *id) return;
        u32 thread = thread_of(value);
        char text[40] = "thr 0x";
        Reply digits{};
        gdb_put_word_hex(&digits, value);
        u32 n = 6;
        for (u32 i = 0; i < 8; i++)
            text[n++] = digits.text[i];
        text[n++] = ' ';
        u32 state = target->thread_state ? target->thread_state(thread) : ~0u;
        for (const char* s = gdb_state_name(state); *s;)
            text[n++] = *s++;
        text[n] = 0;
        gdb_put_string_hex(r, text);
        r->put_str("00");
    }

    // Executes one packet; false when the host leaves.
    bool execute(const char* p) {
        Reply r{};
        u32 address, length;
        switch (p[0]) {
        case '?':
            r.put_str("S11");
            break;
        case 'D':
            // The host debugger waits for the detach to be confirmed.
            gdb_send(target, "OK");
            return false;
        case 'k':
            return false;
        case 'H':
            select(p + 1, &r);
            break;
        case 'T':
            r.put_str("OK");
            break;
        case 'g':
            registers(&r);
            break;
        case 'm':
            memory(p + 1, &r);
            break;
        case 'q':
            if (p[1] == 'C' && p[2] == 0) {
                r.put_str("QC");
                gdb_put_word_hex(&r, selected & 0xFFFFFFu);
            } else if (p[1] == 'O') {
                r.put_str("Text=0;Data=0;Bss=0");
            } else if (!strcmp_eq(p, "qfThreadInfo") || !strcmp_eq(p, "qsThreadInfo")) {
                if (p[1] == 'f') g_list_cursor = 1;
                thread_list(&r);
            } else if (starts_with(p, "qThreadExtraInfo,")) {
                thread_extra(p + 17, &r);
            } else if (starts_with(p, "qCRC:")) {
                if (gdb_parse_range(p + 5, target, &address, &length)) {
                    r.put('C');
                    gdb_put_word_hex(&r, gdb_crc32(target, address, length));
                } else {
                    r.put_str("E03");
                }
            }
            break;
        default:
            break;
        }
        gdb_send(target, r.text);
        return true;
    }
};

// The selection is kept between visits; the first visit starts at the crashed thread.
u32 g_selected;
bool g_visited;

} // namespace

const char* gdb_state_name(u32 state) {
    return state < sizeof kStateNames / sizeof kStateNames[0] ? kStateNames[state] : "INVALID";
}

u32 gdb_hex_value(int c) {
    if (c >= '0' && c <= '9') return u32(c - '0');
    if (c >= 'a' && c <= 'f') return u32(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return u32(c - 'A' + 10);
    return 0;
}

bool gdb_parse_range(const char* text, const GdbTarget* target, u32* address, u32* length) {
    u32 a, n;
    if (!parse_hex(&text, &a) || *text++ != ',' || !parse_hex(&text, &n) || *text) return false;
    if (n && a + (n - 1) < a) return false;
    if (n)
        for (u64 page = a & ~0xFFFu; page <= u64(a) + n - 1; page += 0x1000)
            if (!target->readable(u32(page))) return false;
    *address = a;
    *length = n;
    return true;
}

u32 gdb_crc32(const GdbTarget* target, u32 address, u32 length) {
    u32 crc = 0xFFFFFFFFu;
    for (u32 i = 0; i < length; i++) {
        crc ^= u32(target->read8(address + i)) << 24;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

bool gdb_send(const GdbTarget* target, const char* payload) {
    for (int attempt = 0; attempt < kSendTries; attempt++) {
        u8 sum = 0;
        auto out = [&](char c) {
            target->putc(c);
            sum = u8(sum + u8(c));
        };
        target->putc('$');
        for (const char* p = payload; *p;) {
            char c = *p;
            u32 run = 1;
            while (p[run] == c)
                run++;
            out(c);
            u32 copies = run - 1; // further copies after the first
            if (copies >= 2) {
                if (copies > kMaxRun) copies = kMaxRun;
                // One copy less until the count is no framing character ('$' is followed by
                // '#', so seven copies go down to five).
                while (copies >= 2 && !count_char_allowed(copies))
                    copies--;
                if (copies >= 2) {
                    out('*');
                    out(char(copies + 29));
                    p += 1 + copies;
                    continue;
                }
            }
            p++;
        }
        target->putc('#');
        target->putc(kHex[sum >> 4]);
        target->putc(kHex[sum & 15]);
        int ack = target->getc();
        if (ack == '+') return true;
        if (ack < 0) return false;
    }
    return false;
}

void gdb_stub(const GdbTarget* target) {
    Stub stub{target, g_visited ? g_selected : target->crash_thread};
    char packet[GDB_PACKET_MAX + 1];
    for (;;) {
        int c = target->getc();
        if (c < 0 || c == 'C') break;
        if (c == 'R') {
            target->reboot();
            break;
        }
        if (c != '$') continue;
        u32 n = 0;
        u8 sum = 0;
        bool oversized = false;
        for (;;) {
            c = target->getc();
            if (c < 0 || c == '#') break;
            if (n < GDB_PACKET_MAX)
                packet[n++] = char(c);
            else
                oversized = true;
            sum = u8(sum + u8(c));
        }
        if (c < 0) break;
        int hi = target->getc();
        int lo = hi < 0 ? -1 : target->getc();
        if (lo < 0) break;
        packet[n] = 0;
        bool good = is_hex(hi) && is_hex(lo) && (gdb_hex_value(hi) << 4 | gdb_hex_value(lo)) == sum;
        if (!good || oversized) {
            target->putc('-');
            continue;
        }
        target->putc('+');
        if (!stub.execute(packet)) break;
    }
    g_selected = stub.selected;
    g_visited = true;
}
