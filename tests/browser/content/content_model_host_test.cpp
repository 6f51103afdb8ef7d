// Data sources and their events (list rows from mark-up, the proxy's mapping both ways, changes
// of rows a source cannot have), the caching data source's keep rule, and content objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_caching_data_source.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_data_source.h"
#include "tests/browser/content/content_fixture.h"

namespace {

using Model = ContentSuite;
using Changes = std::vector<std::pair<int32_t, int32_t>>;

// Records the data-source events it hears, and the "rowindex" of other events sent to it.
class Listener : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (NqDataSourceEvent* d = NqDataSourceEvent::FromEvent(e)) {
            changes.push_back({d->getCode(), d->getRow()});
            return true;
        }
        return NqEventSink::HandleEvent(e);
    }
    Changes changes;
};

std::vector<std::string> rows_of(NqDataSource* s) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < s->getRowCount(); i++) {
        NqString text;
        out.push_back(s->getString(&text, 0, i) ? text.text() : "<none>");
    }
    return out;
}

TEST_F(Model, AListSourceInflatesTheDataElementsInOrder) {
    const char doc[] = "<menu><data label=\"one\"/><data label=\"\"/><other label=\"x\"/>"
                       "<data label=\"two\"/><data label=\"three\"/></menu>";
    NqRODom dom(doc, int32_t(sizeof doc - 1), nullptr, true);
    ASSERT_TRUE(dom.valid());
    NqDataSource* source = NqDataSource::Create("default-data");
    ASSERT_NE(source, nullptr);
    Listener* l = new Listener;
    NqEventSink::AddListener(source, l);
    source->inflate(&dom, dom.getRootNode());
    EXPECT_EQ(rows_of(source), (std::vector<std::string>{"one", "two", "three"}))
        << "the element with neither label nor image is skipped";
    EXPECT_EQ(l->changes, (Changes{{1, 0}, {1, 1}, {1, 2}}));
    EXPECT_EQ(source->getFieldCount(NqDataSource::kAllFields), 2);
    EXPECT_EQ(source->getFieldCount(NqDataSource::kStringFields), 1);
    EXPECT_EQ(source->getFieldCount(NqDataSource::kImageFields), 1);
    EXPECT_EQ(source->getFieldCount(NqDataSource::kIntFields), 0);
    EXPECT_EQ(source->getImage(0, 1), nullptr);
    NqString text;
    EXPECT_FALSE(source->getString(&text, 1, 0)) << "one string per row";
    EXPECT_FALSE(source->getString(&text, 0, 3)) << "a row past the end";
    EXPECT_EQ(new_asserts(), 2u);
    EXPECT_EQ(NqDataSource::Create("other-data"), nullptr);
    NqEventSink::RemoveListener(source, l);
    l->Release();
    source->Release();
}

TEST_F(Model, AddRowOnAnEmptySourceSendsTheInsertOfRowZero) {
    NqListDataSource* source = new NqListDataSource;
    Listener* l = new Listener;
    NqEventSink::AddListener(source, l);
    ASSERT_TRUE(source->addRow("first"));
    ASSERT_TRUE(source->addRow(nullptr));
    EXPECT_EQ(l->changes, (Changes{{1, 0}, {1, 1}}));
    EXPECT_EQ(rows_of(source), (std::vector<std::string>{"first", ""}));
    NqEventSink::RemoveListener(source, l);
    l->Release();
    source->Release();
}

// A proxy showing the source's rows from the second on.
class SkipFirst : public NqDataSourceProxy {
  public:
    explicit SkipFirst(NqDataSource* s) : NqDataSourceProxy(s) {}
    int32_t getRowCount() override {
        int32_t n = NqDataSourceProxy::getRowCount();
        return n > 0 ? n - 1 : 0;
    }
    int32_t mapRow(int32_t row) override { return row + 1; }
};

// A source of rows "r0".."rN" that records the "rowindex" of what reaches it.
class Rows : public NqListDataSource {
  public:
    explicit Rows(int n) {
        for (int i = 0; i < n; i++) addRow(("r" + std::to_string(i)).c_str());
    }
    bool HandleEvent(NqEvent* e) override {
        int32_t row;
        if (NqDataSourceEvent::GetRowIndex(e, &row)) {
            asked.push_back(row);
            return true;
        }
        return NqListDataSource::HandleEvent(e);
    }
    std::vector<int32_t> asked;
};

