// Sounds by name over the device interface: one-shots, music that loops and replaces music, muting.
#include "engine/services/AudioManager.h"

#include "engine/services/SilentAudioDevice.h"
#include "platform/raster/VoiceMixer.h"
#include "platform/sdl/SdlAudioDevice.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace Engine {
namespace {

std::shared_ptr<const SoundClip> Clip(std::string name, bool loop) {
    auto clip = std::make_shared<SoundClip>();
    clip->name = std::move(name);
    clip->loop = loop;
    clip->samples.assign(2205, 100);
    return clip;
}

TEST(AudioManager, MusicLoopsAndReplacesMusicEffectsPlayOnce) {
    SilentAudioDevice device;
    AudioManager audio(device);
    ASSERT_TRUE(audio.AddSound(Clip("NormalBack", true)));
    ASSERT_TRUE(audio.AddSound(Clip("BattleBack", true)));
    ASSERT_TRUE(audio.AddSound(Clip("Attack", false)));

    EXPECT_TRUE(audio.Play("NormalBack"));
    EXPECT_TRUE(audio.Play("Attack", 0.5f));
    EXPECT_TRUE(audio.Play("NormalBack")); // already playing: keeps running, not restarted
    EXPECT_EQ(device.Looping(), std::vector<std::string>{"NormalBack"});
    ASSERT_EQ(device.Plays().size(), 2u);
    EXPECT_TRUE(device.Plays()[0].loop);
    EXPECT_FALSE(device.Plays()[1].loop);
    EXPECT_FLOAT_EQ(device.Plays()[1].volume, 0.5f);

    EXPECT_TRUE(audio.Play("BattleBack"));
    EXPECT_EQ(device.Looping(), std::vector<std::string>{"BattleBack"});
    EXPECT_EQ(audio.CurrentMusic(), "BattleBack");

    audio.StopAll();
    EXPECT_TRUE(device.Looping().empty());
    EXPECT_EQ(audio.CurrentMusic(), "");
    EXPECT_TRUE(audio.Play("NormalBack")); // after stopping, the same music starts again
    EXPECT_EQ(device.Looping(), std::vector<std::string>{"NormalBack"});

    EXPECT_FALSE(audio.Play("NoSuchSound"));
}

TEST(AudioManager, MuteSilencesEverythingAndUnmuteResumes) {
    SilentAudioDevice device;
    AudioManager audio(device);
    audio.AddSound(Clip("NormalBack", true));
    audio.Play("NormalBack");
    audio.Mute();
    EXPECT_TRUE(audio.IsMuted());
    EXPECT_FLOAT_EQ(device.MasterVolume(), 0.0f);
    EXPECT_EQ(device.Looping(), std::vector<std::string>{"NormalBack"}); // still going, silently
    audio.Unmute();
    EXPECT_FALSE(audio.IsMuted());
    EXPECT_FLOAT_EQ(device.MasterVolume(), 1.0f);

    EXPECT_EQ(AudioManager::Current(), nullptr);
    audio.MakeCurrent();
    EXPECT_EQ(AudioManager::Current(), &audio);
}

// Clips converted on a loading thread are installed by the main thread as they are, under their names,
// and play; a clip the device could not prepare (an empty one) is refused as a plain load would be.
TEST(AudioManager, ClipsPreparedOnAnotherThreadLoadAndPlay) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto device = SdlAudioDevice::Open(error);
    ASSERT_TRUE(device) << error;
    AudioManager audio(*device);
    const auto music = Clip("NormalBack", true);
    const auto effect = Clip("Attack", false);
    auto empty = std::make_shared<SoundClip>();
    empty->name = "Nothing";
    auto prepared = std::async(std::launch::async, [&audio, &music, &effect, &empty] {
                        std::vector<std::unique_ptr<IAudioDevice::Prepared>> out;
                        for (const auto& clip : {music, effect, std::shared_ptr<const SoundClip>(empty)})
                            out.push_back(audio.Device().Prepare(*clip));
                        return out;
                    }).get();
    ASSERT_EQ(prepared.size(), 3u);
    EXPECT_TRUE(prepared[0] && prepared[1]);
    EXPECT_FALSE(prepared[2]);
    EXPECT_TRUE(audio.AddSound(music, std::move(prepared[0])));
    EXPECT_TRUE(audio.AddSound(effect, std::move(prepared[1])));
    EXPECT_FALSE(audio.AddSound(empty, std::move(prepared[2])));
    EXPECT_TRUE(audio.HasSound("NormalBack"));
    EXPECT_FALSE(audio.HasSound("Nothing"));
    EXPECT_TRUE(audio.Play("NormalBack"));
    EXPECT_TRUE(audio.Play("Attack"));
    // Replacing a playing clip with a prepared one stops the old one first.
    EXPECT_TRUE(audio.AddSound(music, audio.Device().Prepare(*music)));
    EXPECT_TRUE(audio.Play("NormalBack"));
    audio.StopAll();
}

