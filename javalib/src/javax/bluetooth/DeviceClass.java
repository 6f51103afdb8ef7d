package javax.bluetooth;

/** A class of device: service classes, major and minor device class in 24 bits. */
public class DeviceClass {
    private final int record;

    public DeviceClass(int record) {
        if ((record & 0xff000000) != 0) throw new IllegalArgumentException("class " + record);
        this.record = record;
    }

    public int getServiceClasses() { return record & 0xffe000; }

    public int getMajorDeviceClass() { return record & 0x1f00; }

    public int getMinorDeviceClass() { return record & 0xfc; }

    public int toInt() { return record; }
}
