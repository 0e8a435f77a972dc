#!/usr/bin/env bash
# Writes the converter's test clips into $1: 3 s of 320x240 video at 25 pictures a second with a key
# frame every second, H.264 without B pictures (so counts match one for one) and G.711 A-law sound,
# in Matroska and as an MP4 with AAC; a 20 s Matroska clip; ten 1080p pictures; AVIs of other
# picture codecs; and copies of the MP4 cut short (at its middle, and before its first picture, and
# as a transport stream at 60 %)
# and with damaged bytes (damaged sources).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../fixtures/fixture_lib.sh"
out="$1"
unmapped_maker="$2"
fixtures_begin "$out"
video=(-f lavfi -i "testsrc2=size=320x240:rate=25:duration=3")
h264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -bf 0)
ff "${video[@]}" -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=3" \
   "${h264[@]}" -c:a pcm_alaw -shortest "$out/clip_h264_alaw.mkv"
ff "${video[@]}" -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=3" \
   "${h264[@]}" -c:a aac -b:a 64k -shortest -movflags +faststart "$out/clip_h264_aac.mp4"
# A longer clip, for stopping and pausing part-way through a conversion.
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=20" \
   -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=20" \
   "${h264[@]}" -c:a pcm_alaw -shortest "$out/clip_long.mkv"
# A live stream's worth of data: 640x480 at 3 Mbit/s for 10 s, about 4 MB, for file switching.
ff -f lavfi -i "testsrc2=size=640x480:rate=25:duration=10" \
   -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=10" \
   "${h264[@]}" -b:v 3M -maxrate 3M -bufsize 1M -c:a pcm_alaw -shortest "$out/clip_live.mkv"
# Sound that starts a second after the pictures.
ff "${video[@]}" -itsoffset 1 -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=2" \
   "${h264[@]}" -c:a pcm_alaw "$out/clip_late_sound.mkv"
# Ten 16:9 pictures at 1080p, for preset sizes of another shape.
ff -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=0.4" "${h264[@]}" "$out/clip_1080p.mp4"
# AVI with MPEG-4 Part 2 or MJPEG pictures and AAC sound, as cameras' exports write them.
ff "${video[@]}" -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=3" \
   -c:v mpeg4 -c:a aac -shortest "$out/clip_mpeg4_aac.avi"
ff "${video[@]}" -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=3" \
   -c:v mjpeg -pix_fmt yuvj420p -c:a aac -shortest "$out/clip_mjpeg_aac.avi"
size=$(stat -c %s "$out/clip_h264_aac.mp4")
head -c $((size / 2)) "$out/clip_h264_aac.mp4" > "$out/clip_truncated.mp4"
# The same as a transport stream cut at 60 % of its bytes, inside a picture: a recording whose
# writer stopped (a transport stream has no index that would tell).
ff -i "$out/clip_h264_aac.mp4" -c copy -f mpegts "$out/whole.ts"
size=$(stat -c %s "$out/whole.ts")
head -c $((size * 6 / 10)) "$out/whole.ts" > "$out/clip_cut60.ts"
rm "$out/whole.ts"
# The MP4 cut 16 bytes into its media data, before the end of its first picture: a file whose
# index is whole and whose pictures are all missing.
media_at=$(LC_ALL=C grep -obUa mdat "$out/clip_h264_aac.mp4" | head -1 | cut -d: -f1)
head -c $((media_at + 16)) "$out/clip_h264_aac.mp4" > "$out/clip_headonly.mp4"
# The MP4 with 200 bytes of 0xFF written over the start of the first picture past its middle, which
# breaks that picture's NAL unit lengths: a file a faulty disk or copy returns.
cp "$out/clip_h264_aac.mp4" "$out/clip_damaged.mp4"
damaged_at=$(ffprobe -v error -select_streams v:0 -show_entries packet=pos -of csv=p=0 \
  "$out/clip_damaged.mp4" | awk -v half=$((size / 2)) '$1 > half { print $1; exit }')
head -c 200 /dev/zero | tr '\0' '\377' |
  dd of="$out/clip_damaged.mp4" bs=1 seek="$damaged_at" conv=notrunc status=none
# One second of sources the converter refuses, each for its own reason: sound alone, and pictures
# of codecs it does not convert (AV1, FFV1, ProRes) or not from their container (H.265 in AVI).
small=(-f lavfi -i "testsrc2=size=160x120:rate=25:duration=1")
beep=(-f lavfi -i "sine=frequency=440:sample_rate=8000:duration=1")
ff "${beep[@]}" -c:a aac "$out/refused_sound_only.mp4"
ff "${small[@]}" "${beep[@]}" -c:v libaom-av1 -cpu-used 8 -c:a aac "$out/refused_av1.mp4"
ff "${small[@]}" "${beep[@]}" -c:v ffv1 -c:a pcm_alaw "$out/refused_ffv1.avi"
ff "${small[@]}" "${beep[@]}" -c:v prores_ks -c:a pcm_alaw "$out/refused_prores.avi"
ff "${small[@]}" -c:v libx265 -x265-params log-level=error -vtag HEVC "$out/refused_h265.avi"
# AC-3 sound in a transport stream, which the layer reads but has no code for.
ff "${small[@]}" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -c:v libx264 \
   -c:a ac3 -f mpegts "$out/refused_ac3.ts"
# As FFmpeg writes them by default: H.265 in AVI with no codec tag (declared as raw pictures),
# MJPEG in a transport stream's private data, and H.264 with AAC in a program stream whose MPEG
# audio stream holds the AAC, as FFmpeg's muxer wrote it before it refused AAC there.
ff "${small[@]}" -c:v libx265 -x265-params log-level=error "$out/untagged_h265.avi"
ff "${small[@]}" -c:v mjpeg -f mpegts "$out/private_mjpeg.ts"
ff "${small[@]}" "${beep[@]}" -c:v libx264 -c:a aac -f mpegts "$out/unmapped_aac.ts"
"$unmapped_maker" "$out/unmapped_aac.ts" "$out/unmapped_aac.mpg"
rm "$out/unmapped_aac.ts"
# Program streams of H.264 and MPEG audio whose clocks mislead: 20 s whose stamps leap 9.8 s ahead
# at every picture (just short of the step a demuxer takes for a jump; the muxer's complaints about
# its buffer are expected), and 5 s followed by the same 5 s from a camera restarted after 14 h or
# after 20 h (past half the 33-bit wrap).
ps=(-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -bf 0 -c:a mp2 -f mpeg)
ff -f lavfi -i "testsrc2=size=160x120:rate=25:duration=20" \
   -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=20" "${ps[@]}" "$out/steady_20s.mpg"
leap="PTS+floor(PTS/3600)*882000:dts=DTS+floor(DTS/3600)*882000"
ffmpeg -hide_banner -loglevel fatal -nostdin -y -i "$out/steady_20s.mpg" -c copy \
   -bsf:v "setts=pts=$leap" -bsf:a "setts=pts=$leap" -f mpeg "$out/leap_every_picture.mpg"
ff -f lavfi -i "testsrc2=size=160x120:rate=25:duration=5" \
   -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=5" "${ps[@]}" "$out/part_5s.mpg"
for hours in 14 20; do
  ff -i "$out/part_5s.mpg" -c copy -output_ts_offset $((hours * 3600)) -f mpeg "$out/later.mpg"
  cat "$out/part_5s.mpg" "$out/later.mpg" > "$out/restart_${hours}h.mpg"
done
rm "$out/part_5s.mpg" "$out/later.mpg"
fixtures_done
