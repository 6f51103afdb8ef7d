// browse deck --app: the browser application on the host loop (browse_deck_app.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs the browser application on the suite's loop, opens url by its service request and runs
// the loop for ms milliseconds; prints the application's soft keys and writes the screen to out
// (a PNG; "" none). sets are KEY=VALUE settings stored first; ready sets up the page road once
// the loop runs (false: stop), done takes it down. 0, or 1 when the application did not start,
// 2 for a bad setting, an unwritable file or a bad step. The script's steps (browse app's: key,
// wait, frame NAME written beside out) run after the page shows.
int browse_deck_app(const std::string& url, const std::vector<std::string>& sets,
                    const std::string& out, int32_t ms, bool (*ready)(), void (*done)(),
                    const std::vector<std::string>& script);
