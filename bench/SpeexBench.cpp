// Converting 1- and 10-minute narrowband Speex recordings to WAV files,
// interleaved in one run with the bare work: reading the same file, taking
// its packets out of the Ogg pages, decoding them with libspeex alone and
// writing the samples as a synced WAV file. The memory a conversion takes
// for recordings of one and three hours. And the player's time from the
// "next" button to playing, for recordings converted already.
#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <speex/speex.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "QtBenchmarkMain.h"
#include "SideBySide.h"
#include "core/ParamL.h"
#include "platform/SpeexToWav.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "support/FakeAudioDevice.h"
#include "support/PlayerConversion.h"
#include "support/ScriptedMessages.h"
#include "support/SpeexFiles.h"
#include "support/TempProgramFolder.h"

namespace {

constexpr int kMinuteMs = 60 * 1000;

// The recording of that many minutes, made once.
const QByteArray& recording(int minutes) {
    static std::map<int, QByteArray> made;
    auto it = made.find(minutes);
    if (it == made.end())
        it = made.emplace(minutes, encodeSpeex({0, 1, minutes * kMinuteMs, 440.0, 8})).first;
    return it->second;
}

// The audio packets of the file, without Ogg's framing.
std::vector<QByteArray> audioPackets(const QByteArray& file) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, file.size());
    memcpy(buffer, file.constData(), size_t(file.size()));
    ogg_sync_wrote(&sync, file.size());
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    std::vector<QByteArray> packets;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) == 1)
            packets.emplace_back(reinterpret_cast<const char*>(packet.packet), int(packet.bytes));
    }
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    packets.erase(packets.begin(), packets.begin() + 2);  // header and comments
    return packets;
}

// The bare conversion: the file read, its packets decoded by libspeex with
// the same enhancement, the samples written after a 44-byte header into a
// file that reaches the disk. The samples written, or -1.
qint64 bareDecodeToWav(const QString& spx, const QString& wav) {
    QFile in(spx);
    if (!in.open(QIODevice::ReadOnly)) return -1;
    const std::vector<QByteArray> packets = audioPackets(in.readAll());
    void* decoder = speex_decoder_init(speex_lib_get_mode(0));
    int enhance = 1;
    speex_decoder_ctl(decoder, SPEEX_SET_ENH, &enhance);
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<spx_int16_t> samples;
    samples.reserve(packets.size() * 160);
    std::vector<spx_int16_t> frame(160);
    for (const QByteArray& p : packets) {
        speex_bits_read_from(&bits, const_cast<char*>(p.constData()), int(p.size()));
        while (speex_decode_int(decoder, &bits, frame.data()) == 0) {
            samples.insert(samples.end(), frame.begin(), frame.end());
            if (speex_bits_remaining(&bits) < 5) break;
        }
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(decoder);
    QFile out(wav);
    const qint64 bytes = qint64(samples.size()) * 2;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(QByteArray(44, '\0')) != 44 ||
        out.write(reinterpret_cast<const char*>(samples.data()), bytes) != bytes || !out.flush() ||
        ::fsync(out.handle()) != 0)
        return -1;
    return qint64(samples.size());
}

// Ours and the bare conversion, one after the other in every iteration.
void BM_SpeexToWavSideBySide(benchmark::State& state) {
    QTemporaryDir dir;
    const QString spx = dir.filePath("a.spx"), wav = dir.filePath("a.wav"),
                  bare = dir.filePath("bare.wav");
    const QByteArray& bytes = recording(int(state.range(0)));
    writeBytes(spx, bytes);
    sidebyside::Pair pair;
    for (auto _ : state) {
        bool converted = false;
        const double program =
            sidebyside::secondsOf([&] { converted = platform::SpeexToWav(spx, wav); });
        qint64 samples = 0;
        const double baseline =
            sidebyside::secondsOf([&] { samples = bareDecodeToWav(spx, bare); });
        if (!converted || samples <= 0) state.SkipWithError("a conversion failed");
        pair.add(state, program, baseline);
    }
    pair.report(state);
    state.counters["goal_ratio"] = 1.5;
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SpeexToWavSideBySide)
    ->Arg(1)
    ->Arg(10)
    ->ArgName("minutes")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS"); -1 when missing.
long statusKib(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// The growth of the process's peak resident memory over one conversion of
// a recording of that many hours: the peak is reset before it.
void BM_SpeexToWavMemory(benchmark::State& state) {
    QTemporaryDir dir;
    const QString spx = dir.filePath("a.spx"), wav = dir.filePath("a.wav");
    const QByteArray& minute = recording(1);
    // About 1.9 KB a second at this quality.
    writeBytes(spx, repeatSpeexPages(minute, state.range(0) * 60 * minute.size()));
    long growth = 0;
    for (auto _ : state) {
        QFile::remove(wav);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKib("VmRSS");
        if (!platform::SpeexToWav(spx, wav)) state.SkipWithError("the conversion failed");
        growth = std::max(growth, statusKib("VmHWM") - before);
    }
    state.counters["peak_growth_mib"] = double(growth) / 1024;
    state.counters["source_mib"] = double(QFileInfo(spx).size()) / (1 << 20);
}
BENCHMARK(BM_SpeexToWavMemory)
    ->Arg(1)
    ->Arg(3)
    ->ArgName("hours")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Two 10-minute Speex recordings in the list; after the first round both are
// converted, so each "next" opens a converted WAV and starts it.
void BM_PlayerNextToPlaying(benchmark::State& state) {
    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    ScopedFakeAudio audio;
    TfrmMain window;
    frmMain = &window;
    ParamL->SetUserName(QStringLiteral("bench"));
    window.OpenUserWorkspace();
    for (QTreeWidget* tree : {window.tvTree, window.tvShape})
        tree->setCurrentItem(new QTreeWidgetItem(tree, {QStringLiteral("通话录音管理")}));
    platform::StringGrid& list = *window.sgList->grid();
    list.setColCount(9);
    list.setRowCount(3);
    for (int r = 1; r <= 2; ++r) {
        const QString name = QStringLiteral("r%1.spx").arg(r);
        writeBytes(window.RecordDir + name, recording(10));
        list.setRowTexts(r, {QString::number(r), "", "", "", "", "", "600", name, ""});
    }
    list.setRow(1);
    TRecordPlayer player;
    RecordPlayer = &player;
    // Both converted before the timing starts: each conversion runs off the window thread.
    player.show();
    WaitForConversion(&player);
    player.recordDownbtn->click();
    WaitForConversion(&player);
    for (auto _ : state) {
        player.recordDownbtn->click();
        if (!player.IsPlaying()) state.SkipWithError("not playing");
    }
    player.hide();
    RecordPlayer = nullptr;
    frmMain = nullptr;
}
BENCHMARK(BM_PlayerNextToPlaying)->Unit(benchmark::kMillisecond);

}  // namespace

QT_WIDGETS_BENCHMARK_MAIN()
