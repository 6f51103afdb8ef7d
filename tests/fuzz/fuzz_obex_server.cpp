// The OBEX server's input: packet assembly, the header parser and every request (Connect,
// Disconnect, Put, Get, SetPath, Abort) from a connection to each service, over a store in
// memory. Every response must be one whole packet within the peer's size, every store path must
// stay below its service's root, and every opened object must be closed by the reset.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "kits/btstack/obex/obex.h"

using namespace obex;

namespace {

std::map<std::string, std::string> g_files;
std::map<u32, std::string> g_open;
u32 g_next = 1, g_searches = 0;
Server g_server;

void check_path(const char* path) {
    std::string p = path;
    static const char* roots[] = {"/service/op/", "/service/ft/", "/service/sync/"};
    bool below = false;
    for (const char* r : roots)
        below |= p.compare(0, strlen(r), r) == 0;
    if (!below) __builtin_trap();
    if (p.find("/../") != std::string::npos || p.find("//") != std::string::npos ||
        p.find('\\') != std::string::npos || (p.size() >= 3 && p.substr(p.size() - 3) == "/.."))
        __builtin_trap();
}

u32 open_op(void*, const char* path, u32 mode, u32* object) {
    check_path(path);
    if (mode & STORE_WRITE)
        g_files[path] = "";
    else if (!g_files.count(path))
        return STORE_NOT_FOUND;
    *object = g_next++;
    g_open[*object] = path;
    return STORE_OK;
}

u32 read_op(void*, u32 object, u32 offset, u32 length, u8* buffer, u32* count) {
    if (!g_open.count(object)) __builtin_trap();
    const std::string& f = g_files[g_open[object]];
    if (offset >= f.size()) return STORE_FAILED;
    u32 n = u32(f.size()) - offset < length ? u32(f.size()) - offset : length;
    memcpy(buffer, f.data() + offset, n);
    *count = n;
    return STORE_OK;
}

u32 write_op(void*, u32 object, u32 offset, u32 length, const u8* data, u32* count) {
    if (!g_open.count(object)) __builtin_trap();
    std::string& f = g_files[g_open[object]];
    if (offset != f.size()) __builtin_trap(); // writes continue the object
    f.append(reinterpret_cast<const char*>(data), length);
    *count = length;
    return STORE_OK;
}

u32 close_op(void*, u32 object, u32 keep) {
    auto it = g_open.find(object);
    if (it == g_open.end()) __builtin_trap();
    if (!keep) g_files.erase(it->second);
    g_open.erase(it);
    return STORE_OK;
}

u32 info_op(void*, const char* path, StoreInfo* out) {
    check_path(path);
    auto it = g_files.find(path);
    if (it == g_files.end()) return STORE_NOT_FOUND;
    memset(out, 0, sizeof *out);
    out->size = u32(it->second.size());
    return STORE_OK;
}

u32 folder_op(void*, const char* path, u32) {
    check_path(path);
    return strlen(path) & 1 ? STORE_OK : STORE_NOT_FOUND;
}

u32 first_op(void*, const char* path, u32* search, StoreInfo* out) {
    check_path(path);
    g_searches++;
    *search = 1;
    memset(out, 0, sizeof *out);
    strcpy(out->name, "a&<\"'>.txt");
    out->mtime = 0xFFFFFFFF;
    return STORE_OK;
}

u32 next_op(void*, u32, StoreInfo* out) {
    memset(out, 0, sizeof *out);
    return STORE_NOT_FOUND;
}

u32 end_op(void*, u32) {
    if (!g_searches--) __builtin_trap();
    return STORE_OK;
}

u32 remove_op(void*, const char* path) {
    check_path(path);
    return g_files.erase(path) ? STORE_OK : STORE_NOT_FOUND;
}

const StoreOps kStore = {open_op,   read_op,  write_op, close_op, info_op,
                         folder_op, first_op, next_op,  end_op,   remove_op};
const MemOps kMem = {[](u32 n) { return malloc(n); }, free};

u32 send_op(u32, const u8* data, u32 n) {
    if (n < 3 || (u32(data[1]) << 8 | data[2]) != n || !(data[0] & 0x80)) __builtin_trap();
    if (n > MIN_PACKET && n > g_server.peer_packet) __builtin_trap();
    return SEND_OK;
}

const DefaultObject kDefaults[] = {{"text/x-vcard", "card.vcf", 0, "/service/op/d.vcf"},
                                   {nullptr, nullptr, 0, nullptr}};

u32 indicate_op(u32, const Indication*) {
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_files.clear();
    g_files["/service/op/d.vcf"] = std::string(700, 'v');
    g_files["/service/ft/x"] = std::string(3000, 'x');
    TransportOps t = {send_op};
    server_init(&g_server, &t, 1, &kStore, nullptr, &kMem);
    server_start_service(&g_server, SERVICE_PUSH, "/service/op/", nullptr, indicate_op, 2,
                         kDefaults);
    server_start_service(&g_server, SERVICE_FOLDER_BROWSING, "/service/ft/", nullptr, indicate_op,
                         3, nullptr);
    server_start_service(&g_server, SERVICE_SYNC, "/service/sync/pb", "/service/sync/cal",
                         indicate_op, 4, nullptr);
    // The first byte picks a connection to start from, so that every service's requests are
    // reached: none, Object Push, Folder Browsing or IrMC, with a small or large packet size.
    if (size) {
        u8 pick = data[0];
        data++;
        size--;
        u8 connect[32] = {0x80, 0, 7, 0x10, 0, u8(pick & 4 ? 0x01 : 0x20), u8(pick & 4 ? 0x00 : 0)};
        u32 n = 7;
        if ((pick & 3) == 2) {
            connect[n++] = 0x46;
            connect[n++] = 0;
            connect[n++] = 19;
            memcpy(connect + n, FOLDER_BROWSING_UUID, 16);
            n += 16;
        } else if ((pick & 3) == 3) {
            connect[n++] = 0x46;
            connect[n++] = 0;
            connect[n++] = 12;
            memcpy(connect + n, IRMC_SYNC_TARGET, 9);
            n += 9;
        }
        connect[2] = u8(n);
        if (pick & 3) server_input(&g_server, connect, n);
    }
    // Bytes in pieces whose sizes the input also gives.
    while (size) {
        u32 n = u32(size) < 97u ? u32(size) : 97u;
        server_input(&g_server, data, n);
        data += n;
        size -= n;
    }
    server_reset(&g_server);
    if (!g_open.empty() || g_searches) __builtin_trap();
    return 0;
}
