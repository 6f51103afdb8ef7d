// Transfers from sources into sinks with the bytes read back, the events the listener and the
// progress dialog see, cancels, redirects and restarts; the file data producer's chunks; the
// callback adapter; a transfer into a file cut at every write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/transfer/nq_transfer.h"
#include "tests/browser/content/content_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// The listener: "CODE" per event, with the size (1) or the error (3) after it.
class Listener : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqTransfer* t = NqTransfer::FromEvent(e);
        if (!t) return false;
        std::string line = std::to_string(t->getTransferType());
        if (t->getTransferType() == NqTransfer::kEventData) line += " " + std::to_string(t->getSize());
        if (t->getTransferType() == NqTransfer::kEventError) line += " " + std::to_string(t->getError());
        if (t->getTransferType() == NqTransfer::kEventStart) sawHeader = t->getHeader() != nullptr;
        events.push_back(line);
        ids.push_back(t->getTransferID());
        return true;
    }
    // The codes without the arguments, data events collapsed into one "1".
    Strings codes() const {
        Strings out;
        for (const std::string& l : events) {
            std::string c = l.substr(0, 1);
            if (c == "1" && !out.empty() && out.back() == "1") continue;
            out.push_back(c);
        }
        return out;
    }
    Strings events;
    std::vector<int16_t> ids;
    bool sawHeader = false;
};

// What the dialogs showed.
Strings g_dialogs;
NqEvent* g_retry_restart;
NqEvent* g_retry_cancel;
uint32_t g_next_dialog;

uint32_t show_progress(const char* name, int32_t maximum, NqEvent* cancel, int32_t* entry) {
    g_dialogs.push_back(std::string("progress ") + name + " " + std::to_string(maximum));
    NqTransfer* t = NqTransfer::FromEvent(cancel);
    EXPECT_EQ(t->getTransferType(), NqTransfer::kEventCancelTransfer);
    EXPECT_EQ(cancel->getSinkID(), NqTransfer::ManagerID());
    delete cancel;
    *entry = 7;
    return ++g_next_dialog;
}
void update(uint32_t, int32_t entry, int32_t value) {
    EXPECT_EQ(entry, 7);
    g_dialogs.push_back("update " + std::to_string(value));
}
uint32_t show_retry(const char* name, NqEvent* restart, NqEvent* cancel) {
    g_dialogs.push_back(std::string("retry ") + name);
    delete g_retry_restart;
    delete g_retry_cancel;
    g_retry_restart = restart;
    g_retry_cancel = cancel;
    return ++g_next_dialog;
}
void close_dialog(uint32_t) {
    g_dialogs.push_back("close");
}
const NqTransferDialogs kWatched = {&show_progress, &update, &show_retry, &close_dialog};

// Writes its bytes in pieces; the first start fails with failStatus after the first piece
// when it is set.
class PieceSource : public NqContentSource {
  public:
    PieceSource(std::string bytes, int32_t piece) : fBytes(std::move(bytes)), fPiece(piece) {}
    bool start(NqContentSink* sink) override {
        starts++;
        if (!sink->startType("text/plain")) {
            sink->error(kNqErrRefused);
            return true;
        }
        for (size_t at = 0; at < fBytes.size(); at += size_t(fPiece)) {
            int32_t n = int32_t(std::min(fBytes.size() - at, size_t(fPiece)));
            if (!WriteAll(sink, fBytes.data() + at, n)) {
                sink->error(kNqErrRefused);
                return true;
            }
            if (failStatus && at == 0) {
                int32_t s = failStatus;
                failStatus = 0;
                sink->error(s);
                return true;
            }
        }
        sink->end();
        if (afterEnd) { // a source that goes on calling after its end
            int32_t w = 0;
            afterWrite = sink->write("x", 1, &w);
            sink->end();
            sink->error(5);
        }
        return true;
    }
    int32_t cancel() override {
        cancels++;
        return 0;
    }
    std::string fBytes;
    int32_t fPiece;
    int32_t failStatus = 0;
    int32_t starts = 0;
    int32_t cancels = 0;
    bool afterEnd = false;
    bool afterWrite = true;
};

