import com.veltra.os.DeviceInfo;
import com.veltra.os.DeviceManager;
import com.veltra.os.Memory;
import com.veltra.os.memArrayStat;
import com.veltra.os.memObjectStat;
import com.veltra.os.memTableStat;

/**
 * The memory, clock and device-manager natives of com.veltra.os: the live counters, dumps and
 * statistics, another thread's stack, the up time and the RTC sleep, the device list and its state
 * locks, and the refusal of bad levels and names with the kernel's record left as it was.
 */
public class OsServicesTest {
    static Object sink;

    public static void main(String[] args) throws Exception {
        memory();
        stackOfAnotherThread();
        clocks();
        devices();
        badInput();
        replacedEventObject();
        privilegedAndChecked();
        Check.done();
    }

    static void memory() {
        Memory m = Memory.createInstance();
        Check.eq("memory object", m != null, true);
        Check.same("one object over the record", Memory.createInstance(), m);
        Check.eq("total pages", m.totalPages > 0, true);
        Check.eq("handles in use", m.handlesUsed > 0 && m.handlesUsed <= m.handlesTotal, true);
        // The fields are the counters themselves: allocations show without a new object.
        int before = m.handlesUsed;
        Object[] keep = new Object[200];
        for (int i = 0; i < keep.length; i++) keep[i] = new int[4];
        sink = keep;
        Check.eq("handles counted live", m.handlesUsed >= before + 200, true);
        sink = null;
        keep = null;
        Memory.gc();
        Check.eq("a collection frees them", m.handlesUsed < before + 200, true);
        Memory.gcClearingSoftReferences();


        memTableStat[] rows = Memory.heapStatistics();
        Check.eq("statistics rows", rows.length > 10, true);
        for (int i = 0; i < 10; i++)
            Check.eq("array row " + i, ((memArrayStat) rows[i]).type, i + 2);
        boolean found = false;
        for (int i = 10; i < rows.length; i++)
            if (((memObjectStat) rows[i]).clazz == OsServicesTest.class) found = true;
        Check.eq("a class row for this program", found, true);

        Memory.traceMalloc(true);
        Memory.traceMalloc(false);
        Check.eq("reserved word", Memory.reservedWord(), 0);
        Memory.reserved1();
        Memory.reserved2();
        Memory.reserved3();
        Memory.reserved4();
    }

    static void parkedIn(Object lock) throws InterruptedException {
        synchronized (lock) {
            lock.wait();
        }
    }

    static void stackOfAnotherThread() throws Exception {
        final Object lock = new Object();
        Thread t = new Thread() {
            public void run() {
                try {
                    parkedIn(lock);
                } catch (InterruptedException e) {
                }
            }
        };
        t.start();
        Thread.sleep(100);
        Throwable trace = Memory.fillInStackTrace(new Throwable("other"), t);
        StackTraceElement[] frames = trace.getStackTrace();
        boolean parked = false;
        for (int i = 0; i < frames.length; i++)
            if (frames[i].getMethodName().equals("parkedIn")) parked = true;
        Check.eq("the other thread's frames", parked, true);
        Check.eq("null thread", Memory.fillInStackTrace(new Throwable(), null) == null, true);
        synchronized (lock) {
            lock.notifyAll();
        }
        t.join();
        Throwable untouched = new Throwable("ended");
        int frameCount = untouched.getStackTrace().length;
        Check.same("an ended thread", Memory.fillInStackTrace(untouched, t), untouched);
        Check.eq("its trace unchanged", untouched.getStackTrace().length, frameCount);
    }

