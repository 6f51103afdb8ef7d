// What the device layer's stand-ins saw (devlayer_standin.cpp).
#pragma once

#include <cstdint>

struct DevStandinCounts {
    volatile uint32_t repaints;
    volatile uint32_t provLaunches; // DevLaunchBrowserForProv
    volatile uint32_t provDone;     // DevProvisioningDone
    volatile uint32_t securityIcon;  // the last DevShowSecurityIcon state
    volatile uint32_t securityCalls; // DevShowSecurityIcon calls
};
extern DevStandinCounts dev_standin_counts;

// The phone services without the Java side are a recorder: each call, tone string and
// phone-book write is written as a line ("call NUMBER", "dtmf TONES", "book open", "book write
// NUMBER NAME", "book close") to the printer (null: none); calls and tones succeed, the phone
// book opens and takes every entry.
using DevStandinPhonePrinter = void (*)(const char* line);
void dev_standin_set_phone_printer(DevStandinPhonePrinter printer);
// While refusing, calls are not handed on (0) and tones answer -108.
void dev_standin_set_phone_refuses(int32_t refuses);
