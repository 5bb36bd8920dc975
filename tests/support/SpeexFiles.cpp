/*
 * Builds Ogg Speex test data from a sine: toneSamples makes the interleaved signal, encodeSpeex
 * codes it with libspeex and pages it with libogg, and repeatSpeexPages lengthens such a file by
 * copying its audio pages with rewritten granules, sequence numbers and checksums. snrDb scores a
 * decode against the signal.
 */
#include "support/SpeexFiles.h"

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <speex/speex_stereo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtEndian>
#include <cmath>
#include <cstring>

#include "platform/WavWriter.h"

// Mode 0 gives 8000, 1 gives 16000, 2 gives 32000.
int speexRate(int mode) {
    return 8000 << mode;
}

std::vector<short> toneSamples(const SpeexTone& tone) {
    const int rate = speexRate(tone.mode);
    // Computed in 64 bits; narrowband 1000 ms gives 8000 frames.
    const int frames = int(qint64(rate) * tone.ms / 1000);
    std::vector<short> samples(size_t(frames) * size_t(tone.channels));
    for (int i = 0; i < frames; ++i) {
        const double v = std::sin(2 * M_PI * tone.hz * i / rate);
        for (int c = 0; c < tone.channels; ++c)
            samples[size_t(i) * tone.channels + c] = short(v * (c == 0 ? 12000 : 6000));
    }
    return samples;
}

namespace {

void takePages(ogg_stream_state& stream, QByteArray& out, bool flush) {
    ogg_page page;
    // Flush also emits a part page; pageout only emits full ones.
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        out.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out.append(reinterpret_cast<const char*>(page.body), page.body_len);
    }
}

void putPacket(ogg_stream_state& stream, unsigned char* data, long bytes, ogg_int64_t granule,
               ogg_int64_t number, bool last) {
    ogg_packet packet{};
    packet.packet = data;
    packet.bytes = bytes;
    packet.b_o_s = number == 0;
    packet.e_o_s = last;
    packet.granulepos = granule;
    packet.packetno = number;
    ogg_stream_packetin(&stream, &packet);
}

}  // namespace

