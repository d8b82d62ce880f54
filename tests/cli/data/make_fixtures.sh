#!/bin/sh
# How the files beside this script were made (Debian 12: sox, vorbis-tools,
# imagemagick). The tests read the files as they are checked in, so running
# them needs none of these programs; run this to make them afresh.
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
convert -size 8x8 xc:red red.png
convert -size 5x3 gradient:blue-yellow gradient.png
