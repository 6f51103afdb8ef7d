import com.veltra.core.NvStore;
import com.veltra.core.VmControl;

/** Run from the application table: 10.0.0.1 becomes the trusted test station, then the VM control's
 * "remoteon" starts the test daemon. */
public class DaemonOnImage {
    public static void main(String[] args) {
        NvStore.set("testpeer0", new byte[] { 10, 0, 0, 1, 0, 0 });
        VmControl.command("magic", "remoteon");
        VmControl.command("magic", "remoteon");
        System.out.println("daemon: started");
    }
}
