package com.veltra.svc.klvn;

import java.util.Enumeration;
import java.util.Hashtable;
import java.util.Vector;

/**
 * The Java side of the browser suite's settings: the provisioning values the platform keeps
 * for the suite (grouped by service name, keys without their prefix), and the "phone:" store,
 * whose keys live here and which the suite reaches through the store methods below (each with
 * the store's name last). The store's paths are its keys without "phone:" ("owner.name"); the
 * empty path is the store's root, and an index child is named with its '.' (".0").
 */
public class ConfigManager {
    static final int TYPE_STRING = 1, TYPE_DATA = 2, TYPE_FOLDER = 3, TYPE_ABSENT = 4;
    static final int OK = 0, UNDEFINED = 1, INVALID_OFFSET = 2;

    private static ConfigManager sInstance;
    private final Hashtable fServices = new Hashtable(); // service: Hashtable key: value
    private final Hashtable fNodes = new Hashtable();    // phone store path: byte[]
    private final Hashtable fTypes = new Hashtable();    // phone store path: Integer node type
    private final Hashtable fHeaders = new Hashtable();  // path + "#" + header: byte[]
    private int fNextTransaction = 1;
    private int fCommits, fRollbacks, fAvailable, fBootstrapped;
    private final Vector fAsked = new Vector(); // "service prefix" of each getMMCKeys

    public static synchronized ConfigManager getInstance() {
        if (sInstance == null) sInstance = new ConfigManager();
        return sInstance;
    }

    private Hashtable service(String name) {
        Hashtable t = (Hashtable) fServices.get(name);
        if (t == null) {
            t = new Hashtable();
            fServices.put(name, t);
        }
        return t;
    }

    private static String strip(String key, String prefix) {
        return prefix != null && key.startsWith(prefix) ? key.substring(prefix.length()) : key;
    }

    /** Provisioning values the suite exports: kept under the service, without the prefix. */
    public synchronized void setMMCValues(String service, String[] keys, String[] values, String prefix) {
        Hashtable t = service(service);
        for (int i = 0; keys != null && values != null && i < keys.length && i < values.length; i++)
            if (keys[i] != null && values[i] != null) t.put(strip(keys[i], prefix), values[i]);
    }

    /** The service's keys, with the prefix in front; null when it has none. */
    public synchronized String[] getMMCKeys(String service, String prefix) {
        fAsked.addElement(service + " " + prefix);
        Hashtable t = (Hashtable) fServices.get(service);
        if (t == null || t.isEmpty()) return null;
        String[] keys = new String[t.size()];
        int i = 0;
        for (Enumeration e = t.keys(); e.hasMoreElements();)
            keys[i++] = (prefix == null ? "" : prefix) + e.nextElement();
        return keys;
    }

    /** The values of the keys (null for a key without one). */
    public synchronized String[] getMMCValues(String service, String[] keys, String prefix) {
        if (keys == null) return null;
        Hashtable t = service(service);
        String[] values = new String[keys.length];
        for (int i = 0; i < keys.length; i++)
            values[i] = keys[i] == null ? null : (String) t.get(strip(keys[i], prefix));
        return values;
    }

    /** Sets (or with null removes) one provisioning value of a service. */
    public synchronized void putMMCValue(String service, String key, String value) {
        if (value == null)
            service(service).remove(key);
        else
            service(service).put(key, value);
    }

    public synchronized String getMMCValue(String service, String key) {
        return (String) service(service).get(key);
    }

