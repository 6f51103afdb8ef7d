// The audio proxy in the four orders of play, stop and the decoder's arrival, the audio sink's
// open rules and a decoder failing mid-stream, the loop listener and the audio content.
#include <cstring>

#include "browser/framework/audio/NqAudioProxy.h"
#include "browser/framework/audio/NqAudioReader.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "tests/browser/apps/apps_fixture.h"

namespace {

std::vector<std::string>& audio_log() {
    static std::vector<std::string> log;
    return log;
}

// The player a decoder hands out: notes what it is asked.
class Player : public NqAudioObject {
  public:
    void play(int32_t, int32_t) override {
        audio_log().push_back("play");
        fPlaying = true;
    }
    void stop(int32_t, int32_t) override {
        audio_log().push_back("stop");
        fPlaying = false;
    }
    void rewind(int32_t, int32_t) override { audio_log().push_back("rewind"); }
    bool isPlaying(int32_t, int32_t) override { return fPlaying; }
    void setVolume(int32_t v, int32_t) override { audio_log().push_back("volume " + std::to_string(v)); }
    // Playback reaches the end.
    void finish() {
        fPlaying = false;
        notify(kNqAudioEnded);
    }
    bool fPlaying = false;
};

Player* gPlayer;
int32_t gFailAfter = -1; // writes the decoder takes before it fails; -1 never

class Decoder : public NqAudioDecoder {
  public:
    Decoder() : fPlayer(new Player()) { gPlayer = fPlayer; }
    ~Decoder() override {
        audio_log().push_back("decoder deleted");
        fPlayer->Release();
    }
    NqAudioObject* output() override { return fPlayer; }
    bool start() override { return true; }
    bool write(const void*, int32_t length) override {
        audio_log().push_back("write " + std::to_string(length));
        return gFailAfter < 0 || fWrites++ < gFailAfter;
    }
    void end(int32_t, int32_t) override { audio_log().push_back("end"); }
    Player* fPlayer;
    int32_t fWrites = 0;
};
NqAudioDecoder* make_decoder(const char*) {
    return new Decoder();
}

// A push source that only keeps the sink: the test delivers by hand.
class HandSource : public NqContentSource {
  public:
    bool start(NqContentSink* sink) override {
        sink->AddRef();
        if (fSink) fSink->Release();
        fSink = sink;
        return true;
    }
    ~HandSource() override {
        if (fSink) fSink->Release();
    }
    NqContentSink* fSink = nullptr;
};

class Listener : public NqAudioListener {
  public:
    void onAudioEvent(NqAudioObject* audio, int32_t code) override {
        fFrom = audio;
        audio_log().push_back("listener " + std::to_string(code));
    }
    NqAudioObject* fFrom = nullptr;
};

class Audio : public AppsSuite {
  protected:
    void SetUp() override {
        AppsSuite::SetUp();
        audio_log().clear();
        gPlayer = nullptr;
        gFailAfter = -1;
        ASSERT_TRUE(NqAudioReader::RegisterDecoder("audio/x-test", make_decoder, false));
        source_ = new HandSource();
        proxy_ = NqAudioProxy::Create(source_);
        ASSERT_NE(proxy_, nullptr);
        ASSERT_NE(source_->fSink, nullptr) << "the source was started into the reader";
    }
    void TearDown() override {
        if (proxy_) proxy_->Release();
        source_->Release();
        NqAudioReader::ClearDecoders();
        AppsSuite::TearDown();
    }
    NqContentSink* sink() { return source_->fSink; }
    HandSource* source_ = nullptr;
    NqAudioProxy* proxy_ = nullptr;
};

// The orders of play and stop against the decoder's arrival (the sink's open).
TEST_F(Audio, PlayAndStopBeforeAndAfterTheDecoderArrives) {
    struct Case {
        std::vector<std::string> before;
        std::vector<std::string> log;
        bool playing;
    } cases[] = {
        {{"play"}, {"play"}, true},
        {{"play", "stop"}, {}, false},
        {{}, {}, false},
        {{"stop", "play"}, {"play"}, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        EXPECT_FALSE(proxy_->isPlaying()) << "no output yet";
        for (const std::string& op : c.before)
            op == "play" ? proxy_->play() : proxy_->stop();
        ASSERT_TRUE(sink()->startType("audio/x-test"));
        EXPECT_EQ(proxy_->getOutput(), gPlayer);
        EXPECT_EQ(audio_log(), c.log);
        EXPECT_EQ(proxy_->isPlaying(), c.playing);
        EXPECT_FALSE(proxy_->isPlayPending());
    }
    audio_log().clear();
    proxy_->setVolume(500);
    proxy_->rewind();
    EXPECT_EQ(audio_log(), (std::vector<std::string>{"volume 500", "rewind"}));
}

TEST_F(Audio, TheEndOfPlaybackReachesTheProxysListenerFromTheProxy) {
    Listener* l = new Listener();
    proxy_->setListener(l);
    proxy_->setListener(l);
    EXPECT_EQ(l->RefCount(), 2) << "the same listener again takes no second reference";
    ASSERT_TRUE(sink()->startType("audio/x-test"));
    proxy_->play();
    gPlayer->finish();
    EXPECT_EQ(l->fFrom, proxy_);
    EXPECT_EQ(audio_log(), (std::vector<std::string>{"play", "listener 1"}));
    proxy_->setListener(nullptr);
    EXPECT_EQ(l->RefCount(), 1);
    l->Release();
}

TEST_F(Audio, SinkOpenRules) {
    new_asserts();
    EXPECT_FALSE(sink()->startType("audio/unknown")) << "no decoder for the type";
    EXPECT_EQ(proxy_->getOutput(), nullptr);
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_FALSE(sink()->startType(nullptr));
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(last_assert_, "mime_type != nil");
    ASSERT_TRUE(sink()->startType("audio/x-test"));
    Player* first = gPlayer;
    EXPECT_FALSE(sink()->startType("audio/x-test")) << "a second open";
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(last_assert_, "fDecoder == nil");
    EXPECT_EQ(gPlayer, first) << "no second decoder was made";
    int32_t written = -1;
    EXPECT_TRUE(sink()->write("abcd", 4, &written));
    EXPECT_EQ(written, 4);
    sink()->end();
    EXPECT_EQ(audio_log(), (std::vector<std::string>{"write 4", "end", "decoder deleted"}));
    EXPECT_FALSE(static_cast<NqAudioReader*>(sink())->hasDecoder());
}

// A decoder that gives up mid-stream: the player stops, the listener hears of it once and the
// writes after it are refused.
TEST_F(Audio, ADecoderFailingMidStreamStopsThePlayerAndTellsTheListenerOnce) {
    gFailAfter = 1;
    Listener* l = new Listener();
    proxy_->setListener(l);
    ASSERT_TRUE(sink()->startType("audio/x-test"));
    proxy_->play();
    int32_t written = 0;
    EXPECT_TRUE(sink()->write("ab", 2, &written));
    EXPECT_FALSE(sink()->write("cd", 2, &written));
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(sink()->write("ef", 2, &written));
    sink()->error(kNqErrRefused);
    EXPECT_FALSE(proxy_->isPlaying());
    EXPECT_EQ(audio_log(), (std::vector<std::string>{"play", "write 2", "write 2", "stop",
                                                     "listener 2", "end", "decoder deleted"}));
    l->Release();
}

TEST_F(Audio, LoopListenerRestartsItsCount) {
    struct Case {
        int32_t count;
        int32_t plays; // over four ends of playback
    } cases[] = {{2, 3}, {0, 1}, {-1, 5}, {-2, 1}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        ASSERT_TRUE(sink()->startType("audio/x-test"));
        NqAudioLoopListener* loop = new NqAudioLoopListener(c.count);
        proxy_->setListener(loop);
        loop->Release();
        proxy_->play();
        for (int i = 0; i < 4; i++)
            if (!proxy_->isPlaying()) break;
            else gPlayer->finish();
        int32_t plays = 0;
        for (const std::string& s : audio_log())
            plays += s == "play";
        EXPECT_EQ(plays, c.plays) << "count " << c.count;
        EXPECT_EQ(proxy_->getListener() == nullptr, c.count == 0 || c.count == 2)
            << "count " << c.count << ": a spent count removes the listener";
    }
}

TEST_F(Audio, ANilSourceMakesNoProxyAndAudioContentAddsViewAndSound) {
    EXPECT_EQ(NqAudioProxy::Create(nullptr), nullptr);
    NqMID* data = NqMidNew(4);
    memcpy(NqMidLock(data), "RIFF", 4);
    NqMidUnlock(data);
    NqContent* inner = NqContent::CreateFromMID(data, "audio/x-test", nullptr, 0, nullptr);
    NqMidUnref(data);
    ASSERT_NE(inner, nullptr);
    NqContent* content = NqAudioServiceHandler(1, inner, nullptr);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getCapabilities(), inner->getCapabilities() | 0x18);
    NqAudioProxy* audio = content->createAudio(0, 0);
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(audio->getOutput(), nullptr) << "the memory source opened the decoder at once";
    audio->play();
    EXPECT_TRUE(audio->isPlaying());
    audio->Release();
    content->Release();
    inner->Release();
}

} // namespace

