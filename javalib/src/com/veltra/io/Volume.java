package com.veltra.io;

/**
 * A mounted volume: the SD card's FAT volume "/sd", the flash volumes "/ffs0" and "/ffs1" and the
 * RAM volume "/ramfs". The first field is the native volume, the second the volume's name. The
 * volume makes the file, stream and descriptor objects of its file system.
 */
public abstract class Volume {
    protected int handle;
    protected String name;

    protected Volume(int handle, String name) {
        this.handle = handle;
        this.name = name;
    }

    /** The volume's name, with its leading "/". */
    public String getName() { return name; }

    public abstract File file(String path);
    public abstract FileInput newInput();
    public abstract FileOutput newOutput();
    public abstract FileRandom newRandom();
    public abstract Descriptor newDescriptor();
    public abstract long usedBytes();
    public abstract long freeBytes();
    public abstract long totalBytes();

    private static FatVolume sd;
    private static final FfsVolume[] flash = new FfsVolume[5];
    private static RamVolume ram;

    /** The SD card's volume while a card is mounted, else null. */
    public static synchronized Volume card() {
        int v = FatVolume.mounted();
        if (v == 0) return null;
        if (sd == null || sd.handle != v) sd = new FatVolume(v, "/sd");
        return sd;
    }

    /** The RAM volume (started at its first use). */
    public static synchronized Volume ram() {
        if (ram == null) {
            RamVolume r = new RamVolume("/ramfs");
            try {
                r.start();
            } catch (java.io.IOException e) {
                return null;
            }
            ram = r;
        }
        return ram;
    }

    /** The n-th mounted flash volume, or null. */
    public static synchronized Volume flash(int n) {
        if (n < 0 || n >= flash.length) return null;
        int v = FfsVolume.mounted(n);
        if (v < 0) return null;
        if (flash[n] == null || flash[n].handle != v) flash[n] = new FfsVolume(v, "/ffs" + n);
        return flash[n];
    }

    /** The volume of that name ("sd", "ffs0", "ramfs"...), or null when it is not mounted. */
    public static Volume named(String name) {
        if (name.equals("sd")) return card();
        if (name.equals("ramfs")) return ram();
        if (name.startsWith("ffs") && name.length() == 4) {
            char c = name.charAt(3);
            if (c >= '0' && c <= '4') return flash(c - '0');
        }
        return null;
    }

    /** Every mounted volume: the card, the flash volumes, the RAM volume. */
    public static Volume[] all() {
        Volume[] all = new Volume[7];
        int n = 0;
        Volume v = card();
        if (v != null) all[n++] = v;
        for (int i = 0; i < flash.length; i++)
            if ((v = flash(i)) != null) all[n++] = v;
        if ((v = ram()) != null) all[n++] = v;
        Volume[] out = new Volume[n];
        System.arraycopy(all, 0, out, 0, n);
        return out;
    }
}
