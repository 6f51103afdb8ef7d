package javax.bluetooth;

/** A remote Bluetooth device, known by its address (12 upper-case hexadecimal digits). */
public class RemoteDevice {
    private final String address;

    protected RemoteDevice(String address) {
        if (address == null) throw new NullPointerException("address");
        if (address.length() != 12) throw new IllegalArgumentException("address " + address);
        for (int i = 0; i < 12; i++)
            if (Character.digit(address.charAt(i), 16) < 0)
                throw new IllegalArgumentException("address " + address);
        this.address = address.toUpperCase();
    }

    public final String getBluetoothAddress() { return address; }

    public boolean equals(Object o) {
        return o instanceof RemoteDevice && ((RemoteDevice) o).address.equals(address);
    }

    public int hashCode() { return address.hashCode(); }

    public String toString() { return address; }
}