#include "browser/finder/NqFinderViewer.h"
#include "browser/framework/audio/NqAudioView.h"
#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/content/nq_plugin_event.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {

class AudioViews : public Audio {
  protected:
    void SetUp() override {
        Audio::SetUp();
        ASSERT_TRUE(sink()->startType("audio/x-test"));
        view_ = NqAudioView::Create(proxy_, true, 7);
        audio_log().clear();
    }
    void TearDown() override {
        view_->Release();
        Audio::TearDown();
    }
    // The label of the view's one soft key.
    std::string label() {
        bool exclusive = false;
        NqSoftKeys* keys = view_->getSoftKeys(&exclusive);
        if (!keys) return "none";
        for (uint32_t cmd : {uint32_t(NqAudioView::kPlay_Audio), uint32_t(NqAudioView::kPause_Audio)})
            if (NqSKItem* item = keys->findCommand(cmd, 0, view_->getSinkID()))
                return item->getLabel() ? item->getLabel() : "";
        return "other";
    }
    void params(uint32_t value, std::initializer_list<std::pair<const char*, const char*>> kv) {
        NqMetaData* md = new NqMetaData();
        for (const auto& p : kv)
            md->addString(p.first, p.second);
        NqPluginEvent e(NqPluginEvent::kParams_Message, value, md, view_->getSinkID());
        EXPECT_TRUE(view_->HandleEvent(&e));
    }
    int32_t plays() {
        int32_t n = 0;
        for (const std::string& s : audio_log())
            n += s == "play";
        return n;
    }
    NqAudioView* view_ = nullptr;
};

