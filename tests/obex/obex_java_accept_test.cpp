// A client of a Java-served server that sends its next request at once after its Connect: the
// request waits until Java has accepted the client, so that the offer and the store's open reach
// Java's queue, and the Put gets the answer Java gave. Java runs below the transport's thread, as
// it does on a loaded handset, so without the wait it would see nothing before the Put's answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bluetooth/evq.h"
#include "bluetooth/obex/obex_java_store.h"
#include "bluetooth/obex/obex_serial.h"
#include "ruda/port/mem/heap.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

s32 g_queue;
std::vector<u8> g_sent;          // what the server answered
std::vector<std::string> g_seen; // what Java saw, in order

u32 capture(u32, const u8* data, u32 n) {
    g_sent.insert(g_sent.end(), data, data + n);
    return obex::SEND_OK;
}

// Java: accepts each client and offer, and denies the store's open.
u32 java(u32) {
    BtEvent e;
    while (obex_evq_get(g_queue, &e)) {
        u32 kind = e.code >> 16, what = e.code & 0xFFFF;
        if (kind >= OBEX_KIND_PUSH && kind <= OBEX_KIND_SYNC && what == 1) {
            g_seen.push_back("connected");
            obex_client_accept(g_queue, e.a, 1);
        } else if (e.code == 0x20003) {
            auto* block = word_ptr<u32>(e.d);
            g_seen.push_back(std::string("offered ") + word_ptr<char>(block[0]));
            efree(word_ptr<void>(block[0]));
            if (block[3]) efree(word_ptr<void>(block[3]));
            efree(block);
            obex_client_accept(g_queue, e.a, 1);
        } else if (e.code == 0x50001) {
            auto* block = word_ptr<ObexFsRequest>(e.d);
            g_seen.push_back(std::string("open ") + block->text1);
            efree(block);
            obex_fs_reply(-3, nullptr, 0, nullptr);
        } else {
            if (e.d) efree(word_ptr<void>(e.d));
        }
    }
    return 0;
}

void put_u16(std::vector<u8>& p, u32 at, u32 v) {
    p[at] = u8(v >> 8);
    p[at + 1] = u8(v);
}

std::vector<u8> connect_packet(bool folder_browsing) {
    std::vector<u8> p = {0x80, 0, 0, 0x10, 0, 0x20, 0x00};
    if (folder_browsing) {
        const u8 target[16] = {0xF9, 0xEC, 0x7B, 0xC4, 0x95, 0x3C, 0x11, 0xD2,
                               0x98, 0x4E, 0x52, 0x54, 0x00, 0xDC, 0x9E, 0x09};
        p.insert(p.end(), {0x46, 0, 19});
        p.insert(p.end(), target, target + 16);
    }
    put_u16(p, 1, u32(p.size()));
    return p;
}

// A final Put of "card.vcf" with its body, after the Connection ID when there is one.
std::vector<u8> put_packet(const u8* connection_id) {
    std::vector<u8> p = {0x82, 0, 0};
    if (connection_id) {
        p.push_back(0xCB);
        p.insert(p.end(), connection_id, connection_id + 4);
    }
    const char name[] = "card.vcf";
    p.insert(p.end(), {0x01, 0, u8(3 + 2 * sizeof name)});
    for (char ch : name)
        p.insert(p.end(), {0, u8(ch)});
    const char body[] = "BEGIN:VCARD\r\nEND:VCARD\r\n";
    p.insert(p.end(), {0xC3, 0, 0, 0, u8(sizeof body - 1)});
    p.insert(p.end(), {0x49, 0, u8(3 + sizeof body - 1)});
    p.insert(p.end(), body, body + sizeof body - 1);
    put_u16(p, 1, u32(p.size()));
    return p;
}

} // namespace

TEST(ObexJavaAccept, TheRequestAfterConnectWaitsForJava) {
    struct Case {
        u32 kind;
        const char* root;
    } cases[] = {{OBEX_KIND_PUSH, "[J]/service/op/card.vcf"},
                 {OBEX_KIND_FT, "[J]/service/ft/card.vcf"}};
    for (const Case& k : cases) {
        g_sent.clear();
        g_seen.clear();
        static const Case* current;
        current = &k;
        RunResult r = run_kernel([] {
            kt::boot(true);
            obex_evq_reset();
            obex_fs_init();
            g_queue = obex_evq_create();
            KCHECK(g_queue == 0);
            KCHECK(obex_server_create(-1, current->kind, OBEX_TRANSPORT_USB, 1) != nullptr);
            obex::TransportOps ops = {capture};
            u32 conn = obex_connection_open(&ops, OBEX_TRANSPORT_USB);
            KCHECK(conn != 0);
            obex_connection_lock();
            lock_acquire(&obex_service_lock);
            KCHECK(obex_serial_start_service(&obex_usb, current->kind, conn) == 0);
            lock_release(&obex_service_lock);
            obex_connection_unlock();
            kt::spawn(java, 0, 5); // below this thread

            std::vector<u8> c = connect_packet(current->kind == OBEX_KIND_FT);
            obex_connection_receive(conn, c.data(), u32(c.size()));
            KCHECK(g_sent.size() >= 7 && g_sent[0] == 0xA0);
            const u8* id = nullptr;
            u8 id_bytes[4];
            if (current->kind == OBEX_KIND_FT) {
                KCHECK(g_sent.size() >= 12 && g_sent[7] == 0xCB);
                memcpy(id_bytes, &g_sent[8], 4);
                id = id_bytes;
            }
            u32 answered = u32(g_sent.size());
            std::vector<u8> p = put_packet(id);
            obex_connection_receive(conn, p.data(), u32(p.size()));
            // Java's denial, not the failure of a store whose queue was unknown.
            KCHECK(g_sent.size() == answered + 3 && g_sent[answered] == 0xC3);
            std::vector<std::string> want = {"connected"};
            if (current->kind == OBEX_KIND_PUSH) want.push_back("offered card.vcf");
            want.push_back(std::string("open ") + current->root);
            KCHECK(g_seen == want);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << k.root << "\n" << r.output << r.errors;
    }
}
