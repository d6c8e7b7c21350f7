#!/usr/bin/env bash
# Draws the splash picture (500x300 baseline colour JPEG) and the 32x32
# program icon with ImageMagick. Run from anywhere; writes beside itself.
set -euo pipefail
cd "$(dirname "$0")"
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
plain=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# Night-blue gradient, a band of stacked "blocks" on the left (the tree the
# editor shows), the product name over it.
convert -size 500x300 gradient:'#0b1f3a'-'#1f6f78' \
  -fill '#ffffff18' -draw 'circle 420,60 520,60' \
  -fill '#ffffff10' -draw 'circle 470,260 560,260' \
  -fill '#f2a541' -draw 'roundrectangle 22,40 118,64 5,5' \
  -fill '#e4572e' -draw 'roundrectangle 42,76 118,100 5,5' \
  -fill '#76b041' -draw 'roundrectangle 42,112 118,136 5,5' \
  -fill '#17bebb' -draw 'roundrectangle 62,148 118,172 5,5' \
  -fill '#ffc914' -draw 'roundrectangle 62,184 118,208 5,5' \
  -fill '#e4572e' -draw 'roundrectangle 42,220 118,244 5,5' \
  -stroke '#ffffff60' -strokewidth 2 \
  -draw 'line 30,64 30,232' -draw 'line 30,88 42,88' -draw 'line 30,124 42,124' \
  -draw 'line 50,136 50,196' -draw 'line 50,160 62,160' -draw 'line 50,196 62,196' \
  -draw 'line 30,232 42,232' \
  -stroke none \
  -font "$bold" -pointsize 78 -fill '#00000070' -annotate +168+158 'KivEE' \
  -fill '#ffffff' -annotate +164+154 'KivEE' \
  -font "$plain" -pointsize 17 -fill '#d8eef0' -annotate +168+190 'Orv:KIV Entities Editor' \
  -pointsize 13 -fill '#a9cfd4' -annotate +168+212 'version 1.1b' \
  -strip -type TrueColor -interlace none -sampling-factor 2x2 -quality 90 \
  jpeg:splash.jpg

# Icon: a rounded tile with a small tree of blocks.
convert -size 32x32 xc:none \
  -fill '#15425a' -draw 'roundrectangle 0,0 31,31 6,6' \
  -fill '#f2a541' -draw 'rectangle 5,5 20,10' \
  -fill '#e4572e' -draw 'rectangle 11,14 26,19' \
  -fill '#17bebb' -draw 'rectangle 11,23 26,28' \
  -stroke '#ffffff' -strokewidth 1 -draw 'line 7,10 7,25' -draw 'line 7,16 10,16' -draw 'line 7,25 10,25' \
  -strip PNG32:kivee.png
