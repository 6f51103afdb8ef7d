// A Java peer thread serving a media object's two channels (tests/media/programs/MediaPeer): a
// media thread registered with the channels opens, writes, reads and closes a delegated file
// and asks for host lookups and an endpoint, and what the Java side logged and answered is
// what the media thread sent and reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "kits/mediakit/oscl.h"
#include "native/stub_preamble.h"
#include "jvm/runtime/jni/jniref.h"
#include "native/media_entry.h"
#include "ruda/port/errors/errors.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/pvmedia/file/veltra_file.h"
#include "ruda/pvmedia/media_threads.h"
#include "ruda/pvmedia/net/media_sock.h"
#include "ruda/pvmedia/net/peer.h"
#include "tests/media/media_java_peer.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"

namespace {

struct MediaSide {
    PeerChannel* files;
    PeerChannel* network;
    volatile u32 done;
    u32 wrote, read, told, at_end, closed;
    char back[16];
    VeltraFile* file;
    u32 lookup_local, lookup_six, lookup_none, connect;
    u32 local_count, local_address, six_count, six_last;
    char host_name[MEDIA_HOST_NAME];
} g_side;

// The media thread: everything it does goes through its channels to the Java peer.
u32 media_body(u32) {
    MediaSide& m = g_side;
    KCHECK(media_thread_register_channels(thr_current(), m.files, m.network));
    static const u16 path[] = {'h', 't', 't', 'p', ':', '/', '/', 'h', '/', 'c', 'l', 'i', 'p'};
    m.file = media_file_open(path, 13, "w+");
    if (veltra_file_is_open(m.file)) {
        static char hello[] = "hello, peer";
        m.wrote = media_file_write(hello, 1, 11, m.file);
        media_file_seek(m.file, 7, 0);
        m.read = media_file_read(m.back, 1, 10, m.file);
        m.told = u32(media_file_tell(m.file));
        m.at_end = u32(media_file_eof(m.file));
        m.closed = u32(media_file_close(m.file));
    }
    m.lookup_local = media_net_peer_call(PEER_NET_LOOKUP, 0, 0, 0, "localhost");
    MediaThreadEntry* e = media_thread_current();
    m.local_count = e->address_count;
    m.local_address = e->addresses[0];
    memcpy(m.host_name, e->host_name, sizeof m.host_name);
    m.lookup_six = media_net_peer_call(PEER_NET_LOOKUP, 0, 0, 0, "six.example");
    m.six_count = e->address_count;
    m.six_last = e->addresses[e->address_count - 1];
    m.connect = media_net_peer_call(PEER_NET_CONNECT, 3, s32(0xC0A80001), 554);
    m.lookup_none = media_net_peer_call(PEER_NET_LOOKUP, 0, 0, 0, "nowhere.invalid");
    media_thread_unregister(thr_current());
    m.done = 1;
    return 0;
}

TEST(MediaJavaPeer, ServesTheFileAndNetworkChannelsOfAMediaThread) {
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        vmtest::boot_vm(true);
        ObjHandle* peer = mediatest::open_media_peer();
        g_side = {};
        g_side.files = mediatest::peer_channel(peer, "files");
        g_side.network = mediatest::peer_channel(peer, "network");
        KCHECK(g_side.files->request && g_side.files->reply && g_side.network->request);
        kt::spawn(media_body, 0, 16);
        // This thread is the Java peer: the file requests come first, then the network's.
        KCHECK(vm_callStaticMethod(nullptr, peer, "serveFiles", "(I)I", 7) == 7);
        KCHECK(vm_callStaticMethod(nullptr, peer, "serveNetwork", "(I)I", 4) == 4);
        while (!g_side.done)
            sleep_ticks(TICKS_PER_MS);
        const MediaSide& m = g_side;
        KCHECK(m.wrote == 11 && m.read == 4 && memcmp(m.back, "peer", 4) == 0);
        KCHECK(m.told == 11 && m.at_end == 1 && m.closed == 0);
        KCHECK(m.lookup_local == 0 && m.local_count == 1 && m.local_address == 0x7F000001u);
        KCHECK(strcmp(m.host_name, "localhost") == 0);
        // Six addresses answered, the first four kept.
        KCHECK(m.lookup_six == 0 && m.six_count == 4 && m.six_last == 0x0A000004u);
        KCHECK(m.connect == 0 && m.lookup_none == PEER_E_NO_ROUTE);
        ObjHandle* log =
            word_ptr<ObjHandle>(vm_callStaticMethod(nullptr, peer, "log", "()Ljava/lang/String;"));
        char text[512];
        std::string got = vm_stringToUtf8(log, text, sizeof text);
        const char* want = "open http://h/clip w+\nwrite 11\nseek 7\nread 4\ntell\neof\nfile 3\n"
                           "lookup localhost 1\nlookup six.example 6\nnet 5 3 c0a80001 554\n"
                           "lookup nowhere.invalid 0\n";
        if (got != want) sim::testing::fail("peer log:\n%s", got.c_str());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A lookup's name made on a media thread that has ended: the thread's stack is gone and only a
// disguised copy of the word is left, so nothing but the name's hold keeps the string. (The
// collector reads every stack word as a possible handle, so the test's own never holds it.)
struct NameSide {
    volatile u32 hidden, hold;
    volatile u32 done;
} g_name;

u32 name_body(u32) {
    u32 hold = 0;
    g_name.hidden = ~media_peer_new_name("six.example", 11, &hold);
    g_name.hold = hold;
    g_name.done = 1;
    return 0;
}

TEST(MediaJavaPeer, ALookupNameSurvivesACollectionUntilItIsFreed) {
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        vmtest::boot_vm(true);
        KCHECK(InitializeExecEnv(&vmtest::test_env, 0));
        g_name.hidden = g_name.hold = g_name.done = 0;
        kt::spawn(name_body, 0, 16);
        while (!g_name.done)
            sleep_ticks(TICKS_PER_MS);
        sleep_ticks(10 * TICKS_PER_MS); // the thread has ended
        KCHECK(g_name.hidden != ~0u && g_name.hold);
        gc_collectGarbage(1);
        if (!gc_isValidHandle(~g_name.hidden))
            sim::testing::fail("the name was collected while held");
        char text[32];
        std::string got = vm_stringToUtf8(word_ptr<ObjHandle>(~g_name.hidden), text, sizeof text);
        if (got != "six.example") sim::testing::fail("the name reads \"%s\"", got.c_str());
        // Freeing gives the hold back: the next global reference takes its place.
        media_peer_free_name(g_name.hold);
        JRef next = vm_newGlobalRef(word_ptr<ObjHandle>(~g_name.hidden));
        if (ptr_word(next) != g_name.hold) sim::testing::fail("the hold was not given back");
        vm_deleteGlobalRef(next);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Channels nothing keeps give their semaphores back once collected: the kernel hands the same
// records out again. A helper thread that ends reads the channels' words, so that no stack
// word of the test holds a channel's handle.
constexpr u32 kChannels = 5;
struct ChannelWords {
    u32* kept; // the static field
    u32 semaphores[2 * kChannels];
    volatile u32 done;
} g_words;

u32 read_channels(u32) {
    ObjHandle* array = word_ptr<ObjHandle>(*g_words.kept);
    for (u32 i = 0; i < kChannels; i++) {
        auto* c = native_fields<PeerChannel>(word_ptr<ObjHandle>(native_fields(array)[i]));
        g_words.semaphores[2 * i] = c->request;
        g_words.semaphores[2 * i + 1] = c->reply;
    }
    *g_words.kept = 0; // as forgetting them in Java does
    g_words.done = 1;
    return 0;
}

TEST(MediaJavaPeer, CollectedChannelsFreeTheirSemaphores) {
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        vmtest::boot_vm(true);
        KCHECK(InitializeExecEnv(&vmtest::test_env, 0));
        vmtest::DirLoader* loader = vmtest::new_dir_loader(MEDIA_TEST_CLASSES);
        ObjHandle* peer = vmtest::load_linked("MediaPeer", loader);
        gc_startNativeFinalizer(); // as the VM's start does
        vm_callStaticMethod(nullptr, peer, "makeChannels", "(I)V", kChannels);
        KCHECK(!vm_exceptionPending());
        g_words = {};
        g_words.kept = vm_staticFieldAddress(vmtest::field_named(peer, "kept"));
        KCHECK(g_words.kept && *g_words.kept);
        kt::spawn(read_channels, 0, 16);
        while (!g_words.done)
            sleep_ticks(TICKS_PER_MS);
        std::set<u32> theirs(g_words.semaphores, g_words.semaphores + 2 * kChannels);
        KCHECK(theirs.size() == 2 * kChannels && !theirs.count(0));
        for (int i = 0; i < 5; i++) {
            gc_collectGarbage(1);
            sleep_ticks(20 * TICKS_PER_MS); // the finalization thread runs
        }
        // Freed records come back first: the channels' are handed out again (but for one or two
        // that the VM's own threads may have taken meanwhile; none at all while they leak).
        std::set<u32> again;
        for (u32 i = 0; i < 4 * kChannels; i++)
            again.insert(ptr_word(sem_create()));
        u32 back = 0;
        for (u32 s : theirs)
            back += u32(again.count(s));
        if (back + 2 < theirs.size())
            sim::testing::fail("%u of the %u semaphores came back", back, u32(theirs.size()));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