TEST_F(AudioViews, VolumeNames) {
    struct Case {
        const char* text;
        int32_t volume;
    } cases[] = {{"low", 500},  {"LOW", 500},   {"Low", 500}, {"loud", 1000}, {"middle", 1000},
                 {"HIGH", 1500}, {"0", 0},       {"00", 1000}, {"", 1000},     {nullptr, 1000}};
    for (const Case& c : cases)
        EXPECT_EQ(NqAudioView::VolumeOf(c.text), c.volume) << (c.text ? c.text : "nil");
    params(1, {{"volume", "low"}});
    EXPECT_EQ(audio_log(), (std::vector<std::string>{"volume 500", "play"}));
}

TEST_F(AudioViews, LoopCountsPlayThatManyTimes) {
    struct Case {
        const char* loop; // nil: no parameter
        int32_t plays;
    } cases[] = {{"3", 3}, {"1", 1}, {nullptr, 1}, {"0", 1}, {"x", 1}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (c.loop)
            params(1, {{"loop", c.loop}});
        else
            params(1, {});
        for (int i = 0; i < 5 && gPlayer->fPlaying; i++)
            gPlayer->finish();
        EXPECT_EQ(plays(), c.plays) << (c.loop ? c.loop : "no loop");
    }
}

TEST_F(AudioViews, AutoPlayOnlyWhenTrue) {
    params(0, {{"klvn-auto-play", "false"}});
    EXPECT_FALSE(proxy_->isPlaying());
    params(0, {{"klvn-auto-play", "TRUE"}});
    EXPECT_FALSE(proxy_->isPlaying()) << "the exact text true";
    params(0, {{"klvn-auto-play", "true"}});
    EXPECT_TRUE(proxy_->isPlaying());
    params(2, {});
    EXPECT_FALSE(proxy_->isPlaying());
}