TEST_F(Model, AProxyMapsChangesAndRowIndexesBothWays) {
    Rows* source = new Rows(6);
    NqDataSourceProxy* same = new NqDataSourceProxy(source);
    SkipFirst* skip = new SkipFirst(source);
    Rows* shorter = new Rows(5); // no row 5
    Listener* ls = new Listener;
    Listener* lk = new Listener;
    NqEventSink::AddListener(same, ls);
    NqEventSink::AddListener(skip, lk);

    source->notifyChange(5, NqDataSourceEvent::kChange);
    EXPECT_EQ(ls->changes, (Changes{{3, 5}})) << "the identity passes it on";
    EXPECT_EQ(lk->changes, (Changes{{3, 4}})) << "source row 5 is proxy row 4";
    source->notifyChange(0, NqDataSourceEvent::kChange);
    EXPECT_EQ(lk->changes.back(), (std::pair<int32_t, int32_t>{0, -1})) << "no proxy row shows 0";

    // Rows a source cannot have are not passed on as rows.
    ls->changes.clear();
    source->notifyChange(6, NqDataSourceEvent::kChange);
    source->notifyChange(40, NqDataSourceEvent::kInsert);
    source->notifyChange(-3, NqDataSourceEvent::kRemove);
    source->notifyChange(7, NqDataSourceEvent::kRemove);
    source->notifyChange(6, NqDataSourceEvent::kRemove); // the last row was removed
    source->notifyChange(-1, NqDataSourceEvent::kUnknownChange);
    EXPECT_EQ(ls->changes, (Changes{{2, 6}, {0, -1}}));

    NqEvent e(kCmd_NqEvent, 0);
    NqDataSourceEvent::SetRowIndex(&e, 2);
    EXPECT_TRUE(skip->HandleEvent(&e));
    EXPECT_TRUE(same->HandleEvent(&e)); // now carrying 3
    EXPECT_EQ(source->asked, (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(rows_of(skip), (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5"}));

    // A new source: the proxy listens to it alone.
    size_t heard = lk->changes.size();
    skip->setSource(shorter);
    shorter->notifyChange(2, NqDataSourceEvent::kChange);
    source->notifyChange(2, NqDataSourceEvent::kChange);
    EXPECT_EQ(lk->changes.back(), (std::pair<int32_t, int32_t>{3, 1}));
    EXPECT_EQ(lk->changes.size(), heard + 1);
    NqDataSourceProxy* none = new NqDataSourceProxy(nullptr);
    EXPECT_EQ(none->getRowCount(), 0);
    NqString text;
    EXPECT_FALSE(none->getString(&text, 0, 0));
    EXPECT_FALSE(none->HandleEvent(&e));

    NqEventSink::RemoveListener(same, ls);
    NqEventSink::RemoveListener(skip, lk);
    for (NqRefCnt* o : std::initializer_list<NqRefCnt*>{none, same, skip, shorter, source, ls, lk})
        o->Release();
}

// --- the caching data source -----------------------------------------------------------------

struct Made {
    std::vector<int32_t> created, deleted;
};

class Row : public NqPlugin {
  public:
    Row(int32_t n, Made* made) : fRow(n), fMade(made) {}
    ~Row() override { fMade->deleted.push_back(fRow); }
    bool getString(NqString* out, int32_t) override {
        out->set(("row " + std::to_string(fRow)).c_str());
        return true;
    }
    NqImage* getImage(int32_t) override { return nullptr; }
    int32_t getInteger(int32_t) override { return fRow * 10; }
    bool handleEvent(NqDataSource*, NqEvent*) override {
        handled++;
        return true;
    }
    int32_t fRow;
    Made* fMade;
    int handled = 0;
};

class Provider : public NqCachingDataSource::Provider {
  public:
    explicit Provider(Made* made) : fMade(made) {}
    int32_t getFieldCount(int32_t kind) override { return kind == 3 ? 1 : kind == 0 ? 2 : 1; }
    NqPlugin* createEntry(int32_t row) override {
        fMade->created.push_back(row);
        return new Row(row, fMade);
    }
    Made* fMade;
};

TEST_F(Model, TheCachingSourcesKeepRuleOnAFullWindow) {
    // Rows 0 to 28 all made (as a long list scrolled through would have them without purges
    // between): asking for row 29 keeps 0-14 and 21-28, drops 15-20, then makes 29.
    Made made;
    NqCachingDataSource* source = new NqCachingDataSource(new Provider(&made));
    source->reset(30);
    for (int32_t i = 0; i < 29; i++) source->setRow(i, new Row(i, &made));
    ASSERT_EQ(source->getInteger(0, 29), 290);
    EXPECT_EQ(made.deleted, (std::vector<int32_t>{15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(made.created, (std::vector<int32_t>{29}));
    for (int32_t i = 0; i < 30; i++) EXPECT_EQ(source->isMade(i), i < 15 || i > 20) << i;
    source->Release();
}

TEST_F(Model, TheCachingSourcesChangesAndEvents) {
    Made made;
    NqCachingDataSource* source = new NqCachingDataSource(new Provider(&made));
    Listener* l = new Listener;
    NqEventSink::AddListener(source, l);
    source->reload();
    EXPECT_TRUE(l->changes.empty()) << "reload of an empty source sends nothing";
    source->appendRow(nullptr);
    source->appendRow(nullptr);
    source->insertRow(0, nullptr);
    source->removeRow(1); // never made
    source->setRow(0, new Row(7, &made));
    EXPECT_EQ(l->changes, (Changes{{1, 0}, {1, 1}, {1, 0}, {2, 1}, {3, 0}}));
    NqEvent e(kCmd_NqEvent, 0);
    NqDataSourceEvent::SetRowIndex(&e, 0);
    EXPECT_TRUE(source->HandleEvent(&e)) << "the row object takes it";
    EXPECT_EQ(source->getFieldCount(3), 1);
    source->reload();
    EXPECT_EQ(l->changes.back(), (std::pair<int32_t, int32_t>{0, -1}));
    EXPECT_EQ(source->getRowCount(), 0);
    EXPECT_EQ(made.deleted, (std::vector<int32_t>{7}));
    NqEventSink::RemoveListener(source, l);
    l->Release();
    source->Release();
}

// --- content objects -------------------------------------------------------------------------

std::string url_of(NqContent* c) {
    NqMID* url = c->getURL();
    if (!url) return "<none>";
    char* text = NqMidDupCString(url, 3);
    std::string out = text ? text : "";
    NqFree(text);
    return out;
}

TEST_F(Model, MemoryAndFileContentsSayWhatTheyOffer) {
    NqMID* data = NqMidFromBytes("<a/>", 4, 3);
    NqContent* memory = NqContent::CreateFromMID(data, "text/xml", nullptr, 5, nullptr);
    NqMidUnref(data);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->getCapabilities(), 35u);
    EXPECT_EQ(memory->getImage(), nullptr);
    uint32_t info = 0;
    EXPECT_TRUE(memory->getInfo(&info));
    EXPECT_EQ(info, 5u);
    NqRODom* dom = memory->getDOM();
    ASSERT_NE(dom, nullptr);
    EXPECT_TRUE(dom->valid());
    delete dom;
    NqSeekableSource* seekable = memory->getSeekableSource(2);
    EXPECT_EQ(seekable->getSize(), 4);
    seekable->Release();
    NqContentWrapper* wrapper = new NqContentWrapper(memory);
    EXPECT_EQ(wrapper->getCapabilities(), 35u) << "the inner word unchanged";
    wrapper->Release();
    memory->Release();
    EXPECT_EQ(NqContent::CreateFromMID(nullptr, "a/b", nullptr, 0, nullptr), nullptr);

    EXPECT_EQ(NqContent::CreateFromFile("/Other/none.jpg", nullptr, "image/jpeg"), nullptr);
    EXPECT_FALSE(exists("/Other/none.jpg")) << "nothing made";
    make("/Other/picture.png", "PNGBYTES");
    NqContent* file = NqContent::CreateFromFile("/Other/picture.png", nullptr, "image/jpeg");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getCapabilities(), 3u);
    EXPECT_EQ(url_of(file), "file:/Other/picture.png");
    NqString type;
    type.set("kept");
    file->getMimeType(&type);
    EXPECT_STREQ(type.text(), "image/jpeg") << "a caller's text keeps the given type";
    type.setLength(0);
    file->getMimeType(&type);
    EXPECT_STREQ(type.text(), "image/png") << "an empty one recomputes it from the extension";
    RecordSink* sink = new RecordSink;
    NqContentSource* source = file->getSource(0);
    ASSERT_TRUE(source->start(sink));
    EXPECT_EQ(sink->received, "PNGBYTES");
    source->Release();
    sink->Release();
    file->Release();

    make("/Other/noext", "x");
    NqContent* bare = NqContent::CreateFromFile("/Other/noext", nullptr, "a/b");
    type.setLength(0);
    bare->getMimeType(&type);
    EXPECT_STREQ(type.text(), "") << "an extension of no type empties it";
    bare->Release();
}

// Answers nothing: the response still goes, with result 0, and the handler quits.
class Nothing : public NqContentRequestHandler {
  public:
    explicit Nothing(bool* gone) : fGone(gone) {}
    ~Nothing() override { *fGone = true; }
    NqContent* handleRequest(NqContent*, NqEvent*) override { return nullptr; }
    NqContent* handlePreview(NqContent*, NqEvent*) override { return nullptr; }
    bool* fGone;
};

class Reply : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        result = NqServiceEvent::GetResult(e);
        return true;
    }
    int32_t result = -1;
};

TEST_F(Model, ARequestHandlerThatAnswersNothingStillRepliesAndQuits) {
    bool gone = false;
    Nothing* handler = new Nothing(&gone);
    Reply* reply = new Reply;
    NqEvent* response = new NqEvent(kService_NqEvent, reply->getSinkID());
    NqEvent::PostTo(new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0),
                    handler->getSinkID());
    drain();
    EXPECT_EQ(reply->result, 0);
    EXPECT_TRUE(gone);
    reply->Release();
}

} // namespace
