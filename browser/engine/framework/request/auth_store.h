// The credential store: user names and passwords that answered a server's or a proxy's
// challenge, kept in the configuration store under "auth:entry..N.*" (at most ten entries, the
// oldest replaced), looked up for later challenges of the same server and realm. Passwords are
// written in protected form (auth_secret.cpp); a plain stored value is still read.
//
// Descriptors: the first letter names the credentials: 'B' Basic for a server, 'C' Basic for a
// proxy, 'D' Digest for a server, 'E' Digest for a proxy.
#pragma once

#include <cstdint>

struct NqMID;

constexpr int32_t kAuthEntriesMax = 10;

// The clock of the store (seconds since 1970): the time of day unless a test sets one (nil).
void AuthSetClock(uint32_t (*now)());

// False only when "auth:enabled" reads "0".
bool AuthIsEnabled();
// Off deletes every entry and writes "0"; on writes "1"; nothing when the state stays.
void AuthSetEnabled(bool on);
// At network start: "auth:enabled" becomes "1" when missing; the last-entry mark goes.
void AuthStoreInit();

int32_t AuthEntryCount();
uint32_t AuthEntryTimestamp(int32_t index); // 0 when missing
// Writes the entry at index (a null value deletes its key), stamps it now and marks it last.
void AuthEntryWrite(int32_t index, const char* netloc, const char* path, const char* realm,
                    const char* user, const char* password, const char* descriptor);
void AuthEntryDelete(int32_t index);
void AuthEntriesDeleteAll(); // entries 0 to count - 1; the last-entry mark stays
void AuthClearLastMark();
void AuthForgetLast(); // the entry the last answer wrote, and the mark
// Overwrites the entry of the same netloc, realm and kind of descriptor, else adds one
// (replacing the oldest when ten are kept).
void AuthEntryStore(const char* netloc, const char* path, const char* realm, const char* user,
                    const char* password, const char* descriptor);
// 1 when an entry of the descriptor letter answers netloc, path and realm: *user and *password
// become new handles (the password in plain form) and the entry is stamped now; else 0.
int32_t AuthLookup(const char* netloc, const char* path, char letter, const char* realm,
                   NqMID** user, NqMID** password);

// The protected form of a password with the device's credential key ("auth:key", made of random
// bytes the first time it is needed): a heap text (NqFree), null when no key could be had.
char* AuthProtect(const char* password);
// The plain password of a stored value: protected values whose check passes are opened, any
// other value is taken as a plain password. A heap text (NqFree), null without memory.
char* AuthReveal(const char* stored);
