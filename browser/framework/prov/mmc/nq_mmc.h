// Remote management of the suite's settings: what the device port hands over (a settings
// document as the Java side received it).
#pragma once

#include <cstdint>

// Runs the document as a remote-management request: the module's answer (-1 for no document).
int32_t NqMMCRunDocument(const uint8_t* document, int32_t length);

// What the stand-in saw (mmc_standin.cpp): the documents run, and the last one's length.
int32_t nq_mmc_standin_documents(int32_t* lastLength);
