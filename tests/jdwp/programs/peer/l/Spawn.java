package l;

import com.veltra.jproc.JProc;
import com.veltra.jproc.JProcThread;

/**
 * Starts a second debuggable process (p.Second, port 8001) beside the running one, which was
 * served first because it started first, then runs the class named by the first argument with
 * the rest. Started from the application table, two debuggable processes race for the one
 * agent; started from here, the second always comes after the first has taken it.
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
        Class main = Class.forName(args[0]);
        String[] rest = new String[args.length - 1];
        System.arraycopy(args, 1, rest, 0, rest.length);
        main.getMethod("main", new Class[] {String[].class}).invoke(null, new Object[] {rest});
    }
}