class Transfers : public ContentSuite {
  protected:
    void SetUp() override {
        ContentSuite::SetUp();
        g_dialogs.clear();
        g_retry_restart = g_retry_cancel = nullptr;
        NqTransferSetDialogs(&kWatched);
        NqTransfer_Start();
        listener_ = new Listener;
    }
    void TearDown() override {
        delete g_retry_restart;
        delete g_retry_cancel;
        g_retry_restart = g_retry_cancel = nullptr;
        NqTransfer_Stop();
        drain();
        NqTransferSetDialogs(nullptr);
        listener_->Release();
        ContentSuite::TearDown();
    }
    int16_t run(NqContentSource* source, int32_t total, NqContentSink* sink, bool ui = true) {
        int16_t id = NqTransfer::NewTransfer(source, total, sink, "pic", listener_->getSinkID(), !ui);
        drain();
        return id;
    }
    Listener* listener_;
};

TEST_F(Transfers, AGoodTransferDeliversEveryByteWithStartDataEndAndProgress) {
    const struct {
        size_t size;
        bool async; // the asynchronous memory source: a chunk per turn
        int32_t total;
    } cases[] = {{0, false, 0}, {1, false, 1}, {3000, true, 3000}, {5000, true, -1}};
    int16_t expected = 1;
    for (const auto& c : cases) {
        std::string bytes = pattern(c.size);
        NqMID* data = NqMidFromBytes(bytes.data(), int32_t(bytes.size()), 3);
        NqContentSource* source = NqContentSource::CreateFromMID(data, "image/png", 0, false, c.async);
        NqMidUnref(data);
        RecordSink* sink = new RecordSink;
        g_dialogs.clear();
        listener_->events.clear(), listener_->ids.clear();
        int16_t id = run(source, c.total, sink);
        EXPECT_EQ(id, expected++) << "ids count from 1";
        EXPECT_EQ(sink->received, bytes) << c.size;
        EXPECT_EQ(sink->ends, 1);
        EXPECT_EQ(sink->errors, 0);
        Strings want = c.size ? Strings{"0", "1", "2"} : Strings{"0", "1", "2"};
        EXPECT_EQ(listener_->codes(), want) << c.size;
        EXPECT_TRUE(listener_->sawHeader) << "the start carries the header list";
        for (int16_t i : listener_->ids) EXPECT_EQ(i, id);
        // The progress dialog: the maximum (INT_MAX for an unknown total), the running count,
        // closed at the end.
        int32_t max = c.total < 0 ? 2147483647 : c.total;
        ASSERT_GE(g_dialogs.size(), 2u);
        EXPECT_EQ(g_dialogs.front(), "progress pic " + std::to_string(max));
        EXPECT_EQ(g_dialogs.back(), "close");
        if (c.size) {
            EXPECT_EQ(g_dialogs[g_dialogs.size() - 2], "update " + std::to_string(c.size));
        }
        EXPECT_EQ(NqTransfer::Count(), 0) << "removed once its code 7 was handled";
        source->Release();
        sink->Release();
    }
}

TEST_F(Transfers, AFailingTransferEndsWithCodeThreeAndTheError) {
    PieceSource* source = new PieceSource(pattern(100), 10);
    RecordSink* sink = new RecordSink;
    sink->refuseAfter = 30;
    run(source, 100, sink, false);
    EXPECT_EQ(listener_->codes(), (Strings{"0", "1", "3"}));
    EXPECT_EQ(listener_->events.back(), "3 -1002");
    EXPECT_EQ(sink->errors, 1);
    EXPECT_EQ(sink->ends, 0);
    EXPECT_EQ(sink->received, pattern(30));
    EXPECT_TRUE(g_dialogs.empty()) << "no dialog was asked for";

    // A sink refusing the start.
    RecordSink* refusing = new RecordSink;
    refusing->accept = false;
    listener_->events.clear(), listener_->ids.clear();
    run(source, 100, refusing, false);
    EXPECT_EQ(listener_->events, (Strings{"0", "3 -1002"}));
    source->Release();
    sink->Release();
    refusing->Release();
}

TEST_F(Transfers, CancelAndRedirectOfAnEndedTransferAreRefusedAndTouchNothingElse) {
    PieceSource* source = new PieceSource(pattern(50), 50);
    RecordSink* sink = new RecordSink;
    int16_t ended = run(source, 50, sink, false);
    ASSERT_EQ(listener_->codes(), (Strings{"0", "1", "2"}));

    // A second transfer waits in the queue (its start not handled yet).
    RecordSink* other = new RecordSink;
    int16_t waiting = NqTransfer::NewTransfer(source, 50, other, "b", listener_->getSinkID(), true);
    EXPECT_NE(waiting, ended);
    EXPECT_FALSE(NqTransfer::Cancel(ended));
    RecordSink* elsewhere = new RecordSink;
    EXPECT_FALSE(NqTransfer::Redirect(ended, elsewhere, 0)) << "after code 7";
    EXPECT_FALSE(NqTransfer::Redirect(999, elsewhere, 0)) << "an id never given";
    drain();
    EXPECT_EQ(other->received, pattern(50)) << "the other transfer ran untouched";
    EXPECT_EQ(other->ends, 1);
    EXPECT_TRUE(elsewhere->log.empty());
    source->Release();
    sink->Release();
    other->Release();
    elsewhere->Release();
}

