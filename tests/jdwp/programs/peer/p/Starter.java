package p;

/** The debuggee of the thread scenarios: a thread started after a breakpoint, which a debugger
 * may keep from running, and a sleep that a debugger interrupts. */
public class Starter {
    static volatile int ran;

    public static void main(String[] args) throws Exception {
        System.out.println("started");
        Thread helper = new Thread("helper") {
            public void run() {
                ran++;
            }
        };
        helper.start();
        helper.join();
        System.out.println("helper ran " + ran);
        try {
            Thread.sleep(100000);
        } catch (InterruptedException e) {
            System.out.println("interrupted");
        }
        // A moment for the debugger's last replies before the end.
        Thread.sleep(1000);
    }
}
