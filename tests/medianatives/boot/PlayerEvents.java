import com.veltra.media.Player;

/** The events of one player until its stream ends, as "code,code,...". */
final class PlayerEvents extends Thread {
    final Player player;
    final StringBuffer codes = new StringBuffer();
    volatile boolean ended;

    PlayerEvents(Player p) { player = p; }

    public void run() {
        long[] time = new long[1];
        for (;;) {
            int code = player.waitEvent(time);
            synchronized (this) {
                codes.append(code).append(',');
                if (code == 6 || code == 7) ended = true;
                notifyAll();
            }
            if (code == 2) return;
        }
    }

    synchronized boolean awaitEnd(long ms) throws InterruptedException {
        long until = System.currentTimeMillis() + ms;
        while (!ended && System.currentTimeMillis() < until)
            wait(100);
        return ended;
    }
}
