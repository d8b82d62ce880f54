#!/bin/sh
# How the files beside this script were made (Debian 12: sox, vorbis-tools,
# imagemagick, ffmpeg). The tests read the files as they are checked in, so
# running them needs none of these programs; run this to make them afresh.
set -eu
cd "$(dirname "$0")"
sox -n -r 8000 -b 8 sine8.wav synth 0.05 sine 440
# 8-bit mono with an odd number of samples: a data chunk of odd size and its pad.
sox -n -r 8000 -b 8 -c 1 odd.wav synth 401s sine 440
sox -n -r 8000 float.wav synth 0.0301 sine 500
sox -n -r 8000 -b 16 -c 1 sine16.aiff synth 0.03 sine 300
sox -n -r 8000 -b 16 short.aiff synth 0.02 sine 200
sox -n -r 8000 -b 16 -c 1 tone.wav synth 0.3 sine 440
oggenc -Q -q 0 -o oggenc.ogg tone.wav
rm tone.wav
sox -n -r 8000 sox.ogg synth 0.2 sine 330
# A multiplexed Ogg file: a Theora and a Vorbis stream, both first pages at
# its start, the video's last page before the sound's. (A chained one is
# oggenc.ogg and sox.ogg one after the other, as cat makes it.)
ffmpeg -v error -y -f lavfi -i testsrc=size=16x16:rate=5:duration=0.4 \
    -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.4 \
    -c:v libtheora -q:v 1 -c:a libvorbis -ac 1 -fflags +bitexact -map_metadata -1 \
    theora-vorbis.ogg
convert -size 8x8 xc:red red.png
convert -size 5x3 gradient:blue-yellow gradient.png
