// The kit's file port: paths of the handset's volumes go to the media file layer, others to a
// Java file peer (here a kernel thread that serves the file channel as the peer does, keeping
// one file in memory); the busy and missing channel codes; and the kit's file object on top.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kits/mediakit/kit_file.h"
#include "kits/mediakit/oscl.h"
#include "ruda/pvmedia/file/veltra_file.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/net/peer.h"
#include "tests/media/media_volumes.h"

using mediavol::Card;
using mediavol::pattern;
using mediavol::Wide;
using sim::testing::run_kernel;

namespace {

PeerChannel g_files;
std::string g_content;
u32 g_position;
s32 g_ops[16];
volatile bool g_oversize;
std::string g_opened_path, g_opened_mode;
u32 g_answer_array[1 + 2100 / 4];

u32 file_peer(u32) {
    PeerChannel* c = &g_files;
    for (;;) {
        if (sem_wait(word_ptr<Semaphore>(c->request)) != 0) return 0;
        g_ops[c->operation & 15]++;
        switch (c->operation) {
        case MFILE_OPEN: {
            const u16* p = word_ptr<const u16>(u32(c->arg2));
            g_opened_path.clear();
            for (s32 i = 0; i < c->arg1; i++)
                g_opened_path += char(p[i]);
            g_opened_mode = word_ptr<const char>(u32(c->arg3));
            c->answer = g_opened_path.find("missing") != std::string::npos ? 0x80720000u : 1;
            if (g_opened_mode[0] == 'w') g_content.clear(), g_position = 0;
            break;
        }
        case MFILE_CLOSE:
            c->answer = 0;
            break;
        case MFILE_READ: {
            u32 want = u32(c->arg2) * u32(c->arg3);
            u32 n = std::min<u32>(want, u32(g_content.size()) - g_position);
            if (g_oversize) n = want + 8;
            if (n > 2096) n = 2096;
            g_answer_array[0] = n;
            memcpy(g_answer_array + 1, g_content.data() + g_position,
                   std::min<u32>(n, u32(g_content.size()) - g_position));
            g_position += std::min<u32>(n, u32(g_content.size()) - g_position);
            c->answer = ptr_word(g_answer_array);
            break;
        }
        case MFILE_WRITE: {
            u32 n = u32(c->arg2) * u32(c->arg3);
            g_content.replace(g_position, std::min<u32>(n, u32(g_content.size()) - g_position),
                              word_ptr<const char>(u32(c->arg1)), n);
            g_position += n;
            c->answer = u32(c->arg3);
            break;
        }
        case MFILE_SEEK: {
            s64 base = c->arg2 == 0 ? 0 : c->arg2 == 1 ? g_position : g_content.size();
            s64 at = base + c->arg1;
            c->answer = at < 0 || at > s64(g_content.size()) ? u32(-1) : 0;
            if (at >= 0 && at <= s64(g_content.size())) g_position = u32(at);
            break;
        }
        case MFILE_TELL:
            c->answer = g_position;
            break;
        case MFILE_FLUSH:
            c->answer = 0;
            break;
        case MFILE_EOF:
            c->answer = g_position >= g_content.size() ? 1 : 0;
            break;
        default:
            c->answer = u32(-1);
        }
        sem_signal(word_ptr<Semaphore>(c->reply));
    }
}

void start_file_peer() {
    g_files = {};
    g_files.request = ptr_word(sem_create());
    g_files.reply = ptr_word(sem_create());
    kt::spawn(file_peer, 0, 15);
    KCHECK(media_thread_register_channels(thr_current(), &g_files, nullptr));
}

VeltraFile* mopen(const char* path, const char* mode) {
    Wide w(path);
    return media_file_open(w.units, w.length, mode);
}

TEST(MediaPort, DelegatedFilesGoThroughTheFilePeer) {
    auto r = run_kernel([] {
        mediavol::start("");
        start_file_peer();
        VeltraFile* f = mopen("http://host/clip.mp4", "w+");
        KCHECK(veltra_file_is_open(f) && f->kind == VFILE_DELEGATED && f->handle == &g_files);
        KCHECK(g_opened_path == "http://host/clip.mp4" && g_opened_mode == "w+");
        // Data the channel carries by address lies in the handset's memory.
        static char data[1500];
        memcpy(data, pattern(1500, 11).data(), sizeof data);
        KCHECK(media_file_write(data, 100, 15, f) == 15);
        KCHECK(media_file_tell(f) == 1500 && media_file_eof(f) == 1);
        KCHECK(media_file_seek(f, -1000, 2) == 0 && media_file_tell(f) == 500);
        KCHECK(media_file_seek(f, -600, 1) == -1);
        char back[1000];
        KCHECK(media_file_read(back, 10, 100, f) == 100 && memcmp(back, data + 500, 1000) == 0);
        KCHECK(media_file_eof(f) == 1 && media_file_flush(f) == 0);
        // An answer larger than the request is refused, nothing copied.
        KCHECK(media_file_seek(f, 0, 0) == 0);
        g_oversize = true;
        memset(back, 0, sizeof back);
        KCHECK(media_file_read(back, 1, 100, f) == 0 && back[0] == 0 && back[99] == 0);
        g_oversize = false;
        // A size × count over 32 bits never reaches the peer.
        s32 reads = g_ops[MFILE_READ];
        KCHECK(media_file_read(back, 0x10000, 0x10000, f) == 0 && g_ops[MFILE_READ] == reads);
        KCHECK(media_file_close(f) == 0);
        KCHECK(g_ops[MFILE_OPEN] == 1 && g_ops[MFILE_CLOSE] == 1 && g_ops[MFILE_WRITE] == 1);
        KCHECK(g_ops[MFILE_SEEK] == 3 && g_ops[MFILE_TELL] == 2 && g_ops[MFILE_EOF] == 2);
        KCHECK(g_ops[MFILE_FLUSH] == 1 && g_ops[MFILE_READ] == 2);
        // The peer's error frees the record and is returned.
        f = mopen("http://host/missing.mp4", "r");
        KCHECK(ptr_word(f) == 0x80720000u);
        // A busy channel.
        g_files.busy = 1;
        KCHECK(ptr_word(mopen("http://host/clip.mp4", "r")) == MFILE_E_BUSY);
        g_files.busy = 0;
        // A record of another channel is not served.
        f = mopen("http://host/clip.mp4", "r");
        PeerChannel other{};
        f->handle = &other;
        KCHECK(media_file_read(back, 1, 10, f) == 0 && media_file_tell(f) == -1 &&
               media_file_seek(f, 0, 0) == -1);
        KCHECK(media_file_close(f) == -1);
        f->handle = &g_files;
        KCHECK(media_file_close(f) == 0);
        KCHECK(media_file_close(nullptr) == -1);
        // No channel: opens of other volumes, deletes and end-of-file tests.
        media_thread_unregister(thr_current());
        KCHECK(ptr_word(mopen("http://host/clip.mp4", "r")) == MFILE_E_NO_CHANNEL);
        Wide w("ramfs/x");
        KCHECK(media_file_delete(w.units, w.length) == MFILE_E_NO_CHANNEL);
        VeltraFile orphan{};
        orphan.kind = VFILE_DELEGATED;
        KCHECK(media_file_eof(&orphan) == 1);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaPort, KitFileObject) {
    struct Case {
        u32 flags;
        const char* mode;
    } cases[] = {{KIT_FILE_WRITE, "w+"},
                 {KIT_FILE_WRITE | KIT_FILE_APPEND, "a+"},
                 {KIT_FILE_APPEND, "a+"},
                 {KIT_FILE_READ, "r"},
                 {KIT_FILE_READ_UPDATE, "r+"},
                 {KIT_FILE_READ | KIT_FILE_WRITE, "w+"},
                 {0x40, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(KitFile::mode_of(c.flags), c.mode) << c.flags;
    auto r = run_kernel([] {
        mediavol::start("");
        start_file_peer();
        static const u16 kTmp[] = {'t', 'm', 'p'};
        KCHECK(!is_error_ptr(ramfs_mkdir(kTmp, 3)));
        static const u16 kPath[] = {'r', 'a', 'm', 'f', 's', '/', 't', 'm',
                                    'p', '/', 'k', '.', 'b', 'i', 'n', 0};
        KitFile* file = new KitFile;
        file->set_cache_size(100000);
        KCHECK(file->cache_size() == KIT_FILE_CACHE_MAX);
        KCHECK(file->tell() == -1 && file->flush() == -1 && file->close() == -1 &&
               file->read(nullptr, 1, 1) == 0);
        KCHECK(file->open(kPath, KIT_FILE_WRITE) == 0);
        KCHECK(file->media_file()->writer != nullptr); // "w+": through the writer
        KCHECK(file->write("recording", 1, 9) == 9);
        // A borrowed object shares the file; its close only flushes.
        KitFile* borrowed = new KitFile(file);
        KCHECK(borrowed->borrowed() && borrowed->open(kPath, KIT_FILE_READ) == -1);
        KCHECK(borrowed->close() == 0);
        KCHECK(file->tell() == 9);
        KCHECK(file->seek(0, KIT_SEEK_SET) == 0 && file->seek(-2, KIT_SEEK_END) == 0 &&
               file->tell() == 7);
        KCHECK(file->seek(1, 7) == 0 && file->tell() == 8); // any other origin is "current"
        delete borrowed;
        KCHECK(file->close() == 0 && file->close() == -1);
        KCHECK(file->open(kPath, KIT_FILE_READ) == 0);
        char b[16] = {};
        KCHECK(file->read(b, 1, 16) == 9 && memcmp(b, "recording", 9) == 0 &&
               file->end_of_file() == 1);
        KCHECK(file->open_descriptor(3) == -1);
        delete file;
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
