#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>

#include "platform/AudioDevice.h"
#include "platform/SoundOutput.h"
#include "support/SpeexFiles.h"

namespace {

// The real device: without a sound output it must refuse to open and leave
// the program running; with one it plays the file's length.
TEST(SoundCardDeviceTest, OpensOnlyWhenThereIsASoundOutput) {
    QTemporaryDir dir;
    const QString wav = dir.filePath("a.wav");
    ASSERT_TRUE(writeWav(wav, 1200));
    auto device = platform::makeSoundCardDevice();
    const bool output = !QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(device->open(wav), output);
    EXPECT_EQ(device->isOpen(), output);
    EXPECT_EQ(device->length(), output ? 1200 : -1);
    EXPECT_EQ(device->play(), output);
    EXPECT_EQ(device->seek(600), output);
    EXPECT_EQ(device->stop(), output);
    device->close();
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(device->position(), -1);
}

// The module that plays through Qt Multimedia lies beside the program and loads.
TEST(SoundCardDeviceTest, TheSoundModuleBesideTheProgramLoads) {
    const QString problem = platform::SoundModuleProblem();
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

TEST(SoundCardDeviceTest, RefusesAFileThatIsNoWav) {
    QTemporaryDir dir;
    const QString spx = dir.filePath("a.spx");
    ASSERT_TRUE(writeBytes(spx, encodeSpeex({})));
    auto device = platform::makeSoundCardDevice();
    EXPECT_FALSE(device->open(spx));
    EXPECT_FALSE(device->open(dir.filePath("missing.wav")));
    EXPECT_FALSE(device->play());
    EXPECT_EQ(device->length(), -1);
}

TEST(AudioDeviceMakerTest, AnInstalledMakerReplacesTheSoundCard) {
    int made = 0;
    platform::setAudioDeviceMaker([&] {
        ++made;
        return platform::makeSoundCardDevice();
    });
    EXPECT_NE(platform::makeAudioDevice(), nullptr);
    platform::setAudioDeviceMaker({});
    EXPECT_NE(platform::makeAudioDevice(), nullptr);
    EXPECT_EQ(made, 1);
}

}  // namespace