// SDL's disk driver writes what the device is handed to a file, at the card's pace: a clip played there
// arrives as 16-bit stereo at its volume, and silence follows it.
TEST(AudioManager, APlayedClipReachesTheCardAtItsVolume) {
    TestSupport::TempFolder folder;
    const auto file = folder.Path() / "card.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::string error;
    auto device = SdlAudioDevice::Open(error);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!device || device->UsesDummyDriver()) GTEST_SKIP() << "no disk audio driver: " << error;
    SoundClip clip;
    clip.name = "Tone";
    clip.channels = 1;
    clip.sampleRate = 44100;
    clip.samples.assign(4410, 1000);
    ASSERT_TRUE(device->Load(clip));
    ASSERT_GE(device->Play("Tone", 0.5f, false), 0);
    // The clip is a tenth of a second; wait (at most ten seconds) until the card took well past it.
    for (int i = 0; i < 1000 && (!std::filesystem::exists(file) || std::filesystem::file_size(file) < 200000);
         ++i)
        SDL_Delay(10);
    device.reset();
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> card(bytes.size() / 2);
    std::memcpy(card.data(), bytes.data(), card.size() * 2);
    const auto first = std::find_if(card.begin(), card.end(), [](std::int16_t v) { return v != 0; });
    ASSERT_NE(first, card.end()) << "nothing reached the card";
    // SDL's conversion goes through floats, which may take the last bit off.
    const auto atVolume = [](std::int16_t v) { return v == 499 || v == 500; };
    const auto played = static_cast<std::size_t>(std::count_if(card.begin(), card.end(), atVolume));
    EXPECT_NEAR(static_cast<double>(played), 8820.0, 8.0); // both channels
    EXPECT_TRUE(std::all_of(card.begin(), card.end(), [&](std::int16_t v) { return v == 0 || atVolume(v); }));
}

std::shared_ptr<const std::vector<std::int16_t>> Samples(std::vector<std::int16_t> values) {
    return std::make_shared<const std::vector<std::int16_t>>(std::move(values));
}

// What the callback hands the sound card for a few voices over a buffer of six samples.
TEST(VoiceMixer, SumsScalesClipsEndsAndLoops) {
    struct Case {
        const char* name;
        std::vector<MixVoice> voices;
        float master;
        std::vector<std::int16_t> expected;
        std::vector<bool> freeAfter; // per voice
    };
    const std::vector<Case> cases = {
        {"two voices add",
         {{Samples({100, 200, 300, 400, 500, 600}), 0, false, 1.0f},
          {Samples({1, 2, 3, 4, 5, 6}), 0, false, 1.0f}},
         1.0f,
         {101, 202, 303, 404, 505, 606},
         {true, true}},
        {"voice and master volumes multiply",
         {{Samples({1000, -1000, 2000, -2000, 4000, -4000}), 0, false, 0.5f}},
         0.5f,
         {250, -250, 500, -500, 1000, -1000},
         {true}},
        {"a loud sum clips instead of wrapping",
         {{Samples({30000, -30000, 0, 0, 0, 0}), 0, false, 1.0f},
          {Samples({30000, -30000, 0, 0, 0, 0}), 0, false, 1.0f}},
         1.0f,
         {32767, -32768, 0, 0, 0, 0},
         {true, true}},
        {"a one-shot ends mid-buffer into silence",
         {{Samples({7, 8, 9, 10}), 2, false, 1.0f}},
         1.0f,
         {9, 10, 0, 0, 0, 0},
         {true}},
        {"a loop starts again", {{Samples({1, 2, 3, 4}), 2, true, 1.0f}}, 1.0f, {3, 4, 1, 2, 3, 4}, {false}},
        {"a one-shot longer than the buffer goes on",
         {{Samples({1, 2, 3, 4, 5, 6, 7, 8}), 0, false, 1.0f}},
         1.0f,
         {1, 2, 3, 4, 5, 6},
         {false}},
        {"master at zero is silent but keeps playing",
         {{Samples({5, 5, 5, 5, 5, 5, 5, 5}), 0, true, 1.0f}},
         0.0f,
         {0, 0, 0, 0, 0, 0},
         {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MixVoice> voices = c.voices;
        std::vector<std::int16_t> out(6, 12345);
        MixVoices(voices, c.master, out);
        EXPECT_EQ(out, c.expected);
        for (std::size_t i = 0; i < voices.size(); ++i)
            EXPECT_EQ(voices[i].samples == nullptr, c.freeAfter[i]) << "voice " << i;
    }
}

} // namespace
} // namespace Engine
