#include "platform/SpeexToWav.h"

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_header.h>
#include <speex/speex_stereo.h>

#include <QFile>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/WavWriter.h"

namespace platform {

namespace {

constexpr qint64 kReadChunk = 64 * 1024;
constexpr int kMaxFramesPerPacket = 10;
// Far more than a Speex packet of ten frames; a packet still growing past it
// is a damaged file, and memory stays bounded.
constexpr long kMaxPendingPacketBytes = 1024 * 1024;
// Sample counts from a page's granule position are cut to this, so the
// arithmetic on them stays in range whatever a hostile file says.
constexpr qint64 kMaxTrim = qint64(1) << 40;

bool isSpeexHeader(const ogg_packet& packet) {
    return packet.bytes >= 8 && memcmp(packet.packet, "Speex   ", 8) == 0;
}

qint64 differenceCut(qint64 a, qint64 b) {
    qint64 d = 0;
    if (__builtin_sub_overflow(a, b, &d)) d = a > b ? kMaxTrim : -kMaxTrim;
    return qBound(-kMaxTrim, d, kMaxTrim);
}

// What the page being read says about its packets' samples, as the
// reference decoder takes it: a positive trim on a page is cut from the
// start of its first packet (the codec's delay on the first audio page), a
// negative one on the last page shortens its last packet.
struct PageTrim {
    qint64 trim = 0;
    int packets = 0;       // packets that end on the page
    int audioPackets = 0;  // audio packets of the page taken so far
};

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
        // The comment packet, then the extra headers: counted wide, a huge
        // count only makes every later packet a header.
        headersLeft_ = 1 + qMax<qint64>(0, header->extra_headers);
        return makeDecoder(mode);
    }

    int channels() const { return channels_; }
    int rate() const { return rate_; }

    // The trim of a page of this stream, from its granule position.
    void takePage(const ogg_page& page, PageTrim& trim) {
        const qint64 granule = ogg_page_granulepos(&page);
        trim.packets = ogg_page_packets(&page);
        trim.audioPackets = 0;
        trim.trim = 0;
        if (granule > 0) {
            const qint64 coded = qint64(trim.packets) * framesPerPacket_ * frameSize_;
            trim.trim = differenceCut(coded, differenceCut(granule, lastGranule_));
            if (ogg_page_eos(&page)) trim.trim = -trim.trim;
        }
        lastGranule_ = granule;
    }

    // Decodes one packet after the headers; false on a corrupt stream.
    bool decode(ogg_packet& packet, PageTrim& page, WavWriter& out) {
        if (headersLeft_ > 0) {
            --headersLeft_;
            return true;
        }
        ++page.audioPackets;
        speex_bits_read_from(&bits_, reinterpret_cast<char*>(packet.packet), int(packet.bytes));
        for (int i = 0; i < framesPerPacket_; ++i) {
            const int result = speex_decode_int(decoder_, &bits_, frame_.data());
            if (result == -1) break;  // no more frames in this packet
            if (result < 0 || speex_bits_remaining(&bits_) < 0) return false;
            if (channels_ == 2) speex_decode_stereo_int(frame_.data(), frameSize_, stereo_);
            writeFrame(page, i, out);
        }
        return out.ok();
    }

private:
    void writeFrame(const PageTrim& page, int index, WavWriter& out) {
        qint64 from = 0, count = frameSize_;
        if (page.audioPackets == 1 && index == 0 && page.trim > 0) {
            from = page.trim + lookahead_;
            count = frameSize_ - from;
        }
        if (page.audioPackets == page.packets && page.trim < 0) {
            const qint64 length = qint64(framesPerPacket_) * frameSize_ + page.trim + lookahead_;
            count = qBound(qint64(0), length - qint64(index) * frameSize_, qint64(frameSize_));
        }
        if (count > 0) out.write(frame_.data() + from * channels_, int(count) * channels_);
    }

