// blankimg: writes an erased flash or empty card image of a given size.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/common/host_files.h"

namespace {

// The largest image a model takes: the SD card model's 4 GB (the flash model's is 1 GB).
constexpr uint64_t kMaxKb = uint64_t(4) << 20;

int usage(int rc) {
    fprintf(rc ? stderr : stdout,
            "usage: blankimg OUTPUT SIZE_KB [FILL]\n"
            "Writes an image of SIZE_KB kilobytes (1 to %llu, 4 GB: the largest SD card the\n"
            "model takes; a flash image is at most 1048576) filled with the byte FILL (0 to 255\n"
            "or 0x00 to 0xff; default 0xff, erased flash; use 0 for an empty card).\n",
            (unsigned long long)kMaxKb);
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !strcmp(argv[1], "--help")) return usage(0);
    if (argc < 3 || argc > 4) return usage(2);
    uint64_t kb, fill = 0xff;
    if (!hostfiles::parse_number(argv[2], kMaxKb, &kb) || kb == 0) {
        fprintf(stderr, "blankimg: SIZE_KB must be a number from 1 to %llu, not '%s'\n",
                (unsigned long long)kMaxKb, argv[2]);
        return 2;
    }
    if (argc == 4 && !hostfiles::parse_number(argv[3], 255, &fill)) {
        fprintf(stderr, "blankimg: FILL must be a byte value from 0 to 255, not '%s'\n", argv[3]);
        return 2;
    }
    hostfiles::Output out;
    std::string why;
    bool ok = hostfiles::open_output(argv[1], &out, &why);
    std::vector<unsigned char> block(1 << 20, (unsigned char)fill);
    for (uint64_t done = 0; ok && done < kb * 1024;) {
        size_t n = size_t(kb * 1024 - done < block.size() ? kb * 1024 - done : block.size());
        ok = hostfiles::write_all(&out, block.data(), n, &why);
        done += n;
    }
    if (ok) ok = hostfiles::finish(&out, &why);
    if (ok) return 0;
    hostfiles::abandon(&out);
    fprintf(stderr, "blankimg: %s\n", why.c_str());
    return 1;
}
