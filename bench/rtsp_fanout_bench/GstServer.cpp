// The peer of the fan-out benchmark: gst-rtsp-server serving /live/bench from one shared media
// whose udpsrc receives the benchmark's RTP packets and is itself the media's payloader, so each
// packet is relayed as it came (as our server relays what its host feeds it), once for all
// clients. udpsrc reads the UDP socket the server inherits. Listens on a port of the kernel's pick
// and prints "PORT <n>" once it does. Usage: rtsp_fanout_gst <udp socket fd>; runs until killed.
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Gives each construction of the shared media (one for every run of clients) the inherited
// socket, which lives as long as the process, instead of a port of its own.
void UseInheritedSocket(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer socket)
{
    GstElement* element = gst_rtsp_media_get_element(media);
    GstElement* source = gst_bin_get_by_name(GST_BIN(element), "pay0");
    if (source != nullptr) {
        g_object_set(source, "socket", socket, "close-socket", FALSE, nullptr);
        gst_object_unref(source);
    }
    gst_object_unref(element);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <udp socket fd>\n", argv[0]);
        return 2;
    }
    gst_init(&argc, &argv);
    GSocket* input = g_socket_new_from_fd(std::atoi(argv[1]), nullptr);
    if (input == nullptr) {
        fprintf(stderr, "rtsp_fanout_gst: no UDP socket at %s\n", argv[1]);
        return 1;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, "127.0.0.1");
    gst_rtsp_server_set_service(server, "0");
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    const std::string launch =
        "( udpsrc name=pay0 buffer-size=4194304 caps=\"application/x-rtp,media=video,"
        "clock-rate=90000,encoding-name=H264,payload=96\" )";
    gst_rtsp_media_factory_set_launch(factory, launch.c_str());
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    g_signal_connect(factory, "media-constructed", G_CALLBACK(UseInheritedSocket), input);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    gst_rtsp_mount_points_add_factory(mounts, "/live/bench", factory);
    g_object_unref(mounts);
    if (gst_rtsp_server_attach(server, nullptr) == 0) {
        fprintf(stderr, "rtsp_fanout_gst: cannot listen\n");
        return 1;
    }
    printf("PORT %d\n", gst_rtsp_server_get_bound_port(server));
    fflush(stdout);
    g_main_loop_run(loop);
    return 0;
}
