#include "browser/finder/nq_finder_strings.h"

namespace {
struct Text {
    uint32_t id;
    const char* text;
};
const Text kTexts[] = {
    {kNqStrOpen, "Open"},
    {kNqStrSelect, "Select"},
    {kNqStrBack, "Back"},
    {kNqStrMarkItems, "Mark Items"},
    {kNqStrStopMarking, "Stop Marking"},
    {kNqStrPause, "Pause"},
    {kNqStrPlay, "Play"},
    {kNqStrNoItems, "No Items"},
    {kNqStrAudio, "Audio"},
    {kNqStrImageViewer, "Image Viewer"},
    {kNqStrCannotOpen, "Item cannot be opened"},
    {kNqStrZoomIn, "Zoom in"},
    {kNqStrZoomOut, "Zoom out"},
    {kNqStrZoomOutAll, "Zoom out"},
    {kNqStrZoom, "Zoom"},
    {kNqStrFileTooBig, "File too big"},
    {kNqStrUnableToView, "Unable to view this file"},
    {kNqStrNotFound, "File not found"},
};
} // namespace

const char* NqFinderText(uint32_t id) {
    for (const Text& t : kTexts)
        if (t.id == id) return t.text;
    return "";
}