    static void clocks() throws Exception {
        long up = com.veltra.os.System.getUpTime();
        long wall = System.currentTimeMillis();
        Thread.sleep(1000);
        long grew = com.veltra.os.System.getUpTime() - up;
        long wallGrew = System.currentTimeMillis() - wall;
        Check.eq("up time grows by about 1000 a second", Math.abs(grew - wallGrew) <= 20, true);
        Check.eq("idle time within up time",
                 com.veltra.os.System.getIdleTime() <= com.veltra.os.System.getUpTime(), true);
        long drift = com.veltra.os.System.currentTimeMillis() - com.veltra.os.System.rawTimeMillis();
        Check.eq("true time is raw time plus drift", Math.abs(drift) < 1000 * 3600 * 24 * 366L, true);

        long t0 = System.currentTimeMillis();
        com.veltra.os.System.rtcSleep(999);
        Check.eq("999 ms sleeps 0 seconds", System.currentTimeMillis() - t0 < 500, true);
        t0 = System.currentTimeMillis();
        com.veltra.os.System.rtcSleep(2500);
        long slept = System.currentTimeMillis() - t0;
        Check.eq("2500 ms sleeps 2 RTC seconds (" + slept + " ms)", slept >= 900 && slept < 2900, true);

        final Thread sleeper = Thread.currentThread();
        new Thread() {
            public void run() {
                try {
                    Thread.sleep(300);
                } catch (InterruptedException e) {
                }
                sleeper.interrupt();
            }
        }.start();
        Throwable raised = null;
        t0 = System.currentTimeMillis();
        try {
            com.veltra.os.System.rtcSleep(20000);
        } catch (InterruptedException e) {
            raised = e;
        }
        Check.raised("interrupted RTC sleep", raised, "java.lang.InterruptedException", null);
        Check.eq("ended by the interrupt", System.currentTimeMillis() - t0 < 5000, true);
    }

    static DeviceInfo someDevice() {
        int count = DeviceManager.getDeviceCount();
        Check.eq("devices registered", count > 0, true);
        DeviceInfo info = new DeviceInfo();
        Check.eq("device at 0", DeviceManager.getDeviceInfoAt(0, info), true);
        Check.eq("past the list", DeviceManager.getDeviceInfoAt(count, new DeviceInfo()), false);
        return info;
    }

    static void devices() {
        DeviceInfo info = someDevice();
        int id = info.id;
        Check.eq("device name", info.name != null && info.name.length() > 0, true);
        Check.eq("level in range", info.level >= 0 && info.level <= 100, true);
        int handle = DeviceManager.getDevice(id);
        Check.eq("handle", handle != 0, true);
        Check.eq("no handle for an unknown id", DeviceManager.getDevice(0x7eadbeef), 0);
        Check.eq("context of handle 0", DeviceManager.getDeviceContext(0), 0);
        Check.eq("context of a word that is no device", DeviceManager.getDeviceContext(handle + 4), 0);
        DeviceManager.getDeviceContext(handle);

        DeviceInfo byId = new DeviceInfo();
        Check.eq("by id", DeviceManager.getDeviceInfo(id, byId), true);
        Check.eq("same name by id", byId.name, info.name);
        Check.eq("same order word", byId.order, info.order);

        DeviceInfo unknown = new DeviceInfo();
        unknown.order = 11;
        unknown.level = 22;
        unknown.name = "kept";
        unknown.holders = "also kept";
        unknown.idleSeconds = 33;
        Check.eq("unknown id", DeviceManager.getDeviceInfo(0x7eadbeef, unknown), false);
        Check.eq("unknown: object unchanged", unknown.order + "/" + unknown.level + "/" + unknown.name
                 + "/" + unknown.holders + "/" + unknown.idleSeconds, "11/22/kept/also kept/33");

        int level = byId.level;
        DeviceInfo plain = new DeviceInfo();
        plain.pendingLevel = -7;
        plain.holders = "untouched";
        DeviceManager.getDeviceInfo(id, plain);
        Check.eq("no locks: words 5 and 6 unchanged", plain.pendingLevel + " " + plain.holders,
                 "-7 untouched");

        Check.eq("lock", DeviceManager.lockDevice(id, 100, "first holder"), true);
        Check.eq("second lock", DeviceManager.lockDevice(id, 100, "second"), true);
        DeviceInfo held = new DeviceInfo();
        DeviceManager.getDeviceInfo(id, held);
        Check.eq("locks counted", held.lockCount, 2);
        Check.eq("holders newest first", held.holders, "second first holder");
        Check.eq("unlock", DeviceManager.unlockDevice(id), true);
        Check.eq("unlock again", DeviceManager.unlockDevice(id), true);
        Check.eq("nothing left to unlock", DeviceManager.unlockDevice(id), false);
        DeviceInfo after = new DeviceInfo();
        DeviceManager.getDeviceInfo(id, after);
        Check.eq("locks gone", after.lockCount, 0);
        Check.eq("level restored", after.level, level);
        Check.eq("lock of an unknown device", DeviceManager.lockDevice(0x7eadbeef, 50, "x"), false);
        Check.eq("unlock of an unknown device", DeviceManager.unlockDevice(0x7eadbeef), false);
        Check.eq("level of an unknown device", DeviceManager.changeDeviceLevel(0x7eadbeef, 50), false);
        Check.eq("level change", DeviceManager.changeDeviceLevel(id, level), true);

        // A long holder name: the kernel keeps at most 63 characters of it.
        StringBuffer longName = new StringBuffer();
        for (int i = 0; i < 120; i++) longName.append((char) ('a' + i % 26));
        DeviceManager.lockDevice(id, level, longName.toString());
        DeviceInfo named = new DeviceInfo();
        DeviceManager.getDeviceInfo(id, named);
        Check.eq("holder name cut", named.holders, longName.toString().substring(0, 63));
        DeviceManager.unlockDevice(id);
    }

