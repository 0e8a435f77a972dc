#!/usr/bin/env bash
# Writes the recordings that the publishing tests play into $1: the media header and our program
# stream of the generated H.264 source ($1/h264.ps), one of a camera that sends a key picture
# every eight seconds, plain program streams of cameras that send one every 10 and every 20
# seconds, a camera's 12-second transport stream and an HLS stream of its own, four-second ones with AAC, with G.711 A-law and
# without sound and with AAC and an hour's gap, a camera's two minutes of marked pictures and AAC for the RTSP peer, a camera and a recording whose sound stops for ten seconds and a camera's transport stream whose sound stops later, sound gathered in a transport stream's PES packets, markers whose sound's times jump after its first frame, 4K pictures with mono AAC in a transport stream, and what the converter writes for its PS, TS and TOV targets
# ($1/publish_converted). $2 is the make_publish_recording tool, $3
# the make_converted_recordings tool.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../fixtures/fixture_lib.sh"
make_publish_recording="$2"
# Follows the generated source at every run; it costs nothing.
"$make_publish_recording" "$1/h264.ps" "$1/publish_h264.rec"
# Follows the converter's layer at every run; a few seconds.
mkdir -p "$1/publish_converted"
"$3" "$1/h264_alaw.mkv" "$1/publish_converted"
fixtures_begin "$1/publish"
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=20" -c:v libx264 -preset veryfast \
   -pix_fmt yuv420p -g 200 -keyint_min 200 -sc_threshold 0 -bf 2 -f mpeg "$fixtures_out/longgop.ps"
"$make_publish_recording" "$fixtures_out/longgop.ps" "$1/publish_h264_longgop.rec"
# Cameras whose encoders send a key picture every 10 and every 20 seconds, two groups each.
for group in 10 20; do
  ff -f lavfi -i "testsrc2=size=160x120:rate=25:duration=$((2 * group))" -c:v libx264 \
     -preset veryfast -pix_fmt yuv420p -g $((25 * group)) -keyint_min $((25 * group)) \
     -sc_threshold 0 -bf 0 -f mpeg "$1/publish_gop${group}s.ps"
done
# A camera's transport stream for the pulled HTTP sources, served at its own pace.
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=12" -c:v libx264 -preset veryfast \
   -pix_fmt yuv420p -g 25 -bf 2 -f mpegts "$fixtures_out/camera_12s.ts"
# A camera's HLS stream, eight seconds in two-second segments with AAC, which the tests serve as a
# live playlist that grows and as a finished one.
mkdir -p "$fixtures_out/live_hls"
ff -f lavfi -i "testsrc2=size=160x120:rate=25:duration=8" -f lavfi -i "sine=sample_rate=48000:duration=8" \
   -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -bf 2 -c:a aac -b:a 48k -shortest \
   -f hls -hls_time 2 -hls_list_size 0 -hls_playlist_type vod \
   -hls_segment_filename "$fixtures_out/live_hls/seg%d.ts" "$fixtures_out/live_hls/index.m3u8"
# Four seconds of pictures with each kind of sound, for the sound-by-protocol table. Both kinds
# carry a marker at the same instants, 520 ms into every second (a picture's instant at 25 per
# second): one white picture (the window around it holds no other picture) and the start of a
# 40 ms tone in silence, so a player's offset between the kinds can be read off what it decodes.
marker='between(mod(t,1),0.515,0.555)'
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=4,drawbox=c=white:t=fill:enable='$marker'" \
   -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -bf 2 -f mpegts "$fixtures_out/av_video.ts"
tone() { echo "if(between(mod(t+$1,1),0.52,0.56),0.8*sin(2*PI*1000*t),0)"; }
# FFmpeg's AAC encoder puts 1024 samples of priming ahead of the sound, and no field of a program
# stream says so: every player plays them. The tone is drawn that much earlier, so that it plays
# at the marker's instant.
ff -f lavfi -i "aevalsrc='$(tone 1024/44100)':s=44100:d=4" -c:a aac -b:a 64k \
   "$fixtures_out/av_sound_aac.mkv"
ff -f lavfi -i "aevalsrc='$(tone 0)':s=8000:d=4,asetnsamples=n=320" -c:a pcm_alaw -f nut \
   "$fixtures_out/av_sound_alaw.nut"
"$make_publish_recording" "$fixtures_out/av_video.ts" "$1/publish_av_aac.rec" \
   "$fixtures_out/av_sound_aac.mkv" aac
"$make_publish_recording" "$fixtures_out/av_video.ts" "$1/publish_av_alaw.rec" \
   "$fixtures_out/av_sound_alaw.nut" alaw
"$make_publish_recording" "$fixtures_out/av_video.ts" "$1/publish_av_none.rec"
# The same four seconds with AAC twice in one recording, the second part's stamps an hour after the
# first's: a recorder that stopped recording for an hour and went on in the same file.
"$make_publish_recording" "$fixtures_out/av_video.ts" "$1/publish_av_aac_gap.rec" \
   "$fixtures_out/av_sound_aac.mkv" aac 3600
