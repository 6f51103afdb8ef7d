// Skin documents from the host: the document and the pictures beside it are copied into the
// suite's file layer under the same paths, then read as the handset reads a skin file.
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "tools/uidemo/ui_scenes.h"

namespace uidemo {
namespace {

bool copy_in(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<char> bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    if (path.size() >= kNqFsMaxPath) return false;
    NqFsDelete(path.c_str());
    int32_t fd = NqFsOpen(path.c_str(), kNqFsCreate | kNqFsWriteOnly);
    if (fd < 0) return false;
    bool ok = NqFsWrite(fd, bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
    NqFsClose(fd);
    return ok;
}

} // namespace

NqUISkin* load_skin_file(const char* hostPath) {
    std::string path = hostPath;
    if (path.empty()) return nullptr;
    if (path[0] != '/') {
        char cwd[512];
        if (!getcwd(cwd, sizeof cwd)) return nullptr;
        path = std::string(cwd) + "/" + path;
    }
    if (!copy_in(path)) return nullptr;
    std::string folder = path.substr(0, path.rfind('/') + 1);
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            size_t n = strlen(e->d_name);
            if (n > 4 && strcasecmp(e->d_name + n - 4, ".bmp") == 0) copy_in(folder + e->d_name);
        }
        closedir(d);
    }
    return NqUISkin::Load(path.c_str(), nullptr);
}

} // namespace uidemo
