// What uidemo's key scripts and the browse tool's application scripts share: the names of
// the keys and the frame written as a picture.
#pragma once

#include <cstdint>
#include <string>

namespace uidemo {

// The device key code of a script key: a digit, * or #, up down left right select
// soft1|softleft soft2|softright clear back menu, or a key code 1-65535.
bool script_key_code(const char* name, uint16_t* code);
// A frame name is one file name in the output folder (no '/', not "." or "..").
bool script_frame_name_ok(const std::string& name);
// Writes the frame buffer as an 8-bit RGB PNG file.
bool script_write_png(const std::string& file);

} // namespace uidemo
