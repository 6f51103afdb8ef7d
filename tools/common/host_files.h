// Host file I/O for the image tools (sdimg, nandimg): every read, write and close is checked and
// its failure reported with the host error's text; data moves through host memory only (a host
// call cannot reach the handset's memory, which the simulator maps on demand); numbers on the
// command line are parsed strictly; kernel error codes are printed beside the error table's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostfiles {

// Every byte of path (null: standard input) into *out, read in a loop to the end. False with
// *why ("reading standard input: Bad address", "x: Is a directory") when a read fails.
bool read_all(const char* path, std::vector<uint8_t>* out, std::string* why);

// A file written by a tool: standard output when path is null. A file that did not exist before
// open is removed again by abandon().
struct Output {
    int fd = -1;
    std::string path;
    bool created = false;
};
bool open_output(const char* path, Output* out, std::string* why);
bool write_all(Output* out, const void* data, size_t n, std::string* why);
// Closes (or flushes standard output); false with *why when the last writes failed.
bool finish(Output* out, std::string* why);
void abandon(Output* out);

// The whole text as an unsigned number (decimal, or hex after 0x) no larger than max; no sign,
// blank or trailing character.
bool parse_number(const char* text, uint64_t max, uint64_t* value);

// "error 0x80720000 (No such file or directory)"; the code alone when the table has no row.
std::string error_text(uint32_t code);

} // namespace hostfiles