QByteArray encodeSpeex(const SpeexTone& tone) {
    const SpeexMode* mode = speex_lib_get_mode(tone.mode);
    void* encoder = speex_encoder_init(mode);
    int quality = tone.quality;
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
    int frameSize = 0;
    speex_encoder_ctl(encoder, SPEEX_GET_FRAME_SIZE, &frameSize);
    SpeexHeader header;
    speex_init_header(&header, speexRate(tone.mode), 1, mode);
    header.nb_channels = tone.channels;
    header.frames_per_packet = 1;

    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    QByteArray out;
    int bytes = 0;
    char* packet = speex_header_to_packet(&header, &bytes);
    // Header and comment packets each get a page of their own before any audio.
    putPacket(stream, reinterpret_cast<unsigned char*>(packet), bytes, 0, 0, false);
    speex_header_free(packet);
    takePages(stream, out, true);
    unsigned char comments[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // no vendor, no comment
    putPacket(stream, comments, 8, 0, 1, false);
    takePages(stream, out, true);

    std::vector<short> samples = toneSamples(tone);
    const int frames = int(samples.size()) / tone.channels;
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<char> coded(2000);
    // Rounded up: 8000 frames at a frame size of 160 give 50 packets, 8001 give 51, the last one
    // zero-padded.
    const int count = (frames + frameSize - 1) / frameSize;
    for (int f = 0; f < count; ++f) {
        std::vector<short> frame(size_t(frameSize) * tone.channels, 0);
        for (size_t i = 0; i < frame.size() && size_t(f) * frame.size() + i < samples.size(); ++i)
            frame[i] = samples[size_t(f) * frame.size() + i];
        speex_bits_reset(&bits);
        // The stereo call downmixes the interleaved frame in place and writes the stereo
        // parameters into bits, so the encoder then codes the mono mix.
        if (tone.channels == 2) speex_encode_stereo_int(frame.data(), frameSize, &bits);
        speex_encode_int(encoder, frame.data(), &bits);
        const int n = speex_bits_write(&bits, coded.data(), int(coded.size()));
        // Granule is the sample count at the frame's end; packets after the two headers are
        // numbered from 2.
        putPacket(stream, reinterpret_cast<unsigned char*>(coded.data()), n,
                  ogg_int64_t(f + 1) * frameSize, f + 2, f == count - 1);
        takePages(stream, out, false);
    }
    takePages(stream, out, true);
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    ogg_stream_clear(&stream);
    return out;
}

QByteArray repeatSpeexPages(const QByteArray& file, qint64 bytes) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, file.size());
    memcpy(buffer, file.constData(), size_t(file.size()));
    ogg_sync_wrote(&sync, file.size());
    QList<QByteArray> pages;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1)
        pages << QByteArray(reinterpret_cast<const char*>(page.header), page.header_len) +
                     QByteArray(reinterpret_cast<const char*>(page.body), page.body_len);
    ogg_sync_clear(&sync);
    // Two header pages, the audio pages, the last page.
    const QList<QByteArray> audio = pages.mid(2, pages.size() - 3);
    QByteArray out = pages[0] + pages[1];
    qint64 granule = 0, lastGranule = 0;
    quint32 number = 2;
    auto append = [&](QByteArray copy) {
        // Byte 6 holds the page's 64-bit granule, byte 18 its sequence number, byte 26 its segment
        // count.
        const qint64 own = qFromLittleEndian<qint64>(copy.constData() + 6);
        // Granules advance by each page's own step: with audio granules 4000 and 8000, the second
        // round gives 12000 and 16000.
        granule += own - lastGranule;
        lastGranule = own;
        qToLittleEndian<qint64>(granule, copy.data() + 6);
        qToLittleEndian<quint32>(number++, copy.data() + 18);
        const int headerBytes = 27 + quint8(copy[26]);
        ogg_page made{reinterpret_cast<unsigned char*>(copy.data()), headerBytes,
                      reinterpret_cast<unsigned char*>(copy.data()) + headerBytes,
                      copy.size() - headerBytes};
        // The edits invalidate the page CRC, so it is recomputed in place.
        ogg_page_checksum_set(&made);
        out += copy;
    };
    while (out.size() < bytes) {
        // Reset so a round's first page adds its full granule.
        lastGranule = 0;
        for (const QByteArray& p : audio) append(p);
    }
    // The original last page keeps the end-of-stream flag and closes the file.
    append(pages.last());
    return out;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    // Makes missing parent folders first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

double snrDb(const std::vector<short>& original, const std::vector<short>& decoded, int channels,
             int channel) {
    const int frames = int(original.size()) / channels;
    // Only the middle half is compared: 8000 frames give frames 2000 to 5999.
    const int from = frames / 4, to = frames * 3 / 4;
    double best = -1e9;
    // Tries decoder delays of 0 to 1199 frames and keeps the best ratio.
    for (int lag = 0; lag < 1200; ++lag) {
        double signal = 0, noise = 0;
        for (int i = from; i < to; ++i) {
            const size_t d = size_t(i + lag) * channels + channel;
            // Stops once a delay runs past the decoded end, answering the best so far, or -1e9 if
            // no delay fit.
            if (d >= decoded.size()) return best;
            const double s = original[size_t(i) * channels + channel];
            signal += s * s;
            noise += (s - decoded[d]) * (s - decoded[d]);
        }
        // Noise is held at least 1 so a perfect match gives a finite value.
        best = std::max(best, 10 * std::log10(signal / std::max(noise, 1.0)));
    }
    return best;
}

bool writeWav(const QString& path, int ms) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::WavWriter out(path, 8000, 1);
    // 8 samples per ms at 8000 Hz: 1000 ms gives 8000 zero samples.
    const std::vector<int16_t> silence(size_t(ms) * 8, 0);
    out.write(silence.data(), int(silence.size()));
    return out.commit();
}
