#include "platform/SpeexToWav.h"

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_header.h>
#include <speex/speex_stereo.h>

#include <QFile>
#include <memory>
#include <vector>

#include "platform/WavWriter.h"

namespace platform {

namespace {

constexpr qint64 kReadChunk = 64 * 1024;
constexpr int kMaxFramesPerPacket = 10;

// The decoder of one Speex stream, made from its header packet.
class SpeexStream {
public:
    ~SpeexStream() {
        if (decoder_) speex_decoder_destroy(decoder_);
        if (stereo_) speex_stereo_state_destroy(stereo_);
        if (bitsReady_) speex_bits_destroy(&bits_);
    }

    // False when the packet is no Speex header this decoder can take.
    bool start(ogg_packet& packet) {
        std::unique_ptr<SpeexHeader, void (*)(void*)> header(
            speex_packet_to_header(reinterpret_cast<char*>(packet.packet), int(packet.bytes)),
            speex_header_free);
        if (!header || header->mode < 0 || header->mode >= SPEEX_NB_MODES) return false;
        const SpeexMode* mode = speex_lib_get_mode(header->mode);
        if (!mode || header->mode_bitstream_version != mode->bitstream_version) return false;
        if (header->nb_channels < 1 || header->nb_channels > 2) return false;
        if (header->rate < 1000 || header->rate > 192000) return false;
        channels_ = header->nb_channels;
        rate_ = header->rate;
        framesPerPacket_ = header->frames_per_packet < 1 ? 1 : header->frames_per_packet;
        if (framesPerPacket_ > kMaxFramesPerPacket) return false;
        headersLeft_ = 1 + qMax(0, int(header->extra_headers));  // comments, then extras
        return makeDecoder(mode);
    }

    int channels() const { return channels_; }
    int rate() const { return rate_; }

    // Decodes one packet after the headers; false on a corrupt stream.
    bool decode(ogg_packet& packet, WavWriter& out) {
        if (headersLeft_ > 0) {
            --headersLeft_;
            return true;
        }
        speex_bits_read_from(&bits_, reinterpret_cast<char*>(packet.packet), int(packet.bytes));
        for (int i = 0; i < framesPerPacket_; ++i) {
            const int result = speex_decode_int(decoder_, &bits_, frame_.data());
            if (result == -1) break;  // no more frames in this packet
            if (result < 0 || speex_bits_remaining(&bits_) < 0) return false;
            if (channels_ == 2) speex_decode_stereo_int(frame_.data(), frameSize_, stereo_);
            out.write(frame_.data(), frameSize_ * channels_);
        }
        return out.ok();
    }

private:
    bool makeDecoder(const SpeexMode* mode) {
        decoder_ = speex_decoder_init(mode);
        if (!decoder_) return false;
        speex_decoder_ctl(decoder_, SPEEX_GET_FRAME_SIZE, &frameSize_);
        int enhance = 1;
        speex_decoder_ctl(decoder_, SPEEX_SET_ENH, &enhance);
        speex_decoder_ctl(decoder_, SPEEX_SET_SAMPLING_RATE, &rate_);
        if (frameSize_ <= 0) return false;
        frame_.assign(size_t(frameSize_) * 2, 0);
        if (channels_ == 2) {
            stereo_ = speex_stereo_state_init();
            SpeexCallback callback{SPEEX_INBAND_STEREO, speex_std_stereo_request_handler, stereo_,
                                   nullptr, 0};
            speex_decoder_ctl(decoder_, SPEEX_SET_HANDLER, &callback);
        }
        speex_bits_init(&bits_);
        bitsReady_ = true;
        return true;
    }

    void* decoder_ = nullptr;
    SpeexStereoState* stereo_ = nullptr;
    SpeexBits bits_{};
    bool bitsReady_ = false;
    std::vector<spx_int16_t> frame_;
    int frameSize_ = 0;
    int channels_ = 1;
    int rate_ = 8000;
    int framesPerPacket_ = 1;
    int headersLeft_ = 0;
};

// Reads the Ogg pages of the first logical stream and hands its packets on.
class OggReader {
public:
    OggReader() { ogg_sync_init(&sync_); }
    ~OggReader() {
        if (streamReady_) ogg_stream_clear(&stream_);
        ogg_sync_clear(&sync_);
    }

    // The next packet; false at the end of the file. `ended` tells whether
    // the stream's last page was seen.
    bool next(QFile& file, ogg_packet& packet) {
        while (true) {
            if (streamReady_ && ogg_stream_packetout(&stream_, &packet) == 1) return true;
            if (!nextPage(file)) return false;
        }
    }
    bool ended() const { return ended_; }
    bool broken() const { return broken_; }

private:
    bool nextPage(QFile& file) {
        ogg_page page;
        while (ogg_sync_pageout(&sync_, &page) != 1) {
            char* buffer = ogg_sync_buffer(&sync_, kReadChunk);
            const qint64 got = file.read(buffer, kReadChunk);
            if (got < 0) broken_ = true;
            if (got <= 0) return false;
            ogg_sync_wrote(&sync_, long(got));
        }
        if (!streamReady_) {
            ogg_stream_init(&stream_, ogg_page_serialno(&page));
            streamReady_ = true;
        }
        if (ogg_page_serialno(&page) != stream_.serialno) return true;  // another stream
        if (ogg_stream_pagein(&stream_, &page) != 0) broken_ = true;
        if (ogg_page_eos(&page)) ended_ = true;
        return true;
    }

    ogg_sync_state sync_;
    ogg_stream_state stream_{};
    bool streamReady_ = false;
    bool ended_ = false;
    bool broken_ = false;
};

}  // namespace

bool SpeexToWav(const QString& source, const QString& target) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) return false;
    OggReader reader;
    ogg_packet packet;
    SpeexStream stream;
    if (!reader.next(file, packet) || !stream.start(packet)) return false;
    WavWriter out(target, stream.rate(), stream.channels());
    while (out.ok() && reader.next(file, packet))
        if (!stream.decode(packet, out)) return false;
    // A stream cut short (no last page) is refused rather than played in part.
    if (reader.broken() || !reader.ended()) return false;
    return out.commit();
}

}  // namespace platform
