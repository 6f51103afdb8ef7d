package javax.comm;

import com.veltra.comm.Ports;
import java.util.Enumeration;
import java.util.Vector;

/**
 * The handset's serial ports, learnt from the "OSAdd" and "OSDel" OS events of the drivers
 * ("uart", "mailbox", "usbacm", "IrCOMMPort", "BluetoothDUNPort"); each opens as the port class of its driver.
 */
public class CommPortIdentifier {
    public static final int PORT_SERIAL = 1;
    public static final int PORT_PARALLEL = 2;

    private static final Vector known = new Vector();

    private final String name;
    private final String kind;
    private final int record;
    private String owner;
    private CommPort port;

    private CommPortIdentifier(String name, String kind, int record) {
        this.name = name;
        this.kind = kind;
        this.record = record;
    }

    /** A driver's port came (Ports calls this from the OS event reader). */
    public static void portAdded(String name, String kind, int record) {
        synchronized (known) {
            for (int i = 0; i < known.size(); i++)
                if (((CommPortIdentifier) known.elementAt(i)).record == record) return;
            known.addElement(new CommPortIdentifier(name, kind, record));
        }
    }

    /** A driver's port went. */
    public static void portRemoved(int record) {
        synchronized (known) {
            for (int i = known.size() - 1; i >= 0; i--)
                if (((CommPortIdentifier) known.elementAt(i)).record == record) known.removeElementAt(i);
        }
    }

    public static Enumeration getPortIdentifiers() {
        synchronized (known) {
            return ((Vector) known.clone()).elements();
        }
    }

    public static CommPortIdentifier getPortIdentifier(String portName) throws NoSuchPortException {
        synchronized (known) {
            for (int i = 0; i < known.size(); i++) {
                CommPortIdentifier id = (CommPortIdentifier) known.elementAt(i);
                if (id.name.equals(portName)) return id;
            }
        }
        throw new NoSuchPortException(portName);
    }

    public String getName() { return name; }
    public int getPortType() { return PORT_SERIAL; }
    public synchronized String getCurrentOwner() { return owner; }
    public synchronized boolean isCurrentlyOwned() { return owner != null; }

    public synchronized CommPort open(String appname, int timeout) throws PortInUseException {
        if (owner != null) throw new PortInUseException(owner);
        port = Ports.open(this, kind, name, record);
        owner = appname == null ? "" : appname;
        return port;
    }

    /** The port was closed: the identifier is free again. */
    public synchronized void released() {
        owner = null;
        port = null;
    }
}