TEST_F(Transfers, ACancelOfARunningTransferFailsItWithMinus1002) {
    std::string bytes = pattern(5000);
    NqMID* data = NqMidFromBytes(bytes.data(), int32_t(bytes.size()), 3);
    NqContentSource* source = NqContentSource::CreateFromMID(data, "a/b", 0, false, true);
    NqMidUnref(data);
    RecordSink* sink = new RecordSink;
    int16_t id = NqTransfer::NewTransfer(source, 5000, sink, "c", listener_->getSinkID(), false);
    ASSERT_TRUE(NqEvent_DispatchOne()); // the start: one chunk written
    EXPECT_TRUE(NqTransfer::Cancel(id));
    drain();
    EXPECT_EQ(listener_->events.back(), "3 -1002");
    EXPECT_EQ(sink->errors, 1);
    EXPECT_EQ(sink->received, bytes.substr(0, sink->received.size()));
    EXPECT_LT(sink->received.size(), bytes.size());
    EXPECT_EQ(NqTransfer::Count(), 0);
    source->Release();
    sink->Release();
}

TEST_F(Transfers, ARedirectHandsTheRestToTheNewSinkAndListener) {
    std::string bytes = pattern(3000);
    NqMID* data = NqMidFromBytes(bytes.data(), int32_t(bytes.size()), 3);
    NqContentSource* source = NqContentSource::CreateFromMID(data, "a/b", 0, false, true);
    NqMidUnref(data);
    RecordSink* first = new RecordSink;
    RecordSink* second = new RecordSink;
    Listener* later = new Listener;
    int16_t id = NqTransfer::NewTransfer(source, 3000, first, "r", listener_->getSinkID(), true);
    ASSERT_TRUE(NqEvent_DispatchOne()); // start and the first chunk
    EXPECT_TRUE(NqTransfer::Redirect(id, second, later->getSinkID()));
    drain();
    EXPECT_EQ(first->received + second->received, bytes);
    EXPECT_EQ(first->ends, 0);
    EXPECT_EQ(second->ends, 1);
    EXPECT_EQ(later->codes(), (Strings{"1", "2"}));
    source->Release();
    first->Release();
    second->Release();
    later->Release();
}

TEST_F(Transfers, AnInterruptedTransferRestartsFromTheBeginningWhenTheSinkAsks) {
    PieceSource* source = new PieceSource(pattern(300), 100);
    source->failStatus = kNqErrInterrupted;
    struct Restarting : RecordSink {
        bool startType(const char* t) override {
            received.clear(); // a new start begins the content again
            return RecordSink::startType(t);
        }
    };
    Restarting* sink = new Restarting;
    sink->statusAnswer = NqContentSink::kStatusContinue;
    run(source, 300, sink);
    EXPECT_EQ(source->starts, 2);
    EXPECT_EQ(listener_->codes(), (Strings{"0", "1", "0", "1", "2"})) << "code 0 again, no error";
    EXPECT_EQ(sink->received, pattern(300));
    EXPECT_EQ(sink->errors, 0);
    EXPECT_EQ(sink->ends, 1);
    int shown = 0;
    for (const std::string& d : g_dialogs) shown += d == "progress pic 300";
    EXPECT_EQ(shown, 2) << "the progress dialog is shown again";
    EXPECT_EQ(NqTransfer::Count(), 0);
    source->Release();
    sink->Release();
}

