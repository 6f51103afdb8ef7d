package java.net;

import java.io.Serializable;
import java.security.Permission;
import java.security.PermissionCollection;
import java.util.Enumeration;
import java.util.Vector;

/**
 * Access to a host and a port range: "connect", "listen", "accept" and "resolve" (the first three
 * imply the last). The host is a name, a dotted quad, "*" or "*." and a domain, or empty for the
 * local host; the ports a number, "N-", "-N" or "N-M".
 */
public final class SocketPermission extends Permission implements Serializable {
    private static final int CONNECT = 1, LISTEN = 2, ACCEPT = 4, RESOLVE = 8;
    private final int mask;
    private final String host;      // lower case, without the port part
    private final boolean wildcard; // "*" or "*.domain": host holds the domain with its dot
    private final int portLow, portHigh;

    public SocketPermission(String host, String action) {
        super(host == null ? null : host.trim());
        if (host == null) throw new NullPointerException("host can't be null");
        int m = com.veltra.core.ActionList.mask(action, new String[] {"connect", "listen", "accept", "resolve"});
        if ((m & (CONNECT | LISTEN | ACCEPT)) != 0) m |= RESOLVE;
        mask = m;
        String h = host.trim();
        String ports = null;
        if (h.startsWith("[")) {
            int close = h.indexOf(']');
            if (close < 0) throw new IllegalArgumentException("invalid host/port: " + host);
            if (close + 1 < h.length() && h.charAt(close + 1) == ':') ports = h.substring(close + 2);
            h = h.substring(1, close);
        } else if (h.indexOf(':') >= 0 && h.indexOf(':') == h.lastIndexOf(':')) {
            ports = h.substring(h.indexOf(':') + 1);
            h = h.substring(0, h.indexOf(':'));
        }
        h = h.toLowerCase();
        if (h.equals("*")) {
            wildcard = true;
            this.host = "";
        } else if (h.startsWith("*.")) {
            wildcard = true;
            this.host = h.substring(1);
        } else if (h.indexOf('*') >= 0) {
            throw new IllegalArgumentException("invalid host wildcard: " + host);
        } else {
            wildcard = false;
            this.host = h.length() == 0 ? "localhost" : h;
        }
        if (ports == null || ports.length() == 0 || ports.equals("*")) {
            portLow = 0;
            portHigh = 65535;
        } else {
            int dash = ports.indexOf('-');
            try {
                if (dash < 0) {
                    portLow = portHigh = Integer.parseInt(ports);
                } else {
                    String lo = ports.substring(0, dash), hi = ports.substring(dash + 1);
                    portLow = lo.length() == 0 ? 0 : Integer.parseInt(lo);
                    portHigh = hi.length() == 0 ? 65535 : Integer.parseInt(hi);
                }
            } catch (NumberFormatException e) {
                throw new IllegalArgumentException("invalid port range: " + ports);
            }
            if (portLow < 0 || portHigh < portLow) throw new IllegalArgumentException("invalid port range: " + ports);
        }
    }

    public boolean implies(Permission p) {
        if (!(p instanceof SocketPermission)) return false;
        SocketPermission o = (SocketPermission) p;
        return (mask & o.mask) == o.mask && impliesTarget(o);
    }

    private boolean impliesTarget(SocketPermission o) {
        if (o.portLow < portLow || o.portHigh > portHigh) return false;
        if (wildcard) return o.wildcard ? o.host.endsWith(host) : o.host.endsWith(host) || host.length() == 0;
        return !o.wildcard && o.host.equals(host);
    }

    public boolean equals(Object other) {
        if (!(other instanceof SocketPermission)) return false;
        SocketPermission o = (SocketPermission) other;
        return o.mask == mask && o.wildcard == wildcard && o.host.equals(host) && o.portLow == portLow
            && o.portHigh == portHigh;
    }

    public int hashCode() { return host.hashCode(); }

    public String getActions() {
        StringBuffer b = new StringBuffer();
        if ((mask & CONNECT) != 0) b.append("connect,");
        if ((mask & LISTEN) != 0) b.append("listen,");
        if ((mask & ACCEPT) != 0) b.append("accept,");
        if ((mask & RESOLVE) != 0) b.append("resolve,");
        return b.substring(0, b.length() - 1);
    }

    public PermissionCollection newPermissionCollection() {
        return new PermissionCollection() {
            private final Vector permissions = new Vector();

            public void add(Permission permission) {
                if (isReadOnly())
                    throw new SecurityException("attempt to add a Permission to a readonly PermissionCollection");
                if (!(permission instanceof SocketPermission))
                    throw new IllegalArgumentException("invalid permission: " + permission);
                permissions.addElement(permission);
            }

            public boolean implies(Permission permission) {
                if (!(permission instanceof SocketPermission)) return false;
                SocketPermission wanted = (SocketPermission) permission;
                int granted = 0;
                for (int i = 0; i < permissions.size(); i++) {
                    SocketPermission p = (SocketPermission) permissions.elementAt(i);
                    if (p.impliesTarget(wanted)) granted |= p.mask;
                }
                return (granted & wanted.mask) == wanted.mask;
            }

            public Enumeration elements() { return permissions.elements(); }
        };
    }
}
