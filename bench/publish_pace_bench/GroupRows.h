// The pace of cameras' long groups of pictures: recordings with a key picture every 10 and every
// 20 seconds, each published at once over RTSP, RTMP and HLS by the real engine, the media time
// that reaches a player of each measured against the wall clock over three groups. Prints one
// "group=<s>s protocol=<name> play_speed_median=<m> spread=<min>-<max> runs=<r>" line each;
// goal: real time (1.00).
#pragma once

namespace bench {

// `runs` runs of each group length; false when a run failed (nothing reached a player).
bool RunGroupRows(int runs);

}  // namespace bench
