// Between the push application's files.
#pragma once

#include <cstdint>

struct NqMID;
using MimeHeaderList = NqMID;

// The service-loading handler (push_sl.cpp): 1 consumed, 0 not; takes over all three blocks.
int32_t PushHandleSl(MimeHeaderList* headers, NqMID* content, NqMID* extra, bool text);
// On the handset each push's fate becomes a line on the debug console (push_console.cpp);
// on the host nothing (the tools install their own observer).
void PushConsoleStart();
// Whether a push that asks for trust comes from a known push source trusted for the URL.
bool PushSenderTrusts(MimeHeaderList* headers, NqMID* extra, const char* url);
