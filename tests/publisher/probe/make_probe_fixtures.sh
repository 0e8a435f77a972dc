#!/usr/bin/env bash
# Writes the probe's test media into $1: two seconds of 160x120 video at 25 frames per second and
# tones, in the containers and codecs the probe tells apart. Files already made by this version of
# the script are kept, so a second run costs nothing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../fixtures/fixture_lib.sh"
out="$1"
fixtures_begin "$out"

video=(-f lavfi -i "testsrc2=size=160x120:rate=25:duration=2")
tone8k=(-f lavfi -i "sine=frequency=440:sample_rate=8000:duration=2")
tone44k=(-f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2")
h264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25)

ff "${video[@]}" "${tone44k[@]}" "${h264[@]}" -c:a aac -ac 2 -b:a 64k -shortest "$out/h264_aac.mp4"
ff "${video[@]}" -c:v libx265 -preset veryfast -pix_fmt yuv420p -tag:v hvc1 \
   -x265-params log-level=error "$out/h265.mp4"
ff "${video[@]}" "${tone8k[@]}" -c:v mpeg4 -c:a pcm_alaw -shortest "$out/mpeg4_alaw.mov"
ff "${video[@]}" "${tone8k[@]}" -c:v mjpeg -pix_fmt yuvj420p -c:a pcm_mulaw -shortest \
   "$out/mjpeg_ulaw.avi"
ff "${video[@]}" "${tone44k[@]}" "${h264[@]}" -c:a libmp3lame -b:a 64k -shortest "$out/h264_mp3.avi"
ff "${video[@]}" "${tone8k[@]}" -c:v mpeg4 -c:a pcm_s16le -shortest "$out/mpeg4_pcm.avi"
ff "${video[@]}" "${tone44k[@]}" -c:v wmv1 -c:a wmav2 -shortest "$out/wmv1_wmav2.asf"
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=4" -c:a libmp3lame -b:a 64k \
   "$out/tone.mp3"
ff -f lavfi -i "testsrc2=size=640x480:rate=1" -frames:v 1 -c:v mjpeg -pix_fmt yuvj420p \
   "$out/picture.jpg"
ff "${video[@]}" "${tone44k[@]}" "${h264[@]}" -c:a aac -shortest -f mpegts "$out/h264_aac.ts"
# The same beside 60 streams of private data: the program map of 62 streams spans two packets.
head -c 200 /dev/zero > "$out/data.bin"
data_maps=()
for _ in $(seq 60); do data_maps+=(-map 2); done
ff "${video[@]}" "${tone44k[@]}" -f data -raw_packet_size 100 -i "$out/data.bin" -map 0 -map 1 \
   "${data_maps[@]}" "${h264[@]}" -c:a aac -c:d copy -t 2 -f mpegts "$out/h264_aac_many_pids.ts"
rm "$out/data.bin"
ff "${video[@]}" "${tone44k[@]}" "${h264[@]}" -c:a aac -shortest -f mpegts \
   -mpegts_pmt_start_pid 0x62 "$out/h264_pmt62.ts"
# A program stream without a program stream map.
ff "${video[@]}" "${tone44k[@]}" -c:v mpeg2video -c:a mp2 -shortest -f vob "$out/mpeg2_mp2.vob"

fixtures_done
