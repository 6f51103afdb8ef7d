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
