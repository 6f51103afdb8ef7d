#!/usr/bin/python3
"""A GStreamer RTSP server of one MPEG-4 clip (its MPEG-4 video and AAC tracks) at
rtsp://ADDRESS:PORT/clip, and of a tone as L16 PCM at rtsp://ADDRESS:PORT/pcm, for the player's
stream tests; with AMR_CLIP also of that 3GP's AMR-NB track at rtsp://ADDRESS:PORT/amr, and
with H263_CLIP of that 3GP's H.263 video (H263-1998 payload) and AAC at rtsp://ADDRESS:PORT/h263.

    rtsp_serve.py CLIP ADDRESS PORT [AMR_CLIP|- [H263_CLIP]]
        Serves until killed; prints "listening" once the server is attached.
"""
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402


def main():
    if len(sys.argv) not in (4, 5, 6) or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    clip, address, port = sys.argv[1:4]
    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address(address)
    server.set_service(port)
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(
        "( filesrc location=%s ! qtdemux name=d "
        "d.video_0 ! queue ! rtpmp4vpay name=pay0 pt=96 config-interval=1 "
        "d.audio_0 ! queue ! aacparse ! rtpmp4gpay name=pay1 pt=97 )" % clip)
    server.get_mount_points().add_factory("/clip", factory)
    # A stream of nothing the handset plays: 16-bit PCM as L16.
    pcm = GstRtspServer.RTSPMediaFactory()
    pcm.set_launch("( audiotestsrc num-buffers=50 ! audioconvert ! rtpL16pay name=pay0 )")
    server.get_mount_points().add_factory("/pcm", pcm)
    if len(sys.argv) >= 5 and sys.argv[4] != "-":
        amr = GstRtspServer.RTSPMediaFactory()
        amr.set_launch("( filesrc location=%s ! qtdemux name=d d.audio_0 ! queue ! "
                       "rtpamrpay name=pay0 pt=97 )" % sys.argv[4])
        server.get_mount_points().add_factory("/amr", amr)
    if len(sys.argv) == 6:
        # The payloader asks for the H.263 version, which the demuxer does not name.
        h263 = GstRtspServer.RTSPMediaFactory()
        h263.set_launch(
            "( filesrc location=%s ! qtdemux name=d "
            "d.video_0 ! queue ! capssetter caps=video/x-h263,h263version=(string)h263 ! "
            "rtph263ppay name=pay0 pt=96 "
            "d.audio_0 ! queue ! aacparse ! rtpmp4gpay name=pay1 pt=97 )" % sys.argv[5])
        server.get_mount_points().add_factory("/h263", h263)
    if server.attach(None) == 0:
        print("cannot listen on %s:%s" % (address, port), file=sys.stderr)
        return 1
    print("listening", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