    bool makeDecoder(const SpeexMode* mode) {
        decoder_ = speex_decoder_init(mode);
        if (!decoder_) return false;
        speex_decoder_ctl(decoder_, SPEEX_GET_FRAME_SIZE, &frameSize_);
        int enhance = 1;
        speex_decoder_ctl(decoder_, SPEEX_SET_ENH, &enhance);
        speex_decoder_ctl(decoder_, SPEEX_SET_SAMPLING_RATE, &rate_);
        speex_decoder_ctl(decoder_, SPEEX_GET_LOOKAHEAD, &lookahead_);
        if (frameSize_ <= 0 || lookahead_ < 0) return false;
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
    int lookahead_ = 0;
    int channels_ = 1;
    int rate_ = 8000;
    int framesPerPacket_ = 1;
    qint64 headersLeft_ = 0;
    qint64 lastGranule_ = 0;
};

// Reads the file's Ogg pages, finds the first logical stream that begins
// with a Speex header and decodes that stream alone, up to its last page.
class SpeexFile {
public:
    SpeexFile(QFile& file, const SpeexProgress& progress) : file_(file), progress_(progress) {
        ogg_sync_init(&sync_);
    }
    ~SpeexFile() {
        if (found_) ogg_stream_clear(&stream_);
        ogg_sync_clear(&sync_);
    }

    bool convert(const QString& target) {
        ogg_page page;
        while (!ended_ && nextPage(page)) {
            if (stopped()) return false;
            if (!found_) {
                if (!findSpeex(page, target)) return false;
            } else if (ogg_page_serialno(&page) == stream_.serialno && !takePage(page)) {
                return false;
            }
        }
        // A stream cut short (no last page) is refused rather than played in part.
        return ended_ && !broken_ && out_ && out_->commit();
    }

private:
    bool stopped() const { return progress_.stop && progress_.stop->load(); }

    bool nextPage(ogg_page& page) {
        while (ogg_sync_pageout(&sync_, &page) != 1) {
            char* buffer = ogg_sync_buffer(&sync_, kReadChunk);
            const qint64 got = file_.read(buffer, kReadChunk);
            if (got < 0) broken_ = true;
            if (got <= 0) return false;
            ogg_sync_wrote(&sync_, long(got));
            if (progress_.read) progress_.read(file_.pos(), file_.size());
        }
        return true;
    }

    // The first page of a stream: the Speex stream when its first packet is
    // a Speex header. Any other stream is passed over. False when the
    // header is one we cannot decode.
    bool findSpeex(ogg_page& page, const QString& target) {
        if (!ogg_page_bos(&page)) return true;
        ogg_stream_init(&stream_, ogg_page_serialno(&page));
        ogg_packet packet;
        if (ogg_stream_pagein(&stream_, &page) != 0 ||
            ogg_stream_packetout(&stream_, &packet) != 1 || !isSpeexHeader(packet)) {
            ogg_stream_clear(&stream_);
            return true;
        }
        found_ = true;
        if (!speex_.start(packet)) return false;
        out_.emplace(target, speex_.rate(), speex_.channels());
        return out_->ok() && takePackets(page);
    }

    // A later page of the Speex stream. A new stream under the same serial
    // number before this one's last page: this one was cut short.
    bool takePage(ogg_page& page) {
        if (ogg_page_bos(&page)) return false;
        if (ogg_stream_pagein(&stream_, &page) != 0) broken_ = true;
        if (stream_.body_fill - stream_.body_returned > kMaxPendingPacketBytes) return false;
        return !broken_ && takePackets(page);
    }

    bool takePackets(const ogg_page& page) {
        PageTrim trim;
        speex_.takePage(page, trim);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream_, &packet) == 1) {
            if (stopped() || !speex_.decode(packet, trim, *out_)) return false;
            if (packet.e_o_s) {
                ended_ = true;  // what follows, a chained stream too, is not this recording
                break;
            }
        }
        return true;
    }

    QFile& file_;
    const SpeexProgress& progress_;
    ogg_sync_state sync_;
    ogg_stream_state stream_{};
    SpeexStream speex_;
    std::optional<WavWriter> out_;
    bool found_ = false;
    bool ended_ = false;
    bool broken_ = false;
};

}  // namespace

bool SpeexToWav(const QString& source, const QString& target, const SpeexProgress& progress) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return SpeexFile(file, progress).convert(target);
}

}  // namespace platform
