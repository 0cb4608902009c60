#!/usr/bin/env bash
# Makes the small picture files the PNG reader tests read. Needs ImageMagick's convert.
# Pixels come from raw bytes, so every value the tests expect is known exactly; date and time
# chunks are left out so that the files come out the same every time.
set -euo pipefail
cd "$(dirname "$0")"

im() { convert "$@"; }
# Only the chunks a fixture asks for.
bare=(-define png:exclude-chunks=all)
# Everything but the colour, time, text and layout chunks.
keep=(-define png:exclude-chunks=gAMA,cHRM,sRGB,date,tIME,iCCP,zTXt,tEXt,pHYs,vpAg,oFFs)

# 16-bit grey with alpha, 3 x 1: (grey, alpha) = (0x1234, 0xFFFF), (0x8000, 0x8000), (0xFFFF, 0).
printf '\x12\x34\xff\xff\x80\x00\x80\x00\xff\xff\x00\x00' |
    im -size 3x1 -depth 16 -endian MSB graya:- "${bare[@]}" \
        -define png:color-type=4 -define png:bit-depth=16 grey16-alpha.png

# Grey of 1, 2 and 4 bits: values that each depth holds exactly.
printf '\x00\xff\x00\xff\xff\x00\xff\x00' |
    im -size 8x1 -depth 8 gray:- "${bare[@]}" \
        -define png:color-type=0 -define png:bit-depth=1 grey1.png
printf '\x00\x55\xaa\xff' |
    im -size 4x1 -depth 8 gray:- "${bare[@]}" \
        -define png:color-type=0 -define png:bit-depth=2 grey2.png
printf '\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff' |
    im -size 16x1 -depth 8 gray:- "${bare[@]}" \
        -define png:color-type=0 -define png:bit-depth=4 grey4.png

# Palette with tRNS and a white bKGD, 4 x 1: opaque red, half-transparent green, transparent
# blue (stored as transparent black) and opaque white.
printf '\xff\x00\x00\xff\x00\xff\x00\x80\x00\x00\xff\x00\xff\xff\xff\xff' |
    im -size 4x1 -depth 8 rgba:- -background white -type PaletteAlpha "${keep[@]}" palette-trns.png

# 8-bit RGB without alpha, 3 x 1.
printf '\xff\x00\x00\x00\x80\xff\x0a\x14\x1e' |
    im -size 3x1 -depth 8 rgb:- "${bare[@]}" -define png:color-type=2 rgb.png

# Adam7-interlaced RGB, 9 x 7, pixel (x, y) = (28 x, 36 y, 10 (x + y)).
for y in $(seq 0 6); do
    for x in $(seq 0 8); do
        printf "\\x$(printf %02x $((28 * x)))\\x$(printf %02x $((36 * y)))\\x$(printf %02x $((10 * (x + y))))"
    done
done | im -size 9x7 -depth 8 rgb:- "${bare[@]}" -define png:color-type=2 -interlace PNG interlaced.png

# gAMA 0.5 and the BT.709 cHRM, without sRGB, 2 x 1 RGB. (This convert writes an sRGB chunk
# only for a few known ICC profiles, so the tests make their sRGB-tagged files themselves.)
printf '\x20\x40\x60\xc0\xa0\x80' |
    im -size 2x1 -depth 8 rgb:- -set gamma 0.5 "${bare[@]}" -define png:include-chunks=gAMA,cHRM \
        -define png:color-type=2 chrm-gama.png

# Not a PNG at all.
im -size 8x8 gradient:red-blue -strip not-png.jpg
