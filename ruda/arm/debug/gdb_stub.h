// The remote debugger stub that a host debugger talks to over the kernel debug channel after a
// crash: packets with checksums and acknowledgements, run-length encoded replies, the crashed
// thread's registers, memory reads (read-only) and the CRC query.
#pragma once

#include "ruda/port/types.h"

// What the stub needs from the dead system, as a table of functions.
struct GdbTarget {
    int (*getc)();            // blocking read of one character; -1 when the channel is gone
    void (*putc)(int c);      // write one character
    bool (*readable)(u32 va); // is the 4 KB page holding va readable
    u8 (*read8)(u32 va);      // a byte of a readable page
    void (*reboot)();         // resets the handset; does not return
    // The crashed thread's registers r0 to r15 (r13 and r14 of the crashed mode, r15 the
    // faulting program counter) and its status register.
    const u32* crash_regs;
    u32 crash_cpsr;
    u32 crash_thread; // address of the crashed thread's record
    // The n-th thread (from 1) of the walk over the thread groups, 0 past the last; the state
    // number of a thread.
    u32 (*thread_at)(u32 n);
    u32 (*thread_state)(u32 thread);
    // The saved registers of a thread that is not the crashed one, in ARM numbering (zeros
    // for registers a thread switch does not keep) and its status register; false when the id
    // is no thread.
    bool (*thread_regs)(u32 thread, u32 regs[16], u32* psr);
    // The kernel word that holds the running thread's VM environment, and a thread's own word.
    u32 vm_env_word;
    u32 (*thread_vm_env)(u32 thread);
};

// The name of a thread state number ("INVALID" for unknown numbers).
const char* gdb_state_name(u32 state);

constexpr u32 GDB_PACKET_MAX = 252; // characters of an incoming packet
// Characters of a reply: the register block of 42 words is the longest one; every other reply
// stops above 251 characters.
constexpr u32 GDB_REPLY_MAX = 42 * 8;

// Runs until the host leaves ('C', 'D', 'k' or a lost channel).
void gdb_stub(const GdbTarget* target);

u32 gdb_hex_value(int c);
// Parses "address,length" in hexadecimal; false when malformed, when the range wraps or when a
// page of it is not readable.
bool gdb_parse_range(const char* text, const GdbTarget* target, u32* address, u32* length);
// CRC-32 with the polynomial 0x04C11DB7, most significant bit first, start 0xFFFFFFFF and no
// final inversion.
u32 gdb_crc32(const GdbTarget* target, u32 address, u32 length);
// Sends one packet (run-length encoded, with checksum), repeated until acknowledged, at most 5
// times. Returns true when the host acknowledged it.
bool gdb_send(const GdbTarget* target, const char* payload);