TEST_F(Transfers, ARetryPromptRestartsOrIsCancelledOnce) {
    for (bool retry : {true, false}) {
        PieceSource* source = new PieceSource(pattern(200), 100);
        source->failStatus = kNqErrInterrupted;
        RecordSink* sink = new RecordSink;
        sink->statusAnswer = NqContentSink::kStatusRetry;
        listener_->events.clear(), listener_->ids.clear();
        g_dialogs.clear();
        run(source, 200, sink);
        ASSERT_NE(g_retry_restart, nullptr);
        EXPECT_EQ(g_dialogs.back(), "retry pic");
        EXPECT_EQ(NqTransfer::FromEvent(g_retry_restart)->getTransferType(), NqTransfer::kEventNewTransfer);
        EXPECT_EQ(NqTransfer::Count(), 1) << "waiting for the answer";
        NqEvent* answer = retry ? g_retry_restart : g_retry_cancel;
        NqEvent* other = retry ? g_retry_cancel : g_retry_restart;
        g_retry_restart = g_retry_cancel = nullptr;
        NqEvent::Post(answer);
        drain();
        if (retry) {
            EXPECT_EQ(source->starts, 2);
            EXPECT_EQ(listener_->codes(), (Strings{"0", "1", "0", "1", "2"}));
            EXPECT_EQ(sink->ends, 1);
            delete other;
        } else {
            EXPECT_EQ(listener_->codes(), (Strings{"0", "1", "5"})) << "ended once, with code 5";
            EXPECT_EQ(sink->errors, 1);
            EXPECT_EQ(sink->RefCount(), 1) << "the transfer let its sink go";
            // The prompt's later answer (its restart) is ignored.
            NqEvent::Post(other);
            drain();
            EXPECT_EQ(source->starts, 1);
            EXPECT_EQ(listener_->codes(), (Strings{"0", "1", "5"}));
        }
        EXPECT_EQ(NqTransfer::Count(), 0);
        source->Release();
        sink->Release();
    }
}

TEST_F(Transfers, CallsAfterTheEndAreIgnored) {
    PieceSource* source = new PieceSource(pattern(20), 20);
    source->afterEnd = true;
    RecordSink* sink = new RecordSink;
    run(source, 20, sink);
    EXPECT_FALSE(source->afterWrite) << "a write after the end answers false";
    EXPECT_EQ(listener_->codes(), (Strings{"0", "1", "2"})) << "the late end and error post nothing";
    EXPECT_EQ(sink->ends, 1);
    EXPECT_EQ(sink->errors, 0);
    EXPECT_EQ(sink->received, pattern(20));
    source->Release();
    sink->Release();
}

TEST_F(Transfers, IdsAreNotGivenAgainWhileAnEventOfTheOldTransferIsQueued) {
    PieceSource* source = new PieceSource("abc", 3);
    RecordSink* sink = new RecordSink;
    // Transfer 1's listener lives in a context whose queue nobody dispatches: its events stay
    // queued after the transfer was removed.
    NqEventQ* away = new NqEventQ(4);
    NqSetCurrAppCtx(4);
    Listener* far = new Listener;
    NqSetCurrAppCtx(0);
    EXPECT_EQ(NqTransfer::NewTransfer(source, 3, sink, "w", far->getSinkID(), true), 1);
    drain();
    EXPECT_EQ(NqTransfer::Count(), 0);
    // Ids wrap after 32767; 1 is still owed its events, so the wrap skips it.
    for (int32_t i = 2; i <= 32767; i++) {
        ASSERT_EQ(NqTransfer::NewTransfer(source, 3, sink, "w", 0, true), i);
        if (i % 256 == 0) drain();
    }
    drain();
    EXPECT_EQ(NqTransfer::NewTransfer(source, 3, sink, "w", 0, true), 2);
    drain();
    // Once its events are gone (the queue dropped them), 1 is free again.
    far->Release();
    delete away;
    for (int32_t i = 3; i <= 32767; i++) {
        ASSERT_EQ(NqTransfer::NewTransfer(source, 3, sink, "w", 0, true), i);
        if (i % 256 == 0) drain();
    }
    drain();
    EXPECT_EQ(NqTransfer::NewTransfer(source, 3, sink, "w", 0, true), 1);
    drain();
    source->Release();
    sink->Release();
}

TEST_F(Transfers, AFileTransferCutAtEveryWriteLeavesTheWholeFileOrNone) {
    std::string bytes = pattern(5000);
    make("/Other/in.bin", bytes);
    for (int32_t cut = 0; cut < 12; cut++) {
        NqContentSource* source = NqContentSource::CreateFile("/Other/in.bin", true);
        NqFileSink* sink = NqContentSink::CreateFileAtPath("/Other/out.bin", 0);
        listener_->events.clear(), listener_->ids.clear();
        NqFsHostFailAfterWrites(cut);
        run(source, int32_t(bytes.size()), sink, false);
        NqFsHostFailAfterWrites(-1);
        std::string last = listener_->events.empty() ? "" : listener_->events.back();
        if (last == "2") {
            EXPECT_EQ(contents("/Other/out.bin"), bytes) << "cut " << cut;
        } else {
            EXPECT_EQ(last.substr(0, 1), "3") << "cut " << cut;
            EXPECT_FALSE(exists("/Other/out.bin")) << "cut " << cut << ": no partial file";
        }
        NqFsDelete("/Other/out.bin");
        source->Release();
        sink->Release();
    }
}

