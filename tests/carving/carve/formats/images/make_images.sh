#!/bin/sh
# How the images beside this script were made (Debian 12: imagemagick,
# libjpeg-turbo-progs, libimage-exiftool-perl). The tests read the files as
# they are checked in, so running them needs none of these programs; run
# this to make them afresh.
set -eu
cd "$(dirname "$0")"
convert=/usr/bin/convert
$convert -size 40x30 gradient:red-blue -strip -quality 75 baseline.jpg
$convert -seed 1 -size 40x30 plasma:fractal -strip -quality 75 -interlace Plane progressive.jpg
# Restart markers after every block.
$convert -size 48x32 gradient:yellow-green ppm:- | cjpeg -quality 70 -restart 1B > restart.jpg
# An EXIF block in APP1 that holds a JPEG thumbnail, SOI to EOI.
$convert -size 16x12 gradient:white-black -strip -quality 50 thumb.jpg
$convert -seed 2 -size 64x48 plasma:fractal -strip -quality 60 exif.jpg
exiftool -q -overwrite_original -Make=Nareznik '-ThumbnailImage<=thumb.jpg' exif.jpg
rm thumb.jpg
$convert -size 20x10 gradient:red-blue gif87:gif87a.gif
$convert -size 20x10 gradient:red-blue -comment "a comment" gif89a.gif
$convert -delay 10 -size 12x12 xc:red xc:green xc:blue -loop 0 animated.gif
$convert -size 9x5 gradient:red-blue -type TrueColor bmp3:rgb24.bmp
$convert -seed 3 -size 16x16 plasma:fractal -type Palette -colors 200 -compress none bmp3:palette8.bmp
$convert -seed 3 -size 16x16 plasma:fractal -type Palette -colors 200 -compress rle bmp3:rle8.bmp
$convert -size 7x3 gradient:red-blue -alpha set -channel A -fx 0.5 bmp:v5.bmp
$convert -size 12x8 gradient:red-blue -endian LSB -compress none little.tif
$convert -size 12x8 gradient:red-blue -define tiff:endian=msb -compress none big.tif
$convert -size 40x40 gradient:red-blue -endian LSB -compress lzw \
    -define tiff:tile-geometry=16x16 tiled.tif
$convert -size 10x6 xc:red xc:green xc:blue -define tiff:endian=msb -compress none \
    -define tiff:rows-per-strip=2 pages.tif
