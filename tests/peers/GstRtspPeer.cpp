// A real RTSP server for the client tests and benchmark: gst-rtsp-server on 127.0.0.1 serving
// H.264 video with PCMA audio at "/stream", from a test source (exact length) or a media file,
// optionally behind Digest authentication. RTSP over HTTP is served on the same port. With
// --protocols udp it sends RTP over UDP alone, with --protocols multicast over multicast alone,
// and answers a SETUP for any other transport with "461 Unsupported Transport", as some cameras
// do. With --audio aac the test source's sound is AAC at 16 kHz mono, which the payloader
// announces as "MPEG4-GENERIC" in capitals, as cameras do. A --file ending in ".ts" is served
// with its H.264 and AAC; any other file as Matroska with H.264 and G.711 A-law, or with its AAC
// under --audio aac.
// With --report-clock its sender reports lie as cameras' clocks do: "video-ahead" or
// "sound-ahead" puts that track's wall clock 1000 s ahead, "random" states a random wall clock in
// every report.
// Prints "PORT <n>" once it listens; runs until its standard input closes.
//
//   gst_rtsp_peer [--seconds S] [--live 1] [--bitrate KBIT] [--file PATH] [--user U --password P]
//                 [--protocols udp|multicast] [--audio pcma|aac]
//                 [--report-clock video-ahead|sound-ahead|random]
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options {
    int seconds = 3;
    bool live = false;
    int bitrateKbit = 500;
    std::string file;
    std::string user;
    std::string password;
    std::string protocols;
    std::string audio = "pcma";
    std::string reportClock;
};

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--seconds") {
            o.seconds = std::atoi(value);
        } else if (key == "--bitrate") {
            o.bitrateKbit = std::atoi(value);
        } else if (key == "--file") {
            o.file = value;
        } else if (key == "--user") {
            o.user = value;
        } else if (key == "--password") {
            o.password = value;
        } else if (key == "--live") {
            o.live = std::strcmp(value, "1") == 0;
        } else if (key == "--protocols") {
            o.protocols = value;
        } else if (key == "--report-clock") {
            o.reportClock = value;
        } else if (key == "--audio") {
            o.audio = value;
        }
    }
    return o;
}

// The sound branch of the test source: 20 ms buffers, `buffers` of them.
std::string AudioBranch(const Options& o, const std::string& live, const std::string& buffers)
{
    const std::string source =
        "audiotestsrc is-live=" + live + " num-buffers=" + buffers + " samplesperbuffer=";
    if (o.audio == "aac") {
        return source +
               "320 ! audio/x-raw,rate=16000,channels=1 ! avenc_aac ! aacparse ! rtpmp4gpay "
               "name=pay1 pt=97";
    }
    return source +
           "160 ! audio/x-raw,rate=8000,channels=1 ! alawenc ! rtppcmapay name=pay1 pt=8 "
           "min-ptime=20000000 max-ptime=20000000";
}

// 25 frames and 50 audio buffers of 20 ms per second, so a client can count what must arrive.
std::string Launch(const Options& o)
{
    const std::string ts = ".ts";
    if (o.file.size() > ts.size() &&
        o.file.compare(o.file.size() - ts.size(), ts.size(), ts) == 0) {
        // A camera's transport stream: H.264 and AAC, whose caps may change on the way (a sound
        // that turns from stereo to mono) while the session description stays as announced.
        return "( filesrc location=\"" + o.file +
               "\" ! tsdemux name=d d. ! queue ! h264parse ! rtph264pay name=pay0 pt=96 "
               "config-interval=1 d. ! queue ! aacparse ! rtpmp4gpay name=pay1 pt=97 )";
    }
    if (!o.file.empty()) {
        return "( filesrc location=\"" + o.file +
               "\" ! matroskademux name=d d.video_0 ! queue ! h264parse ! rtph264pay name=pay0 "
               "pt=96 "
               "config-interval=1 d.audio_0 ! queue ! " +
               (o.audio == "aac" ? "aacparse ! rtpmp4gpay name=pay1 pt=97"
                                 : "rtppcmapay name=pay1 pt=8") +
               " )";
    }
    const std::string live = o.live ? "true" : "false";
    const std::string frames = std::to_string(o.seconds * 25);
    const std::string audioBuffers = std::to_string(o.seconds * 50);
    return "( videotestsrc is-live=" + live + " num-buffers=" + frames +
           " ! video/x-raw,width=320,height=240,framerate=25/1 ! x264enc tune=zerolatency "
           "speed-preset=ultrafast key-int-max=25 bitrate=" +
           std::to_string(o.bitrateKbit) + " ! rtph264pay name=pay0 pt=96 config-interval=1 " +
           AudioBranch(o, live, audioBuffers) + " )";
}

