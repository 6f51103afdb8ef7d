import com.veltra.media.Player;

/**
 * Plays the clip at the media path args[0] through a Java player and prints what the player
 * reports while it plays: "moved T V" each time its media time moves (T the handset's
 * milliseconds since the start, V the media time in milliseconds), then "event CODE VALUE T"
 * for each event, "duration D" and "position: done".
 */
public class MediaPosition {
    public static void main(String[] args) throws Exception {
        final Player p = new Player(args[0]);
        System.out.println("open " + p.open());
        System.out.println("prefetch " + p.prefetch());
        final StringBuffer events = new StringBuffer();
        final long[] t0 = new long[1];
        final boolean[] ended = new boolean[1];
        Thread reader = new Thread() {
            public void run() {
                long[] time = new long[1];
                for (;;) {
                    int code = p.waitEvent(time);
                    synchronized (ended) {
                        events.append("event " + code + " " + time[0] + " "
                                + (System.currentTimeMillis() - t0[0]) + "\n");
                        if (code == 6 || code == 7) ended[0] = true;
                    }
                    if (code == 2) return;
                }
            }
        };
        reader.start();
        t0[0] = System.currentTimeMillis();
        System.out.println("start " + p.start());
        long last = 0;
        for (;;) {
            synchronized (ended) {
                if (ended[0]) break;
            }
            if (System.currentTimeMillis() - t0[0] > 60000) break;
            long v = p.getMediaTime();
            if (v >= 0 && v / 1000 != last) {
                last = v / 1000;
                System.out.println("moved " + (System.currentTimeMillis() - t0[0]) + " " + last);
            }
            Thread.sleep(5);
        }
        System.out.println("duration " + p.getDuration() / 1000);
        p.stop();
        p.close();
        p.postCloseEvent();
        reader.join(5000);
        p.destroy(0);
        System.out.print(events);
        System.out.println("position: done");
    }
}
