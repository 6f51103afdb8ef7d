// Source trees and archives made by the system's own zip and jar commands, for archive tests.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace archive_files {

using Bytes = std::vector<unsigned char>;

// A fresh temporary directory (removed at exit).
std::string temp_dir();
// Writes a tree of files under dir: text, compressible and random data, an empty file and a
// nested directory. Returns the contents by relative path.
std::map<std::string, Bytes> make_tree(const std::string& dir);
// Runs a shell command in dir; true when it exits 0.
bool run_in(const std::string& dir, const std::string& command);
Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& data);

} // namespace archive_files
