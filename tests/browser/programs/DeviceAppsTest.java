import com.veltra.svc.klvn.BrowserScreen;
import com.veltra.svc.klvn.BrowserSuite;
import com.veltra.svc.klvn.WAPBrowser;
import com.veltra.svc.klvn.WAPSvcProc;

// The port's applications on the running suite, driven from Java: the root application's first
// activation does not quit the browser service; MIME types (one of them a scheme's name, which
// is refused) are registered and taken back, and the cycle proxy is refreshed before and after
// its launch, all while the loop runs; the root view's drawing reaches the browser's Java
// object as repaints. Prints a transcript (compared with
// DeviceAppsTest.expected).
public class DeviceAppsTest {
    static final int LOOP_RUNS = 4;

    static void say(String line) {
        System.out.println(line);
    }

    // Lets the loop take what was posted.
    static void settle() throws InterruptedException {
        for (int i = 0; i < 40; i++) {
            Thread.sleep(5);
        }
    }

    public static void main(String[] args) throws Exception {
        WAPSvcProc svc = WAPSvcProc.getInstance();
        BrowserSuite suite = BrowserSuite.launch(new BrowserScreen(new short[180 * 208], 360, 176, 208));
        settle();
        say("started: loop runs " + BrowserSuite.counter(LOOP_RUNS) + ", quits " + svc.quitCommands());
        say("repainted: " + (WAPBrowser.getInstance().repaints() > 0));
        WAPSvcProc.registerMimeType("audio/amr");
        WAPSvcProc.registerMimeType("audio/amr");
        WAPSvcProc.registerMimeType("rtsp");
        WAPSvcProc.registerMimeType(null);
        WAPSvcProc.unregisterMimeType("audio/amr");
        WAPSvcProc.refreshCycleProxy();
        WAPSvcProc.launchCycleProxy();
        settle();
        WAPSvcProc.refreshCycleProxy();
        settle();
        say("cycle proxy launched and refreshed: quits " + svc.quitCommands());
        suite.stop();
        say("stopped: quits " + svc.quitCommands());
    }
}
