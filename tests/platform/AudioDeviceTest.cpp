/*
 * Tests the sound-card audio device and the hook that replaces it. Most checks compare each result
 * with whether QMediaDevices reports a default output, so they hold on machines with or without
 * sound. NullSoundServer starts a private pulseaudio with a null sink and points PULSE_SERVER at
 * its socket, so that one test can play a whole WAV through a real output. That test skips when
 * pulseaudio is missing or no output is visible. Other tests cover files that are not WAV, missing
 * files, and a maker that is installed and then removed.
 */
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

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
    // Every expectation below follows from this flag; without an output each call returns false
    // and length is -1.
    const bool output = !QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(device->open(wav), output);
    EXPECT_EQ(device->isOpen(), output);
    // The length comes back as the same 1200 passed to writeWav.
    EXPECT_EQ(device->length(), output ? 1200 : -1);
    EXPECT_EQ(device->play(), output);
    EXPECT_EQ(device->seek(600), output);
    EXPECT_EQ(device->stop(), output);
    device->close();
    EXPECT_FALSE(device->isOpen());
    // After close the position is -1 whatever came before.
    EXPECT_EQ(device->position(), -1);
}

// The module that plays through Qt Multimedia lies beside the program and loads.
TEST(SoundCardDeviceTest, TheSoundModuleBesideTheProgramLoads) {
    // An empty string means the module loaded; otherwise its text is printed with the failure.
    const QString problem = platform::SoundModuleProblem();
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

// A sound server of this test's own, with one output that plays into
// nothing, reached through PULSE_SERVER; not there without pulseaudio.
class NullSoundServer {
public:
    NullSoundServer() {
        const QString program = QStandardPaths::findExecutable("pulseaudio");
        // Without pulseaudio or a usable temporary directory, PULSE_SERVER is never set, so
        // running() reports false.
        if (program.isEmpty() || !dir_.isValid()) return;
        const QString socket = dir_.filePath("native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The server's runtime files and home both lie in the temporary directory.
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.insert("HOME", dir_.path());
        server_.setProcessEnvironment(env);
        // --daemonize=no keeps it a child that kill() can reach, -n skips the default
        // configuration, an exit idle time of -1 keeps it from quitting, and anonymous auth lets
        // clients connect without a cookie.
        server_.start(program,
                      {"--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                       "--load=module-null-sink sink_name=null",
                       "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        QElapsedTimer clock;
        clock.start();
        // Polls every 20 ms for up to 10 s until the socket appears, stopping early if the server
        // has exited.
        while (!QFileInfo::exists(socket) && !clock.hasExpired(10000) &&
               server_.state() != QProcess::NotRunning)
            QThread::msleep(20);
        // Set only once the socket exists; running() reads this variable.
        if (QFileInfo::exists(socket)) qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    }
    ~NullSoundServer() {
        // Unset before the kill, so later code in this process does not reach the dead server.
        qunsetenv("PULSE_SERVER");
        server_.kill();
        server_.waitForFinished();
    }
    bool running() const { return qEnvironmentVariableIsSet("PULSE_SERVER"); }

private:
    QTemporaryDir dir_;
    QProcess server_;
};

// A whole recording played through the module to a real output: the
// position moves on while it plays, stands while paused, and reaches the
// length at the end.
TEST(SoundCardDeviceTest, PlaysAWholeRecordingThroughARealOutput) {
    const NullSoundServer server;
    if (!server.running()) GTEST_SKIP() << "pulseaudio is not installed";
    if (QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "this process met Qt's sound backend before the server ran";
    QTemporaryDir dir;
    const QString wav = dir.filePath("a.wav");
    ASSERT_TRUE(writeWav(wav, 1200));
    auto device = platform::makeSoundCardDevice();
    ASSERT_TRUE(device->open(wav));
    // Playback progress arrives through the event loop, so positions move only while events are
    // processed.
    const auto pumpFor = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!clock.hasExpired(ms)) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    ASSERT_TRUE(device->play());
    pumpFor(400);
    const int played = device->position();
    EXPECT_GT(played, 0);
    EXPECT_LT(played, 1200);
    ASSERT_TRUE(device->pause());
    const int paused = device->position();
    // Pausing may add what played since the last reading, so the position can only have grown,
    // then it stands still for 200 ms.
    EXPECT_GE(paused, played);
    pumpFor(200);
    EXPECT_EQ(device->position(), paused);
    // A seek while paused lands exactly on 900.
    ASSERT_TRUE(device->seek(900));
    EXPECT_EQ(device->position(), 900);
    ASSERT_TRUE(device->play());
    QElapsedTimer clock;
    clock.start();
    while (device->position() < 1200 && !clock.hasExpired(5000)) pumpFor(20);
    EXPECT_EQ(device->position(), 1200);
    device->close();
    EXPECT_EQ(device->position(), -1);
}

TEST(SoundCardDeviceTest, RefusesAFileThatIsNoWav) {
    QTemporaryDir dir;
    const QString spx = dir.filePath("a.spx");
    // A Speex file made from no samples is not a WAV and is refused, as is a missing file; play
    // then fails and length stays -1.
    ASSERT_TRUE(writeBytes(spx, encodeSpeex({})));
    auto device = platform::makeSoundCardDevice();
    EXPECT_FALSE(device->open(spx));
    EXPECT_FALSE(device->open(dir.filePath("missing.wav")));
    EXPECT_FALSE(device->play());
    EXPECT_EQ(device->length(), -1);
}

TEST(AudioDeviceMakerTest, AnInstalledMakerReplacesTheSoundCard) {
    int made = 0;
    // The maker counts its calls and hands back an ordinary sound-card device.
    platform::setAudioDeviceMaker([&] {
        ++made;
        return platform::makeSoundCardDevice();
    });
    EXPECT_NE(platform::makeAudioDevice(), nullptr);
    // An empty function removes the maker, so the second device is made without it and the count
    // stays at 1.
    platform::setAudioDeviceMaker({});
    EXPECT_NE(platform::makeAudioDevice(), nullptr);
    EXPECT_EQ(made, 1);
}

}  // namespace
