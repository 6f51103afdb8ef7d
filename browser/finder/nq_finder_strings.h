// The texts the finder shows (English), by the string number the finder's documents use.
#pragma once

#include <cstdint>

enum : uint32_t {
    kNqStrOpen = 17001,
    kNqStrSelect = 17002,
    kNqStrBack = 17015,
    kNqStrMarkItems = 17031,
    kNqStrStopMarking = 17032,
    kNqStrPause = 17200,
    kNqStrPlay = 17201,
    kNqStrNoItems = 17203,
    kNqStrAudio = 17204,
    kNqStrImageViewer = 17205,
    kNqStrCannotOpen = 17206,
    kNqStrZoomIn = 17207,
    kNqStrZoomOut = 17208,
    kNqStrZoomOutAll = 17209,
    kNqStrZoom = 17210,
    kNqStrFileTooBig = 17211,
    kNqStrUnableToView = 17214,
    kNqStrNotFound = 17215,
};

// The text of the number; "" for a number the finder does not know.
const char* NqFinderText(uint32_t id);
