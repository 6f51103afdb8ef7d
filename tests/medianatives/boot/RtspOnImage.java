import com.veltra.media.PeerChannel;
import com.veltra.media.Player;

/**
 * Run from the application table of the booted image: a Java player of an "rtsp://" locator
 * plays the stream of the test's RTSP server. The player's network peer is a thread of this
 * program that approves every endpoint and counts what it was asked. The program opens the
 * stream until the USB Ethernet link is up (at most 90 tries a second apart), prints
 * "rtsp: cue" and waits 1 s (the test points the audio model's playback at a WAV of its own),
 * plays the stream to its end and prints "rtsp: WHAT VALUE" lines, then "rtsp: done".
 */
public class RtspOnImage {
    static final String URL = "rtsp://192.168.254.2:8554/clip";

    static void say(String what, Object value) {
        System.out.println("rtsp: " + what + " " + value);
    }

    static void say(String what, long value) {
        say(what, new Long(value));
    }

    /** The network peer: approves every request and counts the connects it approved. */
    static final class Peer extends Thread {
        final PeerChannel channel = new PeerChannel();
        volatile int connects, requests;

        public void run() {
            while (channel.awaitRequest()) {
                requests++;
                channel.result = 0;
                if (channel.operation() == PeerChannel.NET_LOOKUP) {
                    channel.replyArray(new int[0]);
                } else {
                    if (channel.operation() == PeerChannel.NET_CONNECT) connects++;
                    channel.reply(0);
                }
            }
        }
    }

    public static void main(String[] args) throws Exception {
        Peer peer = new Peer();
        peer.setDaemon(true);
        peer.start();
        say("kind", Player.kindOf(URL));
        Player p = null;
        int status = -1, tries = 0;
        while (status != 0 && tries < 90) {
            if (p != null) {
                p.close();
                p.destroy(0);
                Thread.sleep(1000);
            }
            tries++;
            p = new Player(URL);
            p.setPeerChannels(null, peer.channel);
            status = p.open();
        }
        say("open", status);
        if (status != 0) {
            say("done", "");
            return;
        }
        say("connects", peer.connects > 0 ? "yes" : "no");
        say("duration before", p.getDuration());
        say("prefetch", p.prefetch());
        say("size", p.getSourceWidth() + "x" + p.getSourceHeight());
        PlayerEvents events = new PlayerEvents(p);
        events.start();
        say("cue", "");
        Thread.sleep(1000);
        say("start", p.start());
        say("ended", String.valueOf(events.awaitEnd(30000)));
        say("duration", p.getDuration());
        Thread.sleep(500); // the last buffers play out
        p.stop();
        p.close();
        p.postCloseEvent();
        events.join(5000);
        p.destroy(0);
        say("events", events.codes);
        say("engine after", String.valueOf(p.hasEngineThread()));
        say("done", "");
    }
}
