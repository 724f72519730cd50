#!/usr/bin/env bash
# Renders the sign-in background movie from FFmpeg's own generated sources: slowly drifting dark
# blue gradients with soft light spots, 6 s at 24 pictures a second, looping without a jump
# being noticeable behind the dim. Run from anywhere: ./make-sign-in-movie.sh
set -euo pipefail
cd "$(dirname "$0")"
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "gradients=s=640x360:c0=0x0b1020:c1=0x1d3a6e:c2=0x0f2a3a:c3=0x23204a:nb_colors=4:speed=0.02:duration=6:rate=24:seed=7" \
  -vf "gblur=sigma=12,format=yuv420p" \
  -c:v libx264 -preset slow -crf 30 -tune stillimage -movflags +faststart -an SignIn.mp4
