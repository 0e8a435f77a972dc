// The peer of the fan-out benchmark: gst-rtsp-server serving /live/bench from one shared media
// whose udpsrc receives the benchmark's RTP packets and is itself the media's payloader, so each
// packet is relayed as it came (as our server relays what its host feeds it), once for all
// clients. Usage: rtsp_fanout_gst <rtsp port> <udp port>; runs until killed.
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <rtsp port> <udp port>\n", argv[0]);
        return 2;
    }
    gst_init(&argc, &argv);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, "127.0.0.1");
    gst_rtsp_server_set_service(server, argv[1]);
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    const std::string launch =
        std::string("( udpsrc name=pay0 port=") + argv[2] +
        " buffer-size=4194304 caps=\"application/x-rtp,media=video,clock-rate=90000,"
        "encoding-name=H264,payload=96\" )";
    gst_rtsp_media_factory_set_launch(factory, launch.c_str());
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    gst_rtsp_mount_points_add_factory(mounts, "/live/bench", factory);
    g_object_unref(mounts);
    if (gst_rtsp_server_attach(server, nullptr) == 0) {
        fprintf(stderr, "rtsp_fanout_gst: cannot listen on %s\n", argv[1]);
        return 1;
    }
    g_main_loop_run(loop);
    return 0;
}
