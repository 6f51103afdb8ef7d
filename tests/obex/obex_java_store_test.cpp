// The object store that Java serves: each request reaches the queue of its path's service as an
// event with its block, Java's answer comes back through the reply slot with its code mapped,
// information blocks are copied out, and the 32 search slots are handed out and refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bluetooth/evq.h"
#include "bluetooth/obex/obex_java_store.h"
#include "ruda/port/mem/heap.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

s32 g_queue;
s32 g_status = -2;
u32 g_events, g_last_code, g_last_n;
std::string g_last_text;

// Java: answers every request with g_status and an information block naming the path.
u32 java(u32) {
    BtEvent e;
    while (obex_evq_get(g_queue, &e)) {
        auto* block = word_ptr<ObexFsRequest>(e.d);
        g_events++;
        g_last_code = e.code;
        g_last_n = block->n;
        g_last_text = block->text1;
        efree(block);
        u8 info[OBEX_FS_INFO] = {};
        u32 words[5] = {1234, 1, 0, 0, 0};
        memcpy(info, words, sizeof words);
        strcpy(reinterpret_cast<char*>(info + 20), "entry.txt");
        obex_fs_reply(g_status, nullptr, 0, info);
    }
    return 0;
}

} // namespace

TEST(ObexJavaStore, RequestsRepliesAndSearchSlots) {
    struct Code {
        s32 status;
        u16 code;
        const char* text;
    } codes[] = {
        {-2, 1, "OK"}, {-3, 2, "DENIED"}, {-4, 3, "NOTFOUND"}, {0, 0, "FAILED"}, {7, 0, "FAILED"}};
    for (const Code& c : codes) {
        EXPECT_EQ(obex_fs_reply_code(c.status), c.code);
        EXPECT_STREQ(obex_fs_reply_text(obex_fs_reply_code(c.status)), c.text);
    }
    EXPECT_STREQ(obex_fs_reply_text(9), "UNKNOWN STATUS!");

    RunResult r = run_kernel([] {
        kt::boot(true);
        const ObexFsTable* t = obex_fs_init();
        KCHECK(t->magic == 0x32F4A && obex_fs_init() == t);
        g_queue = obex_evq_create();
        KCHECK(g_queue >= 0);
        obex_set_kind_queue(OBEX_KIND_FT, g_queue);
        KernelThread* j = thr_create(nullptr, java, 0);
        thr_set_priority(j, 12);
        const obex::StoreOps& s = obex_java_store_ops;
        u32 object = 0;
        // Not found: the open leaves no object.
        g_status = -4;
        KCHECK(s.open(nullptr, "[J]/service/ft/a.txt", obex::STORE_WRITE, &object) ==
               obex::STORE_NOT_FOUND);
        KCHECK(g_last_code == 0x50001 && g_last_text == "[J]/service/ft/a.txt" && g_last_n == 2);
        // OK without an answer text is no open either.
        g_status = -2;
        KCHECK(s.open(nullptr, "[J]/service/ft/a.txt", obex::STORE_READ, &object) ==
               obex::STORE_FAILED);
        obex::StoreInfo info;
        KCHECK(s.info(nullptr, "[J]/service/ft/a.txt", &info) == obex::STORE_OK);
        KCHECK(g_last_code == 0x50005 && info.size == 1234 &&
               (info.flags & obex::STORE_DIRECTORY) && !strcmp(info.name, "entry.txt"));
        // Paths outside the roots, or of another kind's queue that none attached, fail at once.
        u32 before = g_events;
        KCHECK(s.info(nullptr, "[J]/elsewhere/a", &info) == obex::STORE_FAILED);
        KCHECK(s.info(nullptr, "[J]/service/op/a", &info) == obex::STORE_FAILED);
        KCHECK(g_events == before);
        // Thirty-two searches take every slot; the next fails without a request.
        u32 searches[32];
        for (u32 i = 0; i < 32; i++) {
            KCHECK(s.first_entry(nullptr, "[J]/service/ft/", &searches[i], &info) ==
                   obex::STORE_OK);
            KCHECK(g_last_code == 0x50008 && g_last_n == i + 1);
        }
        before = g_events;
        u32 extra;
        KCHECK(s.first_entry(nullptr, "[J]/service/ft/", &extra, &info) == obex::STORE_FAILED);
        KCHECK(s.next_entry(nullptr, 999 << 1, &info) == obex::STORE_FAILED);
        KCHECK(s.end_search(nullptr, 999 << 1) == obex::STORE_FAILED);
        KCHECK(g_events == before);
        KCHECK(s.next_entry(nullptr, searches[5], &info) == obex::STORE_OK);
        KCHECK(g_last_code == 0x50009 && g_last_n == 6);
        KCHECK(s.end_search(nullptr, searches[5]) == obex::STORE_OK);
        KCHECK(g_last_code == 0x50010);
        KCHECK(s.first_entry(nullptr, "[J]/service/ft/", &extra, &info) == obex::STORE_OK);
        KCHECK(g_last_n == 33); // identifiers keep counting
        // A denied path request.
        g_status = -3;
        KCHECK(s.folder(nullptr, "[J]/service/ft/sub", 1) == obex::STORE_DENIED);
        KCHECK(g_last_code == 0x50007);
        thr_interrupt(j);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
