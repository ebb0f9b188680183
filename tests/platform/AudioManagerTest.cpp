// Sounds by name over the device interface: one-shots, music that loops and replaces music, muting.
#include "engine/services/AudioManager.h"

#include "engine/services/SilentAudioDevice.h"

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

} // namespace
} // namespace Engine
