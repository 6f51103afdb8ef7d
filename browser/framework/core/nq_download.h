// The suite's download entry points: start a download through a new download sink, or tell
// everything that takes part in downloads to stop.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"

class NqContentSource;

// The URL handle holds the address text; the sink takes its own reference to it. True when the
// download started; false (and nothing leaked) after any exception inside.
bool NqStartDownload(NqMID* url, NqContentSource* source, int32_t expectedLength);
// The same with a new handle holding the C string; false for a nil string.
bool NqStartDownloadCString(const char* url, NqContentSource* source, int32_t expectedLength);
// Calls every download listener with code 2, then posts kRequestQuit to every download sink.
void NqDownloadServiceBroadcast();