# A camera's two minutes with the same markers, which the RTSP peer serves as its stream once, so
# the checks of one protocol, slow on a loaded machine, end well before the camera does: pictures
# without B pictures and AAC at 16 kHz mono. (Over RTP the priming is timed as the sound before
# the first frame, so the tone is drawn at its own instant.)
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=120,drawbox=c=white:t=fill:enable='$marker'" \
   -f lavfi -i "aevalsrc='$(tone 0)':s=16000:d=120" -c:v libx264 -preset veryfast \
   -pix_fmt yuv420p -g 25 -bf 0 -c:a aac -b:a 32k -f matroska "$fixtures_out/camera_av_aac.mkv"
# One second of pictures and G.711 sound, which the tests publish on loop.
ff -f lavfi -i "testsrc2=size=160x120:rate=25:duration=1" -c:v libx264 -preset veryfast \
   -pix_fmt yuv420p -g 25 -bf 2 -f mpegts "$fixtures_out/short_video.ts"
ff -f lavfi -i "sine=sample_rate=8000:duration=1,asetnsamples=n=320" -c:a pcm_alaw -f nut \
   "$fixtures_out/short_sound_alaw.nut"
"$make_publish_recording" "$fixtures_out/short_video.ts" "$1/publish_short_alaw.rec" \
   "$fixtures_out/short_sound_alaw.nut" alaw
# Thirty seconds of the same markers in pictures and mono AAC, in a transport stream as ffmpeg
# muxes it: each PES packet gathers up to a third of a second of sound and follows the pictures of
# its end.
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=30,drawbox=c=white:t=fill:enable='$marker'" \
   -f lavfi -i "aevalsrc='$(tone 0)':s=48000:d=30" -c:v libx264 -preset veryfast -pix_fmt yuv420p \
   -g 25 -bf 2 -c:a aac -ac 1 -b:a 64k -f mpegts "$fixtures_out/av_aac_grouped.ts"
# Six seconds of the same markers whose sound's times jump 100 ms after its first 10 ms (those
# samples are left out, the later ones keep their times): a player's sound that moves after its
# first buffer, read the way the players' sound is read.
ff -f lavfi -i "testsrc2=size=160x120:rate=25:duration=6,drawbox=c=white:t=fill:enable='$marker'" \
   -f lavfi -i "aevalsrc='$(tone 0)':s=48000:d=6,asetnsamples=n=480,aselect='not(between(n\,1\,10))'" \
   -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -bf 0 -c:a pcm_s16le -f matroska \
   "$fixtures_out/av_sound_jump.mkv"
# Fifty seconds of the same markers whose sound stops for ten seconds and resumes (no sound
# frames from 10 s to 20 s): a camera's stream for the RTSP peer, pictures without B pictures and
# AAC at 16 kHz mono, and a recording's transport stream with B pictures and AAC at 48 kHz.
resumed="aselect='not(between(t\\,10\\,20))'"
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=50,drawbox=c=white:t=fill:enable='$marker'" \
   -f lavfi -i "aevalsrc='$(tone 0)':s=16000:d=50,asetnsamples=n=1024,$resumed" -c:v libx264 \
   -preset veryfast -pix_fmt yuv420p -g 25 -bf 0 -c:a aac -b:a 32k -f matroska \
   "$fixtures_out/camera_resumed_aac.mkv"
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=50,drawbox=c=white:t=fill:enable='$marker'" \
   -f lavfi -i "aevalsrc='$(tone 0)':s=48000:d=50,asetnsamples=n=1024,$resumed" -c:v libx264 \
   -preset veryfast -pix_fmt yuv420p -g 25 -bf 2 -c:a aac -ac 1 -b:a 64k -f mpegts \
   "$fixtures_out/file_resumed_aac.ts"
# The same recording for a camera that serves its transport stream over HTTP, whose players join
# after the task has pulled its first seconds: a minute whose sound stops from 20 s to 30 s.
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=60,drawbox=c=white:t=fill:enable='$marker'" \
   -f lavfi -i "aevalsrc='$(tone 0)':s=48000:d=60,asetnsamples=n=1024,aselect='not(between(t\\,20\\,30))'" \
   -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -bf 2 -c:a aac -ac 1 -b:a 64k -f mpegts \
   "$fixtures_out/camera_resumed_late_aac.ts"
# Two seconds of 4K pictures with mono AAC in a transport stream: the muxer writes the first sound
# behind more pictures than a probe reads.
ff -f lavfi -i "testsrc2=size=3840x2160:rate=25:duration=2" -f lavfi \
   -i "sine=sample_rate=48000:duration=2" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
   -c:a aac -ac 1 -b:a 64k -f mpegts "$fixtures_out/4k_mono_aac.ts"
fixtures_done
