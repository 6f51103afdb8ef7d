// The suite's loop run in the host build on a fake millisecond clock, with one application
// container in context 1 over a 176x208 RGB565 frame buffer. Shared by uidemo and the view
// tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class NqAppContainer;
class NqApplication;

namespace uidemo {

constexpr int32_t kScreenWidth = 176, kScreenHeight = 208;

// Starts the framework core, the events, the root view and the key timing; the frame buffer
// is handed over; nothing runs yet.
void harness_start();
// Builds the container around the application (made in context 1 by the caller, after
// harness_start), sets the screen and posts the start; the next run carries them out.
NqAppContainer* harness_launch(NqApplication* app);
// The launched container while it runs; nil once it has ended (a close, an escaped exception).
NqAppContainer* harness_container();
// Runs the loop until idle at the current time, then moves the clock ms by ms for ms
// milliseconds, running every timer due on the way.
void harness_run(int32_t ms = 0);
uint32_t harness_now();
// Posts a device key press or release, or a pen event (pixels), to the front container.
void harness_key(uint16_t code, bool press);
void harness_pen(uint16_t state, int32_t x, int32_t y);
// The frame buffer.
const uint16_t* harness_pixels();
// Ends the container and everything started.
void harness_stop();

// Each log line ("T ..."), in order; the caller may clear it.
std::vector<std::string>& harness_log();
void harness_note(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Off: nothing is logged (the benchmark times the drawing alone).
void harness_set_logging(bool on);

} // namespace uidemo