    static void privilegedAndChecked() throws Exception {
        Thread t = new Thread();
        java.lang.reflect.Field inherited = Thread.class.getDeclaredField("inherited");
        inherited.setAccessible(true);
        com.veltra.jproc.JProc.setPrivilegedContext(t);
        Object context = inherited.get(t);
        Check.eq("an access control context", context instanceof java.security.AccessControlContext, true);
        java.lang.reflect.Field privileged =
            java.security.AccessControlContext.class.getDeclaredField("privileged");
        privileged.setAccessible(true);
        Check.eq("privileged", privileged.getBoolean(context), true);

        com.veltra.jproc.JProc.setClassVerified(String.class);
        Throwable raised = null;
        try {
            com.veltra.jproc.JProc.setClassVerified(OsServicesTest.class);
        } catch (SecurityException e) {
            raised = e;
        }
        Check.eq("loaded by a class loader", OsServicesTest.class.getClassLoader() != null, true);
        Check.eq("a class loader's class stays checked", raised != null, true);
        raised = null;
        try {
            com.veltra.jproc.JProc.setClassVerified(null);
        } catch (NullPointerException e) {
            raised = e;
        }
        Check.eq("null class refused", raised != null, true);
    }

    static volatile boolean woke;

    // A waiter on an event object that a second createInstance replaces is woken, not left
    // waiting on an object that no post reaches any more.
    static void replacedEventObject() throws Exception {
        final com.veltra.os.IrDA first = com.veltra.os.IrDA.createInstance();
        Thread waiter = new Thread() {
            public void run() {
                synchronized (first) {
                    try {
                        first.wait();
                        woke = true;
                    } catch (InterruptedException e) {
                    }
                }
            }
        };
        waiter.start();
        Thread.sleep(200);
        com.veltra.os.IrDA second = com.veltra.os.IrDA.createInstance();
        waiter.join(3000);
        Check.eq("earlier waiter woken by the replacement", woke, true);
        Check.eq("a new object", second != first, true);
        if (waiter.isAlive()) waiter.interrupt();
    }

    static void badInput() {
        DeviceInfo info = someDevice();
        int id = info.id;
        int[] levels = {-1, 101, Integer.MIN_VALUE, Integer.MAX_VALUE};
        for (int i = 0; i < levels.length; i++) {
            Throwable raised = null;
            try {
                DeviceManager.lockDevice(id, levels[i], "bad");
            } catch (IllegalArgumentException e) {
                raised = e;
            }
            Check.eq("lock at level " + levels[i] + " refused", raised != null, true);
            raised = null;
            try {
                DeviceManager.changeDeviceLevel(id, levels[i]);
            } catch (IllegalArgumentException e) {
                raised = e;
            }
            Check.eq("change to level " + levels[i] + " refused", raised != null, true);
        }
        Throwable raised = null;
        try {
            DeviceManager.lockDevice(id, 50, null);
        } catch (NullPointerException e) {
            raised = e;
        }
        Check.eq("null holder refused", raised != null, true);
        raised = null;
        try {
            DeviceManager.getDeviceInfo(id, null);
        } catch (NullPointerException e) {
            raised = e;
        }
        Check.eq("null information object refused", raised != null, true);
        DeviceInfo after = new DeviceInfo();
        DeviceManager.getDeviceInfo(id, after);
        Check.eq("no lock was taken", after.lockCount, 0);
        Check.eq("level unchanged", after.level, info.level);
    }
}