// How one stream's sender reports lie: the clock kind and whether the stream is the pictures'.
struct ReportLie {
    std::string clock;
    bool video;
};

// Rewrites the wall clock of each sender report (RFC 3550 6.4.1) in the compound packet about to
// leave.
gboolean OnSendingRtcp(GObject*, GstBuffer* buffer, gboolean, gpointer data)
{
    const auto* lie = static_cast<const ReportLie*>(data);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE))
        return FALSE;
    constexpr uint8_t kSenderReport = 200;
    constexpr guint64 kThousandSeconds = guint64{1000} << 32;
    for (gsize at = 0; at + 16 <= map.size;) {
        const gsize length = (gsize{map.data[at + 2]} << 8 | map.data[at + 3]) * 4 + 4;
        if (map.data[at + 1] == kSenderReport) {
            guint64 ntp = 0;
            for (int i = 0; i < 8; ++i)
                ntp = ntp << 8 | map.data[at + 8 + i];
            if (lie->clock == "random")
                ntp = (guint64{g_random_int()} << 32) | g_random_int();
            else if ((lie->clock == "video-ahead") == lie->video)
                ntp += kThousandSeconds;
            for (int i = 7; i >= 0; --i, ntp >>= 8)
                map.data[at + 8 + i] = static_cast<guint8>(ntp);
        }
        at += length;
    }
    gst_buffer_unmap(buffer, &map);
    return FALSE;
}

void OnMediaPrepared(GstRTSPMedia* media, gpointer data)
{
    // pay0 is the pictures', pay1 the sound's; the lies live as long as the peer.
    static ReportLie lies[2];
    const auto* clock = static_cast<const std::string*>(data);
    for (guint i = 0; i < gst_rtsp_media_n_streams(media) && i < 2; ++i) {
        GObject* session = gst_rtsp_stream_get_rtpsession(gst_rtsp_media_get_stream(media, i));
        if (session == nullptr)
            continue;
        lies[i] = {*clock, i == 0};
        g_signal_connect(session, "on-sending-rtcp", G_CALLBACK(OnSendingRtcp), &lies[i]);
        g_object_unref(session);
    }
}

void OnMediaConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data)
{
    g_signal_connect(media, "prepared", G_CALLBACK(OnMediaPrepared), data);
}

gboolean OnStdin(GIOChannel* channel, GIOCondition, gpointer loop)
{
    gchar buffer[64];
    gsize read = 0;
    const GIOStatus status =
        g_io_channel_read_chars(channel, buffer, sizeof(buffer), &read, nullptr);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    const Options options = ParseOptions(argc, argv);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, "127.0.0.1");
    gst_rtsp_server_set_service(server, "0");

    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, Launch(options).c_str());
    if (!options.reportClock.empty()) {
        g_signal_connect(factory, "media-configure", G_CALLBACK(OnMediaConfigure),
                         const_cast<std::string*>(&options.reportClock));
    }
    if (options.protocols == "udp") {
        gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_UDP);
    } else if (options.protocols == "multicast") {
        gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_UDP_MCAST);
        // The media cannot be prepared without addresses to send to.
        GstRTSPAddressPool* pool = gst_rtsp_address_pool_new();
        gst_rtsp_address_pool_add_range(pool, "224.3.0.0", "224.3.0.10", 5000, 5010, 1);
        gst_rtsp_media_factory_set_address_pool(factory, pool);
        g_object_unref(pool);
    }
    if (!options.user.empty()) {
        GstRTSPAuth* auth = gst_rtsp_auth_new();
        gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_DIGEST);
        GstRTSPToken* token =
            gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "user", nullptr);
        gst_rtsp_auth_add_digest(auth, options.user.c_str(), options.password.c_str(), token);
        gst_rtsp_token_unref(token);
        gst_rtsp_server_set_auth(server, auth);
        g_object_unref(auth);
        gst_rtsp_media_factory_add_role(factory, "user", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS,
                                        G_TYPE_BOOLEAN, TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT,
                                        G_TYPE_BOOLEAN, TRUE, nullptr);
    }
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    gst_rtsp_mount_points_add_factory(mounts, "/stream", factory);
    g_object_unref(mounts);

    if (gst_rtsp_server_attach(server, nullptr) == 0) {
        std::fprintf(stderr, "gst_rtsp_peer: cannot listen\n");
        return 1;
    }
    std::printf("PORT %d\n", gst_rtsp_server_get_bound_port(server));
    std::fflush(stdout);

    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &OnStdin, loop);
    g_main_loop_run(loop);
    g_io_channel_unref(in);
    g_object_unref(server);
    g_main_loop_unref(loop);
    return 0;
}
