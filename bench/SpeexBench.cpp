// Converting a 10-minute narrowband Speex recording to WAV, against decoding
// the same frames with libspeex alone; and the player's time from the "next"
// button to playing, for recordings converted already.
#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <speex/speex.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <vector>

#include "QtBenchmarkMain.h"
#include "core/ParamL.h"
#include "platform/SpeexToWav.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "support/FakeAudioDevice.h"
#include "support/ScriptedMessages.h"
#include "support/SpeexFiles.h"
#include "support/TempProgramFolder.h"

namespace {

constexpr int kTenMinutesMs = 10 * 60 * 1000;

const QByteArray& tenMinutes() {
    static const QByteArray bytes = encodeSpeex({0, 1, kTenMinutesMs, 440.0, 8});
    return bytes;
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

void BM_SpeexToWav(benchmark::State& state) {
    QTemporaryDir dir;
    const QString spx = dir.filePath("a.spx"), wav = dir.filePath("a.wav");
    writeBytes(spx, tenMinutes());
    for (auto _ : state) benchmark::DoNotOptimize(platform::SpeexToWav(spx, wav));
    state.SetBytesProcessed(state.iterations() * tenMinutes().size());
}
BENCHMARK(BM_SpeexToWav)->Unit(benchmark::kMillisecond);

void BM_LibspeexDecodeOnly(benchmark::State& state) {
    const std::vector<QByteArray> packets = audioPackets(tenMinutes());
    std::vector<spx_int16_t> frame(160);
    for (auto _ : state) {
        void* decoder = speex_decoder_init(speex_lib_get_mode(0));
        int enhance = 1;
        speex_decoder_ctl(decoder, SPEEX_SET_ENH, &enhance);
        SpeexBits bits;
        speex_bits_init(&bits);
        for (const QByteArray& p : packets) {
            speex_bits_read_from(&bits, const_cast<char*>(p.constData()), int(p.size()));
            speex_decode_int(decoder, &bits, frame.data());
            benchmark::DoNotOptimize(frame.data());
        }
        speex_bits_destroy(&bits);
        speex_decoder_destroy(decoder);
    }
    state.SetBytesProcessed(state.iterations() * tenMinutes().size());
}
BENCHMARK(BM_LibspeexDecodeOnly)->Unit(benchmark::kMillisecond);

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
        writeBytes(window.RecordDir + name, tenMinutes());
        list.setRowTexts(r, {QString::number(r), "", "", "", "", "", "600", name, ""});
    }
    list.setRow(1);
    TRecordPlayer player;
    RecordPlayer = &player;
    player.show();
    player.recordDownbtn->click();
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
