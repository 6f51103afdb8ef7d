// The recogniser against words made by sox: two recordings of a word train a template, a third
// utterance of the word matches it and not another word's, an unknown word and silence are
// refused, and the endpointer's refusals come with their results. Audio reaches the recogniser
// through the platform callbacks, 100 samples at a time, as the natives hand it over.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kits/voicetag/voicetag.h"

namespace {

// The raw 16-bit samples a shell command writes to its output.
std::vector<s16> command_samples(const char* cmd) {
    FILE* f = popen(cmd, "r");
    std::vector<s16> v;
    if (!f) return v;
    s16 buf[1024];
    size_t n;
    while ((n = fread(buf, 2, 1024, f)) > 0)
        v.insert(v.end(), buf, buf + n);
    pclose(f);
    return v;
}

// A sox command line's output as 8 kHz 16-bit mono samples.
std::vector<s16> sox(const std::string& effects) {
    return command_samples(
        ("sox -n -r 8000 -b 16 -c 1 -t raw -e signed-integer - " + effects).c_str());
}

// A two-part "word": two tones sweeping between their frequencies, with a soft start and end,
// between half a second of silence before and a second and a half after.
std::vector<s16> word(double seconds, const char* low, const char* high, double volume) {
    char e[200];
    snprintf(e, sizeof e, "synth %.2f sine %s sine mix %s fade 0.05 %.2f 0.05 vol %.2f pad 0.5 1.5",
             seconds, low, high, seconds, volume);
    return sox(e);
}

std::vector<s16> with_noise(std::vector<s16> v, double level) {
    char e[80];
    snprintf(e, sizeof e, "synth %.2f whitenoise vol %.3f", double(v.size()) / 8000, level);
    std::vector<s16> n = sox(e);
    for (size_t i = 0; i < v.size() && i < n.size(); i++)
        v[i] = s16(std::max(-32768, std::min(32767, int(v[i]) + int(n[i]))));
    return v;
}

// A word spoken by espeak-ng at a speed (words a minute) and pitch (0 to 99), at 8 kHz with the
// same silence around it.
std::vector<s16> spoken(const char* text, int speed, int pitch, double volume) {
    char e[300];
    snprintf(e, sizeof e,
             "espeak-ng --stdout -s %d -p %d '%s' 2>/dev/null | sox -t wav - -r 8000 -b 16 -c 1"
             " -t raw -e signed-integer - vol %.2f pad 0.5 1.5",
             speed, pitch, text, volume);
    return command_samples(e);
}

struct Tag {
    std::string name;
    u8 t[VT_TEMPLATE_BYTES];
};

// The platform: one utterance of samples as the capture, then silence; the tags of the list.
struct Fake {
    const std::vector<s16>* audio = nullptr;
    size_t at = 0;
    u32 opened = 0, closed = 0;
    std::vector<Tag> tags;
    size_t current = 0;
    u8 trained[VT_TEMPLATE_BYTES];
    u32 ready = 0;
} fake;

const VtPlatform kPlatform = {
    [](void*) -> u32 {
        fake.opened++;
        fake.at = 0;
        return 1;
    },
    [](s16* block) -> u32 {
        for (u32 i = 0; i < VT_BLOCK_SAMPLES; i++)
            block[i] = fake.at < fake.audio->size() ? (*fake.audio)[fake.at++] : 0;
        return 1;
    },
    [] { fake.closed++; },
    [](u8* out) -> u32 {
        fake.current = 0;
        if (fake.tags.empty()) return 0;
        memcpy(out, fake.tags[0].t, VT_TEMPLATE_BYTES);
        return 1;
    },
    [](u8* out) -> u32 {
        if (++fake.current >= fake.tags.size()) return 0;
        memcpy(out, fake.tags[fake.current].t, VT_TEMPLATE_BYTES);
        return 1;
    },
    []() -> u32 { return fake.current < fake.tags.size() ? u32(fake.current) : ~0u; },
    [](const u8* t) -> u32 {
        memcpy(fake.trained, t, VT_TEMPLATE_BYTES);
        fake.ready++;
        return 1;
    },
};

u32 listen(const std::vector<s16>& audio, bool training, u32 seconds = 3) {
    fake.audio = &audio;
    VtRequest r;
    vt_request_reset(&r);
    r.mode[training ? 2 : 1] = training ? 1 : 3;
    r.seconds = seconds;
    vt_submit(&r);
    return vt_listen(0);
}

// Trains a tag from the recordings; the recogniser's training state.
u32 train(const char* name, const std::vector<std::vector<s16>>& recordings) {
    for (const auto& a : recordings)
        EXPECT_EQ(listen(a, true), VT_HEARD) << name;
    u32 s = vt_train_begin();
    if (s != VT_OK) return s;
    s = vt_train_check();
    if (s != VT_OK && s != VT_NO_TAGS) return s;
    u32 before = fake.ready;
    EXPECT_EQ(vt_train_finish(), VT_OK);
    EXPECT_EQ(fake.ready, before + 1);
    EXPECT_TRUE(vt_template_valid(fake.trained));
    Tag t{name, {}};
    memcpy(t.t, fake.trained, VT_TEMPLATE_BYTES);
    fake.tags.push_back(t);
    return VT_OK;
}

// The tag the utterance matches, "" when refused.
std::string match(const std::vector<s16>& audio, u32* state) {
    u32 heard = listen(audio, false);
    if (heard != VT_HEARD) {
        *state = heard;
        return "";
    }
    u32 id = ~0u;
    *state = vt_match(1, &id);
    return *state == VT_OK && id < fake.tags.size() ? fake.tags[id].name : "";
}

class Recogniser : public ::testing::Test {
  protected:
    void SetUp() override {
        fake = Fake{};
        vt_init(&kPlatform);
    }
    void TearDown() override { vt_shutdown(); }
};

TEST_F(Recogniser, TrainsTwoWordsAndMatchesEachOneOnly) {
    auto a1 = word(0.60, "300-700", "1200-900", 0.5), a2 = word(0.68, "290-690", "1230-920", 0.35);
    auto b1 = word(0.60, "2000-1000", "500-300", 0.5), b2 = word(0.55, "2050-1050", "520-310", 0.4);
    ASSERT_FALSE(a1.empty()) << "sox did not run";
    u32 state = 0;
    EXPECT_EQ(match(a1, &state), "");
    EXPECT_EQ(state, VT_NO_TAGS); // nothing stored yet
    ASSERT_EQ(train("alpha", {a1, a2}), VT_OK);
    ASSERT_EQ(train("bravo", {b1, b2}), VT_OK);
    // Third utterances, other lengths, levels and pitches, in noise.
    auto a3 = with_noise(word(0.64, "305-710", "1190-890", 0.45), 0.01);
    auto b3 = with_noise(word(0.58, "1980-990", "510-305", 0.45), 0.01);
    EXPECT_EQ(match(a3, &state), "alpha");
    EXPECT_EQ(state, VT_OK);
    EXPECT_EQ(match(b3, &state), "bravo");
    // A word never trained is refused.
    auto c = sox("synth 0.6 square 200 sine mix 3000-3200 fade 0.05 0.6 0.05 vol 0.3 pad 0.5 1.5");
    EXPECT_EQ(match(c, &state), "");
    EXPECT_EQ(state, VT_NO_MATCH);
    EXPECT_EQ(fake.opened, fake.closed);
}

// Speech, not tones: two words spoken by espeak-ng train two tags; a third utterance of each,
// faster or slower, higher or lower and at another level, matches its own tag only.
TEST_F(Recogniser, SpokenWordsMatchTheirOwnTags) {
    auto p1 = spoken("telephone", 150, 45, 0.9), p2 = spoken("telephone", 170, 55, 0.7);
    auto m1 = spoken("music", 150, 45, 0.9), m2 = spoken("music", 170, 55, 0.7);
    ASSERT_FALSE(p1.empty() || m1.empty()) << "espeak-ng or sox did not run";
    ASSERT_EQ(train("telephone", {p1, p2}), VT_OK);
    ASSERT_EQ(train("music", {m1, m2}), VT_OK);
    u32 state = 0;
    EXPECT_EQ(match(spoken("telephone", 160, 50, 0.8), &state), "telephone");
    EXPECT_EQ(state, VT_OK);
    EXPECT_EQ(match(spoken("music", 160, 50, 0.8), &state), "music");
    EXPECT_EQ(state, VT_OK);
    EXPECT_EQ(fake.opened, fake.closed);
}

TEST_F(Recogniser, RefusesToTrainDifferentWordsOrANearCopyOfATag) {
    auto a1 = word(0.60, "300-700", "1200-900", 0.5), a2 = word(0.68, "290-690", "1230-920", 0.35);
    auto b1 = word(0.60, "2000-1000", "500-300", 0.5);
    EXPECT_EQ(train("mixed", {a1, b1}), VT_DISSIMILAR);
    EXPECT_EQ(vt_train_begin(), VT_NO_WORD); // the recordings were dropped
    ASSERT_EQ(train("alpha", {a1, a2}), VT_OK);
    EXPECT_EQ(train("again", {word(0.62, "300-705", "1210-905", 0.45)}), VT_SIMILAR);
    EXPECT_EQ(fake.tags.size(), 1u);
}

// The endpointer's results, each for its own input.
TEST_F(Recogniser, EndpointingRefusals) {
    struct Case {
        const char* what;
        std::vector<s16> audio;
        u32 want;
    } cases[] = {
        {"silence", sox("trim 0 3"), VT_TOO_SOFT},
        {"a word too quiet to tell from silence", word(0.6, "300-700", "1200-900", 0.005),
         VT_TOO_SOFT},
        {"speech from the first sample", sox("synth 0.5 sine 400 vol 0.5 pad 0 1"), VT_TOO_SOON},
        {"a loud noise floor", sox("synth 3 whitenoise vol 0.3"), VT_TOO_NOISY},
        {"a sound that does not end", sox("synth 4.5 sine 500 vol 0.5 pad 0.5 0"), VT_TOO_LONG},
        {"a click", sox("synth 0.08 sine 800 vol 0.5 pad 0.5 1"), VT_FADED},
        {"a word", word(0.6, "300-700", "1200-900", 0.5), VT_HEARD},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.audio.empty()) << c.what;
        EXPECT_EQ(listen(c.audio, false, 5), c.want) << c.what;
    }
    // A run with nothing said ends with the time-out, not the audio.
    auto quiet = sox("trim 0 20");
    EXPECT_EQ(listen(quiet, false, 2), VT_TOO_SOFT);
    EXPECT_LT(fake.at, quiet.size() / 2);
}

// Templates are told from other blocks by their header; a damaged one has no distance.
TEST_F(Recogniser, TemplateHeaderAndDistance) {
    u8 t[VT_TEMPLATE_BYTES];
    u32 r = 0;
    auto a = word(0.6, "300-700", "1200-900", 0.5);
    ASSERT_TRUE(vt_template_of(a.data(), u32(a.size()), t, &r));
    EXPECT_TRUE(vt_template_valid(t));
    EXPECT_EQ(vt_distance(t, t), 0u);
    u8 bad[VT_TEMPLATE_BYTES];
    memcpy(bad, t, sizeof bad);
    bad[0] ^= 0xFF;
    EXPECT_FALSE(vt_template_valid(bad));
    EXPECT_EQ(vt_distance(t, bad), ~0u);
    u8 zeros[VT_TEMPLATE_BYTES] = {};
    EXPECT_FALSE(vt_template_valid(zeros));
}

} // namespace
