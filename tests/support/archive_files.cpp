#include "tests/support/archive_files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace archive_files {

namespace {

std::vector<std::string>& dirs_to_remove() {
    static std::vector<std::string> dirs;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] {
            for (auto& d : dirs_to_remove())
                std::filesystem::remove_all(d);
        });
    }
    return dirs;
}

} // namespace

std::string temp_dir() {
    char tmpl[] = "/tmp/archive-test-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    dirs_to_remove().push_back(dir);
    return dir;
}

Bytes read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

std::map<std::string, Bytes> make_tree(const std::string& dir) {
    std::map<std::string, Bytes> files;
    std::mt19937 rng(7);
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    files["hello.txt"] = text("hello, handset\n");
    Bytes repeat;
    for (int i = 0; i < 20000; i++)
        repeat.push_back(static_cast<unsigned char>("abcabd"[i % 6]));
    files["sub/repeat.bin"] = repeat;
    Bytes noise(70000);
    for (auto& b : noise)
        b = static_cast<unsigned char>(rng());
    files["sub/deeper/noise.bin"] = noise;
    files["empty.dat"] = {};
    for (auto& [name, data] : files)
        write_file(dir + "/" + name, data);
    return files;
}

bool run_in(const std::string& dir, const std::string& command) {
    std::string line = "cd '" + dir + "' && " + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

} // namespace archive_files
