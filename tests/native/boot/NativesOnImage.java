import com.veltra.core.FastCopy;
import com.veltra.core.NvStore;
import com.veltra.core.SysProps;
import com.veltra.core.VmControl;
import com.veltra.os.DeviceInfo;
import com.veltra.os.DeviceManager;
import com.veltra.os.Memory;
import com.veltra.os.RawFlash;
import com.veltra.os.Vibrator;
import java.util.zip.Adler32;
import java.util.zip.CRC32;

/**
 * Run from the application table of the booted image: the NV value of "bootcheck" (set on the
 * first start, found on the next), the platform's volume paths, the raw flash's device count, a
 * state lock on one of the handset's devices, and what the system, vibrator, checksum and copy
 * natives answer on the handset.
 */
public class NativesOnImage {
    static String hex(byte[] b) {
        if (b == null) return "null";
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length; i++) s.append(Integer.toHexString((b[i] & 0xFF) | 0x100).substring(1));
        return s.toString();
    }

    // A state lock on the booted handset's devices holds one at full power; its release brings
    // the level back.
    static void devices() throws InterruptedException {
        int count = DeviceManager.getDeviceCount();
        DeviceInfo chosen = null;
        for (int i = 0; i < count && chosen == null; i++) {
            DeviceInfo info = new DeviceInfo();
            if (DeviceManager.getDeviceInfoAt(i, info) && info.id != 10 && info.level < 100) chosen = info;
        }
        System.out.println("natives: devices " + (count > 1) + " one below full power " + (chosen != null));
        if (chosen == null) return;
        DeviceManager.lockDevice(chosen.id, 100, "natives");
        DeviceInfo held = new DeviceInfo();
        DeviceManager.getDeviceInfo(chosen.id, held);
        DeviceManager.unlockDevice(chosen.id);
        DeviceInfo after = new DeviceInfo();
        DeviceManager.getDeviceInfo(chosen.id, after);
        System.out.println("natives: held " + held.lockCount + " by " + held.holders + " at full power "
                           + (held.level == 100) + ", released " + after.lockCount + " level back "
                           + (after.level == chosen.level));
        long up = com.veltra.os.System.getUpTime();
        System.out.println("natives: up time " + (up > 0 && up <= System.currentTimeMillis()));
        Memory memory = Memory.createInstance();
        int before = memory.handlesUsed;
        Object[] keep = new Object[100];
        for (int i = 0; i < keep.length; i++) keep[i] = new Object();
        System.out.println("natives: memory counters live " + (memory.handlesUsed >= before + 100));
        long t0 = System.currentTimeMillis();
        com.veltra.os.System.rtcSleep(999);
        System.out.println("natives: rtc sleep of 0 seconds " + (System.currentTimeMillis() - t0 < 500));
        // The application's own process counted the objects above and its own thread.
        com.veltra.jproc.ProcessStatistics own = com.veltra.jproc.JProc.current().statistics();
        System.out.println("natives: process statistics " + (own.objectsAllocated() >= 100
                           && own.threadsStarted() >= 1 && own.startMillis() <= up));
    }

    static void system() {
        String[] p = SysProps.getPlatformStrings();
        boolean named = p.length == 50;
        for (int i = 0; i < p.length; i += 2) named = named && p[i] != null && p[i + 1] != null
            && p[i + 1].equals(System.getProperty(p[i]));
        System.out.println("natives: properties " + p.length + " all in System " + named + " os "
                           + System.getProperty("os.name") + " keyboard "
                           + System.getProperty("com.veltra.hw.keyboard") + " display "
                           + System.getProperty("com.veltra.hw.vid.display0"));
        Object[] procs = (Object[]) VmControl.command("jprocs", null);
        System.out.println("natives: jprocs has the own process "
                           + java.util.Arrays.asList(procs).contains(com.veltra.jproc.JProc.current()));
        System.out.println("natives: vibrate 5000 " + Vibrator.vibrate(5000) + " 5 " + Vibrator.vibrate(5)
                           + " blink 0 " + Vibrator.blinkBacklight(0) + " 2000 "
                           + Vibrator.blinkBacklight(2000) + " -1 " + Vibrator.blinkBacklight(-1));
        byte[] data = "The quick brown fox jumps over the lazy dog".getBytes();
        CRC32 crc = new CRC32();
        crc.update(data, 0, 10);
        for (int i = 10; i < data.length; i++) crc.update(data[i]);
        Adler32 adler = new Adler32();
        adler.update(data, 0, data.length);
        System.out.println("natives: crc32 " + Long.toHexString(crc.getValue()) + " adler32 "
                           + Long.toHexString(adler.getValue()));
        int[] ints = { 1, 2, 3, 4 };
        FastCopy.copyInts(ints, 0, ints, 1, 3);
        long[] longs = { 1, 2, 3, 4 };
        FastCopy.copyLongs(longs, 1, longs, 0, 3);
        System.out.println("natives: copies " + ints[0] + ints[1] + ints[2] + ints[3] + " "
                           + longs[0] + longs[1] + longs[2] + longs[3]);
    }

    public static void main(String[] args) throws InterruptedException {
        byte[] before = NvStore.get("bootcheck");
        System.out.println("natives: nv before " + hex(before));
        if (before == null) NvStore.set("bootcheck", new byte[] { 1, 2, 3, (byte) 0xFC, 0x7F, 0 });
        System.out.println("natives: nv now " + hex(NvStore.get("bootcheck")));
        System.out.println("natives: java.home " + System.getProperty("java.home") + " user "
                           + System.getProperty("net.veltra.user.mount") + " sys "
                           + System.getProperty("net.veltra.sys.mount") + " ext "
                           + System.getProperty("java.ext.dirs"));
        System.out.println("natives: flash devices " + RawFlash.deviceCount());
        devices();
        system();
        System.out.println("natives: done");
    }
}