// The soft key follows the playback and turns back to "Play" when it ends or fails.
TEST_F(AudioViews, TheSoftKeyFollowsThePlayback) {
    EXPECT_EQ(label(), "Play");
    NqCmdEvent play(NqAudioView::kPlay_Audio, 0, view_->getSinkID());
    EXPECT_TRUE(view_->HandleEvent(&play));
    EXPECT_EQ(label(), "Pause");
    EXPECT_TRUE(view_->HandleEvent(&play)) << "play while playing";
    EXPECT_EQ(plays(), 1);
    gPlayer->finish();
    EXPECT_EQ(label(), "Pause") << "until the refresh arrives";
    run();
    EXPECT_EQ(label(), "Play");
    EXPECT_TRUE(view_->HandleEvent(&play));
    gFailAfter = 0;
    int32_t written = 0;
    EXPECT_FALSE(sink()->write("x", 1, &written));
    run();
    EXPECT_EQ(label(), "Play") << "a failed decoder stops the sound";
    new_asserts();
    NqCmdEvent bad(7, 0, view_->getSinkID());
    EXPECT_TRUE(view_->HandleEvent(&bad));
    EXPECT_EQ(new_asserts(), 1u);
}

// A sound content for the finder's viewer.
class SoundContent : public NqContent {
  public:
    explicit SoundContent(NqAudioProxy* audio) : fAudio(audio) {}
    uint32_t getCapabilities() override { return kCanAudio; }
    NqAudioProxy* createAudio(int32_t, int32_t) override {
        if (fAudio) fAudio->AddRef();
        return fAudio;
    }
    NqAudioProxy* fAudio;
};

TEST_F(Audio, TheSoundViewerPlaysOnceAndReturnsToIdle) {
    ASSERT_TRUE(sink()->startType("audio/x-test"));
    SoundContent* content = new SoundContent(proxy_);
    NqView* v = NqFinderViewerFactory(content);
    content->Release();
    ASSERT_NE(v, nullptr);
    NqFinderAudioViewer* viewer = static_cast<NqFinderAudioViewer*>(v);
    EXPECT_TRUE(viewer->isIdle());
    NqCmdEvent play(kNqViewerPlay_Cmd, 0, viewer->getSinkID());
    EXPECT_TRUE(viewer->HandleEvent(&play));
    EXPECT_FALSE(viewer->isIdle());
    EXPECT_TRUE(viewer->HandleEvent(&play)) << "play while playing changes nothing";
    EXPECT_EQ(audio_log(), std::vector<std::string>{"play"});
    gPlayer->finish();
    run();
    EXPECT_TRUE(viewer->isIdle()) << "the end of playback returns it to idle";
    viewer->Release();
}

} // namespace
