// The player's frame/time mapping over a fake frame/time interface: only video tracks are asked,
// the first one that answers decides, microseconds stay 64-bit beyond 2^32, and the interface's
// references are taken and given back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ruda/pvmedia/player/frame_time.h"

namespace {

// A clip at a fixed frame rate; tracks whose id is in refuse answer failure (and scribble on
// the result, which must not count).
class FakeFrameTime : public KitFrameTime {
  public:
    std::vector<KitTrackInfo> tracks;
    std::vector<u32> refuse;
    u32 fps = 10;
    int refs = 0;
    std::vector<u32> asked; // track ids in the order they were asked

    void AddRef() override { refs++; }
    void RemoveRef() override { refs--; }
    bool QueryInterface(const KitUuid&, void**) override { return false; }
    void GetTrackList(KitTrackList* list) override {
        for (const KitTrackInfo& t : tracks)
            if (list->count < list->capacity) list->tracks[list->count++] = t;
    }
    bool refused(const KitTrackInfo& t) {
        asked.push_back(t.track_id);
        for (u32 id : refuse)
            if (id == t.track_id) return true;
        return false;
    }
    s32 FrameToTime(const KitTrackInfo& t, u32 frame, u32* ms) override {
        if (refused(t)) {
            *ms = 12345;
            return 0;
        }
        *ms = u32(u64(frame) * 1000 / fps);
        return 1;
    }
    s32 TimeToFrame(const KitTrackInfo& t, u32 ms, u32* frame) override {
        if (refused(t)) {
            *frame = 777;
            return 0;
        }
        *frame = u32(u64(ms) * fps / 1000);
        return 1;
    }
};

KitTrackInfo track(const char* mime, u32 id) {
    KitTrackInfo t{};
    strncpy(t.mime_type, mime, sizeof t.mime_type - 1);
    t.track_id = id;
    return t;
}

TEST(MediaFrameTime, MapsThroughTheFirstVideoTrackThatAnswers) {
    struct Case {
        const char* what;
        std::vector<KitTrackInfo> tracks;
        std::vector<u32> refuse;
        s64 microseconds;
        s32 frame;
        s64 frame_time; // of frame 25
        std::vector<u32> asked;
    };
    const KitTrackInfo audio = track("MP4A-LATM", 1), mp4v = track("MP4V-ES", 2),
                       h263 = track("H263-2000", 3), h264 = track("H264", 4);
    const Case cases[] = {
        {"audio first, then video", {audio, mp4v}, {}, 2'500'000, 25, 2'500'000, {2, 2}},
        {"only audio", {audio}, {}, 2'500'000, -1, -1, {}},
        {"the first video track refuses",
         {mp4v, h263},
         {2},
         1'000'000,
         10,
         2'500'000,
         {2, 3, 2, 3}},
        {"every video track refuses", {h263, h264}, {3, 4}, 1'000'000, -1, -1, {3, 4, 3, 4}},
        {"no tracks", {}, {}, 1'000'000, -1, -1, {}},
    };
    for (const Case& c : cases) {
        FakeFrameTime fake;
        fake.tracks = c.tracks;
        fake.refuse = c.refuse;
        PlayerFrameTime p{};
        player_keep_frame_time(&p, &fake);
        EXPECT_EQ(player_time_to_frame(&p, c.microseconds), c.frame) << c.what;
        EXPECT_EQ(player_frame_to_time(&p, 25), c.frame_time) << c.what;
        EXPECT_EQ(fake.asked, c.asked) << c.what;
        player_release_frame_time(&p);
        EXPECT_EQ(fake.refs, 0) << c.what;
    }
}

TEST(MediaFrameTime, TimesBeyond71MinutesDoNotWrap) {
    FakeFrameTime fake;
    fake.fps = 10;
    fake.tracks = {track("MP4V-ES", 1)};
    PlayerFrameTime p{};
    player_keep_frame_time(&p, &fake);
    // Frame 50,000 at 10 fps is 5,000 s: 5,000,000,000 us, above 2^32.
    EXPECT_EQ(player_frame_to_time(&p, 50'000), 5'000'000'000LL);
    EXPECT_EQ(player_time_to_frame(&p, 5'000'000'000LL), 50'000);
    EXPECT_EQ(player_time_to_frame(&p, 5'000'099'999LL), 50'000);
    player_release_frame_time(&p);
}

TEST(MediaFrameTime, KeepingAndReleasingBalanceTheReferences) {
    FakeFrameTime first, second;
    first.tracks = {track("MP4V-ES", 1)};
    second.tracks = {track("H263-1998", 7), track("MP4A-LATM", 8)};
    PlayerFrameTime p{};
    EXPECT_EQ(player_time_to_frame(&p, 0), -1); // none yet
    EXPECT_EQ(player_frame_to_time(&p, 0), -1);
    player_keep_frame_time(&p, &first);
    EXPECT_EQ(first.refs, 1);
    player_keep_frame_time(&p, &second); // the next query replaces the first
    EXPECT_EQ(first.refs, 0);
    EXPECT_EQ(second.refs, 1);
    ASSERT_EQ(p.track_list.count, 2u);
    EXPECT_EQ(p.tracks[0].track_id, 7u);
    player_release_frame_time(&p);
    player_release_frame_time(&p); // a second release finds nothing
    EXPECT_EQ(second.refs, 0);
    EXPECT_EQ(player_frame_to_time(&p, 3), -1);

    // More tracks than the list holds: the first ones are kept.
    FakeFrameTime many;
    for (u32 i = 0; i < PLAYER_MAX_TRACKS + 3; i++)
        many.tracks.push_back(track(i == PLAYER_MAX_TRACKS ? "MP4V-ES" : "MP4A-LATM", i));
    player_keep_frame_time(&p, &many);
    EXPECT_EQ(p.track_list.count, PLAYER_MAX_TRACKS);
    EXPECT_EQ(player_time_to_frame(&p, 1'000'000), -1); // the video track did not fit
    player_release_frame_time(&p);
}

} // namespace
