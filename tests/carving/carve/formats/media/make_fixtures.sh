#!/bin/sh
# How the files beside this script were made (Debian 12: sox, lame, flac,
# abcmidi, ffmpeg). The tests read the files as they are checked in, so
# running them needs none of these programs; run this to make them afresh.
set -eu
cd "$(dirname "$0")"
quiet="-hide_banner -loglevel error -y -fflags +bitexact -flags:v +bitexact -flags:a +bitexact"
video="-f lavfi -i testsrc=size=32x24:rate=5:duration=0.6"
sound="-f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.6"

sox -n -r 44100 -b 16 -c 1 tone44.wav synth 0.3 sine 440
sox -n -r 8000 -b 16 -c 1 tone8.wav synth 0.8 sine 440
# MPEG-1 at a constant bit rate with both tags; MPEG-2.5 at a variable one,
# its frames first and an ID3v1 tag last.
lame --quiet -b 64 --tt Tone --ta Nareznik --add-id3v2 tone44.wav cbr.mp3
lame --quiet -V 6 --tt Tone --ta Nareznik --id3v1-only tone8.wav vbr.mp3
flac --silent --force --blocksize=1152 --padding=300 -o tone.flac tone8.wav
ffmpeg $quiet -i tone44.wav -c:a flac ffmpeg.flac
rm tone44.wav tone8.wav

cat > tune.abc <<'ABC'
X:1
T:Scale
M:4/4
L:1/8
K:C
CDEF GABc|cBAG FEDC|
ABC
abc2midi tune.abc -o tune.mid -silent
rm tune.abc

ffmpeg $quiet $video -c:v mpeg4 -q:v 10 movie.mp4
ffmpeg $quiet $sound -c:a aac -b:a 16k sound.m4a
ffmpeg $quiet $video -c:v mjpeg -q:v 20 movie.mov
ffmpeg $quiet $video $sound -c:v mpeg4 -q:v 10 -c:a aac -b:a 16k movie.mkv
# Written to a pipe, as a live stream is: its Segment's size is unknown.
ffmpeg $quiet $video -c:v libvpx -b:v 50k -f webm pipe:1 > live.webm
