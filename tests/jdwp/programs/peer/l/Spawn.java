package l;

import com.veltra.jproc.JProc;
import com.veltra.jproc.JProcThread;

/**
 * Starts a second debuggable process (p.Second, port 8001) beside the running one, which was
 * served first because it started first, then runs Launch with the arguments. Started from the
 * application table, two debuggable processes race for the one agent; started from here, the
 * second always comes after the first has taken it.
 */
public class Spawn {
    public static void main(String[] args) throws Exception {
        final Class second = Class.forName("p.Second");
        JProc process = new JProc(JProc.current().getParent(), "second", new String[] {"port=8001"});
        new JProcThread(process, new Runnable() {
            public void run() {
                JProcThread.execmain(second, new String[0]);
            }
        }).start();
        Launch.main(args);
    }
}