// --- the file data producer ---

using Producer = ContentSuite;

TEST_F(Producer, AnEmptyFileStartsAndEndsWithoutAWrite) {
    make("/Other/empty.txt", "");
    NqContentSource* source = NqContentSource::CreateFile("/Other/empty.txt", true);
    RecordSink* sink = new RecordSink;
    ASSERT_TRUE(source->start(sink));
    drain();
    EXPECT_EQ(sink->log, (Strings{"start text/plain", "info 0", "end"}));
    source->Release();
    sink->Release();
}

TEST_F(Producer, AChunkPerTurnTheRestOfAPartlyTakenChunkFirst) {
    make("/Other/two.bin", pattern(2000));
    NqContentSource* source = NqContentSource::CreateFile("/Other/two.bin", true);
    RecordSink* sink = new RecordSink;
    sink->chunk = 1000;
    sink->perWrite = 600;
    ASSERT_TRUE(source->start(sink));
    EXPECT_EQ(sink->offered(), (std::vector<int32_t>{1000})) << "one chunk before the first turn";
    drain();
    EXPECT_EQ(sink->offered(), (std::vector<int32_t>{1000, 400, 1000, 400}));
    EXPECT_EQ(sink->received, pattern(2000));
    EXPECT_EQ(sink->calls().back(), "end");
    source->Release();
    sink->Release();
}

TEST_F(Producer, AChunkSizeChangingFrom1024To512GivesSmallerWrites) {
    make("/Other/three.bin", pattern(3000));
    NqContentSource* source = NqContentSource::CreateFile("/Other/three.bin", true);
    RecordSink* sink = new RecordSink;
    sink->chunk = 1024;
    sink->onWrite = [](RecordSink* s) { s->chunk = 512; };
    ASSERT_TRUE(source->start(sink));
    drain();
    EXPECT_EQ(sink->offered(), (std::vector<int32_t>{1024, 512, 512, 512, 440}));
    EXPECT_EQ(sink->received, pattern(3000));

    // Smaller while part of a chunk is still to be offered: nothing of it is lost.
    RecordSink* partial = new RecordSink;
    partial->chunk = 1024;
    partial->perWrite = 700;
    partial->onWrite = [](RecordSink* s) { s->chunk = 256; };
    ASSERT_TRUE(source->start(partial));
    drain();
    EXPECT_EQ(partial->received, pattern(3000));
    source->Release();
    sink->Release();
    partial->Release();
}

TEST_F(Producer, FailuresReachTheSinkOnce) {
    make("/Other/gone.bin", pattern(100));
    NqContentSource* source = NqContentSource::CreateFile("/Other/gone.bin", true);
    NqFsDelete("/Other/gone.bin");
    RecordSink* sink = new RecordSink;
    ASSERT_TRUE(source->start(sink));
    drain();
    EXPECT_EQ(sink->log, (Strings{"error -1050"}));

    make("/Other/gone.bin", pattern(100));
    RecordSink* refusing = new RecordSink;
    refusing->accept = false;
    ASSERT_TRUE(source->start(refusing));
    EXPECT_EQ(refusing->errors, 1);
    EXPECT_EQ(refusing->calls().back(), "error -1002");

    RecordSink* stops = new RecordSink;
    stops->refuseAfter = 0;
    stops->chunk = 10;
    ASSERT_TRUE(source->start(stops));
    drain();
    EXPECT_EQ(stops->errors, 1);
    EXPECT_EQ(stops->calls().back(), "error -1002");
    source->Release();
    sink->Release();
    refusing->Release();
    stops->Release();
}

// --- the callback adapter ---

TEST(TransferCallback, CallsItsProcWithTheValueAndTheUserData) {
    struct Seen {
        std::vector<std::pair<int32_t, void*>> calls;
    } seen;
    static Seen* g_seen;
    g_seen = &seen;
    int user = 0;
    NqTransferCallback* cb = new NqTransferCallback(
        [](int32_t value, void* u) { g_seen->calls.push_back({value, u}); }, &user);
    cb->begin();
    cb->notify(4);
    cb->notify(-9);
    EXPECT_EQ(seen.calls, (std::vector<std::pair<int32_t, void*>>{{4, &user}, {-9, &user}}));
    cb->Release();
}

} // namespace
