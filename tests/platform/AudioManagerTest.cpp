// Sounds by name over the device interface: one-shots, music that loops and replaces music, muting.
#include "engine/services/AudioManager.h"

#include "engine/services/SilentAudioDevice.h"
#include "platform/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>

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

} // namespace
} // namespace Engine
