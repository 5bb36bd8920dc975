#!/bin/sh
# Makes the Speex recordings of the converter's tests and what the reference
# decoder writes for each (raw 16-bit little-endian samples). Run by hand
# where sox, speexenc and speexdec are installed; the tests need neither.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# tone NAME RATE CHANNELS SAMPLES: a sweep in every channel (the second one
# lower), with a little noise, so the encoder has speech-like work to do.
tone() {
    if [ "$3" = 2 ]; then
        sox -r "$2" -c 2 -n -b 16 "$work/$1.wav" synth "$4s" sine 200-1800 sine 500-300 \
            synth "$4s" pinknoise amod 3 vol 0.6
    else
        sox -r "$2" -c 1 -n -b 16 "$work/$1.wav" synth "$4s" sine 200-1800 \
            synth "$4s" pinknoise amod 3 vol 0.6
    fi
}

# encode NAME RATE CHANNELS SAMPLES [speexenc options]
encode() {
    name=$1 rate=$2 channels=$3 samples=$4
    shift 4
    tone "$name" "$rate" "$channels" "$samples"
    speexenc --quiet "$@" "$work/$name.wav" "$name.spx" 2>/dev/null ||
        speexenc "$@" "$work/$name.wav" "$name.spx" >/dev/null 2>&1
    speexdec --quiet "$name.spx" "$name.raw" 2>/dev/null ||
        speexdec "$name.spx" "$name.raw" >/dev/null 2>&1
}

# Long enough for two pages: the first page's granule position trims the start.
encode narrowband 8000 1 23197 -n --quality 10
encode wideband 16000 1 15999 -w --quality 6
encode ultra_wideband 32000 1 17777 -u --quality 5
encode narrowband_vbr 8000 1 8123 -n --vbr --quality 7
encode narrowband_stereo 8000 2 6543 -n
encode wideband_frames 16000 1 11111 -w --nframes 3 --comment "note=three frames a packet"
encode narrowband_skeleton 8000 1 4321 -n --skeleton

# Two recordings one after the other in one file, both streams under the
# serial number of the first: the reference decoder plays the first alone.
encode chained_first 8000 1 3210 -n
encode chained_second 8000 1 2345 -n --quality 3
python3 - chained_first.spx chained_second.spx narrowband_chained.spx <<'PY'
import struct, sys

def crc(data):
    table = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) if r & 0x80000000 else (r << 1)
        table.append(r & 0xFFFFFFFF)
    c = 0
    for b in data:
        c = ((c << 8) ^ table[((c >> 24) ^ b) & 0xFF]) & 0xFFFFFFFF
    return c

def pages(data):
    at = 0
    while at < len(data):
        assert data[at:at + 4] == b"OggS"
        segments = data[at + 26]
        lacing = data[at + 27:at + 27 + segments]
        end = at + 27 + segments + sum(lacing)
        yield bytearray(data[at:end])
        at = end

first = open(sys.argv[1], "rb").read()
serial = struct.unpack_from("<I", first, 14)[0]
out = bytearray(first)
for page in pages(open(sys.argv[2], "rb").read()):
    struct.pack_into("<I", page, 14, serial)
    struct.pack_into("<I", page, 22, 0)
    struct.pack_into("<I", page, 22, crc(page))
    out += page
open(sys.argv[3], "wb").write(out)
PY
speexdec --quiet narrowband_chained.spx narrowband_chained.raw 2>/dev/null ||
    speexdec narrowband_chained.spx narrowband_chained.raw >/dev/null 2>&1
rm -f chained_first.* chained_second.*
