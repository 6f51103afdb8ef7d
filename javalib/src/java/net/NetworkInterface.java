package java.net;

import java.util.Enumeration;
import java.util.Vector;

/** A network interface of the handset's stack: its name, description and IPv4 address. */
public final class NetworkInterface {
    private final String name;
    private final String displayName;
    private final InetAddress[] addresses;

    private NetworkInterface(String name, String displayName, InetAddress[] addresses) {
        this.name = name;
        this.displayName = displayName;
        this.addresses = addresses;
    }

    private static NetworkInterface[] all() {
        int[] records = com.veltra.net.NetworkInterface.records();
        NetworkInterface[] out = new NetworkInterface[records.length];
        for (int i = 0; i < records.length; i++) {
            com.veltra.net.NetworkInterface n = new com.veltra.net.NetworkInterface(records[i]);
            InetAddress[] a = n.address == 0 ? new InetAddress[0] : new InetAddress[] {new Inet4Address(null, n.address)};
            String nm = n.name != null ? n.name : "if" + i;
            out[i] = new NetworkInterface(nm, n.description != null ? n.description : nm, a);
        }
        return out;
    }

    /** A nameless interface of one address (the JDK answers so for an interface it cannot name). */
    static NetworkInterface unnamed(InetAddress a) {
        return new NetworkInterface(null, null, new InetAddress[] {a});
    }

    public String getName() { return name; }
    public String getDisplayName() { return displayName; }

    public Enumeration getInetAddresses() {
        Vector v = new Vector();
        for (int i = 0; i < addresses.length; i++) v.addElement(addresses[i]);
        return v.elements();
    }

    public static NetworkInterface getByName(String name) throws SocketException {
        if (name == null) throw new NullPointerException();
        NetworkInterface[] a = all();
        for (int i = 0; i < a.length; i++)
            if (name.equals(a[i].name)) return a[i];
        return null;
    }

    public static NetworkInterface getByInetAddress(InetAddress addr) throws SocketException {
        if (addr == null) throw new NullPointerException();
        NetworkInterface[] a = all();
        for (int i = 0; i < a.length; i++)
            for (int k = 0; k < a[i].addresses.length; k++)
                if (a[i].addresses[k].equals(addr)) return a[i];
        return null;
    }

    /** The stack's interfaces, or null when it has none. */
    public static Enumeration getNetworkInterfaces() throws SocketException {
        NetworkInterface[] a = all();
        if (a.length == 0) return null;
        Vector v = new Vector();
        for (int i = 0; i < a.length; i++) v.addElement(a[i]);
        return v.elements();
    }

    public boolean equals(Object o) {
        if (!(o instanceof NetworkInterface)) return false;
        NetworkInterface n = (NetworkInterface) o;
        if ((name == null ? n.name != null : !name.equals(n.name)) || n.addresses.length != addresses.length) return false;
        for (int i = 0; i < addresses.length; i++)
            if (!addresses[i].equals(n.addresses[i])) return false;
        return true;
    }

    public int hashCode() { return name == null ? 0 : name.hashCode(); }

    public String toString() {
        return "name:" + name + " (" + displayName + ")";
    }
}