    /** The "service prefix" texts of the suite's imports so far, oldest first. */
    public synchronized String importsAsked() {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < fAsked.size(); i++)
            b.append(i == 0 ? "" : ",").append(fAsked.elementAt(i));
        return b.toString();
    }

    public synchronized void frameworkConfigAvailable() {
        fAvailable++;
    }

    public synchronized void finishedBootstrapping() {
        fBootstrapped++;
    }

    public synchronized int availableCalls() {
        return fAvailable;
    }

    public synchronized int bootstrappedCalls() {
        return fBootstrapped;
    }

    // The "phone:" store.

    /** What the paths below a path begin with. */
    private static String head(String path) {
        return path.length() == 0 ? "" : path + ".";
    }

    private boolean isFolder(String path) {
        String head = head(path);
        for (Enumeration e = fNodes.keys(); e.hasMoreElements();)
            if (((String) e.nextElement()).startsWith(head)) return true;
        return false;
    }

    public synchronized int getNodeType(int txn, String path, String store) {
        if (fNodes.get(path) != null) {
            Integer t = (Integer) fTypes.get(path);
            return t == null ? TYPE_STRING : t.intValue();
        }
        return isFolder(path) ? TYPE_FOLDER : TYPE_ABSENT;
    }

    private static int read(byte[] value, int offset, byte[] buffer, int[] length) {
        if (value == null) return UNDEFINED;
        if (offset < 0 || offset > value.length) return INVALID_OFFSET;
        int n = value.length - offset;
        if (buffer != null) System.arraycopy(value, offset, buffer, 0, Math.min(n, buffer.length));
        length[0] = n;
        return OK;
    }

    public synchronized int readNode(int txn, String path, int offset, byte[] buffer, int[] length, String store) {
        return read((byte[]) fNodes.get(path), offset, buffer, length);
    }

    public synchronized int writeNode(int txn, String path, int value, int offset, byte[] data, int length, String store) {
        byte[] b = new byte[Math.min(length, data == null ? 0 : data.length)];
        if (data != null) System.arraycopy(data, 0, b, 0, b.length);
        fNodes.put(path, b);
        fTypes.put(path, new Integer(value));
        return OK;
    }

    public synchronized int deleteNode(int txn, String path, String store) {
        boolean found = fNodes.remove(path) != null;
        fTypes.remove(path);
        Vector below = new Vector();
        String head = head(path);
        for (Enumeration e = fNodes.keys(); e.hasMoreElements();) {
            String k = (String) e.nextElement();
            if (k.startsWith(head)) below.addElement(k);
        }
        for (int i = 0; i < below.size(); i++) {
            fNodes.remove(below.elementAt(i));
            fTypes.remove(below.elementAt(i));
        }
        return found || below.size() > 0 ? OK : UNDEFINED;
    }

    /** The names of the path's children (the component after the path). */
    public synchronized String[] enumerate(int txn, String path, String store) {
        Vector names = new Vector();
        String head = head(path);
        for (Enumeration e = fNodes.keys(); e.hasMoreElements();) {
            String k = (String) e.nextElement();
            if (!k.startsWith(head)) continue;
            String rest = k.substring(head.length());
            int dot = rest.indexOf('.', rest.startsWith(".") ? 1 : 0);
            String name = dot < 0 ? rest : rest.substring(0, dot);
            if (!names.contains(name)) names.addElement(name);
        }
        String[] a = new String[names.size()];
        names.copyInto(a);
        return a;
    }

    public synchronized int writeHeader(int txn, String path, String header, byte[] data, int length, String store) {
        byte[] b = new byte[Math.min(length, data == null ? 0 : data.length)];
        if (data != null) System.arraycopy(data, 0, b, 0, b.length);
        fHeaders.put(path + "#" + header, b);
        return OK;
    }

    public synchronized int readHeader(int txn, String path, String header, byte[] buffer, int[] length, String store) {
        return read((byte[]) fHeaders.get(path + "#" + header), 0, buffer, length);
    }

    public synchronized int factoryReset(String store) {
        fNodes.clear();
        fTypes.clear();
        fHeaders.clear();
        return OK;
    }

    public synchronized int openTransaction(String store) {
        return fNextTransaction++;
    }

    public synchronized int commit(int txn, String store) {
        fCommits++;
        return OK;
    }

    public synchronized void rollback(int txn, String store) {
        fRollbacks++;
    }

    public synchronized int commits() {
        return fCommits;
    }

    public synchronized int rollbacks() {
        return fRollbacks;
    }

    /** Sets a "phone:" value as a string with its NUL (null removes it); the path without "phone:". */
    public synchronized void putPhoneValue(String path, String value) {
        fTypes.remove(path);
        if (value == null) {
            fNodes.remove(path);
            return;
        }
        byte[] text = value.getBytes();
        byte[] b = new byte[text.length + 1];
        System.arraycopy(text, 0, b, 0, text.length);
        fNodes.put(path, b);
    }

    /** A "phone:" string without its NUL, or null. */
    public synchronized String getPhoneValue(String path) {
        byte[] b = (byte[]) fNodes.get(path);
        if (b == null) return null;
        int n = b.length > 0 && b[b.length - 1] == 0 ? b.length - 1 : b.length;
        return new String(b, 0, n);
    }

    // The suite's settings, read from here.

    /** Drops the suite's provisioning and imports it again from the WAP service's values. */
    public static native void reloadProvisioning();

    /** Every setting of the suite into the holder's two fields (keys, values), or nulls. */
    public static native void exportAllConfig(ConfigExport holder);

    public static native String readConfigString(String key);

    public static native boolean hasConfigString(String key);

    /**
     * Runs a settings document (in a lent native buffer of that length) as a remote-management
     * request of the suite; the suite's answer.
     */
    public static native int runMMCDocument(int buffer, int length);

    /** Asks the suite to return every configuration store to its factory state at its next stop. */
    public static native void setConfigFlag();
}
