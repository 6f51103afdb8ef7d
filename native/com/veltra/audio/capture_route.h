// The capture route for the natives that capture (voice tags, the media recorder): while the
// Java side's audio path requests are only kept and never reach the audio path, a capture asks
// for the capture route (mode 3) itself and gives the earlier mode back once the last capture
// that asked has ended.
#pragma once

// Takes the capture route unless captures are designated already; true when this call asked
// for it (and capture_route_give_back must follow).
bool capture_route_take();
void capture_route_give_back();
