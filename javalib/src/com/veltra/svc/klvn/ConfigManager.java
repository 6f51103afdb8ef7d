package com.veltra.svc.klvn;

import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.util.Enumeration;
import java.util.Hashtable;
import java.util.Vector;
import java.util.zip.CRC32;

/**
 * The Java side of the browser suite's settings: the provisioning values the platform keeps
 * for the suite (grouped by service name, keys without their prefix), and the "phone:" store,
 * whose keys live here and which the suite reaches through the store methods below (each with
 * the store's name last). The store's paths are its keys without "phone:" ("owner.name"); the
 * empty path is the store's root, and an index child is named with its '.' (".0").
 *
 * The "phone:" store outlives a restart: it is kept in a file of the user's flash volume, written
 * whole after each change that is not part of a transaction and at each commit (a new file
 * beside the old, which then takes its place; a file cut short or changed fails its check and
 * the other is read). A transaction's rollback brings back the store as it was before the
 * transaction's first change.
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
    private final Hashtable fUndo = new Hashtable(); // transaction: Hashtable[3] before its first change

    // The kept store, and the new copy written before it takes the old one's place.
    static final String STORE_FILE = "/ffs1/phone.cfg", STORE_NEW = "/ffs1/phone.new";
    private static final int STORE_MAGIC = 0x50485331; // "PHS1"

    public static synchronized ConfigManager getInstance() {
        if (sInstance == null) {
            sInstance = new ConfigManager();
            if (!sInstance.load(STORE_FILE)) sInstance.load(STORE_NEW);
        }
        return sInstance;
    }

    // --- the kept store ---------------------------------------------------------------------

    private static void writeTable(DataOutputStream out, Hashtable t, Hashtable types) throws IOException {
        out.writeInt(t.size());
        for (Enumeration e = t.keys(); e.hasMoreElements();) {
            String key = (String) e.nextElement();
            byte[] value = (byte[]) t.get(key);
            Integer type = types == null ? null : (Integer) types.get(key);
            out.writeUTF(key);
            out.writeInt(type == null ? -1 : type.intValue());
            out.writeInt(value.length);
            out.write(value);
        }
    }

    private static int checksum(byte[] b, int n) {
        CRC32 crc = new CRC32();
        crc.update(b, 0, n);
        return (int) crc.getValue();
    }

    /** Writes the store whole: the new copy first, then in the old one's place. */
    private void save() {
        try {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            DataOutputStream out = new DataOutputStream(bytes);
            out.writeInt(STORE_MAGIC);
            writeTable(out, fNodes, fTypes);
            writeTable(out, fHeaders, null);
            out.flush();
            byte[] body = bytes.toByteArray();
            FileOutputStream file = new FileOutputStream(STORE_NEW);
            try {
                DataOutputStream f = new DataOutputStream(file);
                f.write(body);
                f.writeInt(checksum(body, body.length));
                f.flush();
            } finally {
                file.close();
            }
            File kept = new File(STORE_FILE);
            if (kept.exists() && !kept.delete()) return; // the new copy stays readable
            new File(STORE_NEW).renameTo(kept);
        } catch (IOException e) {
            // No flash to keep it on: the store lives on in memory.
        }
    }

    private static boolean readTable(DataInputStream in, Hashtable t, Hashtable types) throws IOException {
        int n = in.readInt();
        if (n < 0 || n > 100000) return false;
        for (int i = 0; i < n; i++) {
            String key = in.readUTF();
            int type = in.readInt();
            int length = in.readInt();
            if (length < 0 || length > in.available()) return false;
            byte[] value = new byte[length];
            in.readFully(value);
            t.put(key, value);
            if (types != null && type >= 0) types.put(key, new Integer(type));
        }
        return true;
    }

    /** Reads a kept store that passes its check; false (the store left empty) otherwise. */
    private boolean load(String path) {
        try {
            File f = new File(path);
            if (!f.exists() || f.length() < 8 || f.length() > 1 << 20) return false;
            byte[] all = new byte[(int) f.length()];
            FileInputStream file = new FileInputStream(f);
            try {
                new DataInputStream(file).readFully(all);
            } finally {
                file.close();
            }
            int n = all.length - 4;
            int kept = ((all[n] & 0xFF) << 24) | ((all[n + 1] & 0xFF) << 16) | ((all[n + 2] & 0xFF) << 8)
                | (all[n + 3] & 0xFF);
            if (kept != checksum(all, n)) return false;
            DataInputStream in = new DataInputStream(new java.io.ByteArrayInputStream(all, 0, n));
            Hashtable nodes = new Hashtable(), types = new Hashtable(), headers = new Hashtable();
            if (in.readInt() != STORE_MAGIC || !readTable(in, nodes, types) || !readTable(in, headers, null)
                || in.available() != 0)
                return false;
            copyInto(nodes, fNodes);
            copyInto(types, fTypes);
            copyInto(headers, fHeaders);
            return true;
        } catch (IOException e) {
            return false;
        }
    }

    private static void copyInto(Hashtable from, Hashtable to) {
        to.clear();
        for (Enumeration e = from.keys(); e.hasMoreElements();) {
            Object k = e.nextElement();
            to.put(k, from.get(k));
        }
    }

    private static Hashtable copyOf(Hashtable t) {
        Hashtable c = new Hashtable();
        copyInto(t, c);
        return c;
    }

    /** Before a change: a transaction keeps the store as it was before its first change. */
    private void changing(int txn) {
        if (txn > 0 && fUndo.get(new Integer(txn)) == null)
            fUndo.put(new Integer(txn), new Hashtable[] {copyOf(fNodes), copyOf(fTypes), copyOf(fHeaders)});
    }

    /** After a change: one outside a transaction is kept at once, a transaction's at its commit. */
    private void changed(int txn) {
        if (txn <= 0) save();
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
        changing(txn);
        byte[] b = new byte[Math.min(length, data == null ? 0 : data.length)];
        if (data != null) System.arraycopy(data, 0, b, 0, b.length);
        fNodes.put(path, b);
        fTypes.put(path, new Integer(value));
        changed(txn);
        return OK;
    }

    public synchronized int deleteNode(int txn, String path, String store) {
        changing(txn);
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
        boolean any = found || below.size() > 0;
        if (any) changed(txn);
        return any ? OK : UNDEFINED;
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
        changing(txn);
        byte[] b = new byte[Math.min(length, data == null ? 0 : data.length)];
        if (data != null) System.arraycopy(data, 0, b, 0, b.length);
        fHeaders.put(path + "#" + header, b);
        changed(txn);
        return OK;
    }

    public synchronized int readHeader(int txn, String path, String header, byte[] buffer, int[] length, String store) {
        return read((byte[]) fHeaders.get(path + "#" + header), 0, buffer, length);
    }

    public synchronized int factoryReset(String store) {
        fNodes.clear();
        fTypes.clear();
        fHeaders.clear();
        fUndo.clear();
        save();
        return OK;
    }

    public synchronized int openTransaction(String store) {
        return fNextTransaction++;
    }

    public synchronized int commit(int txn, String store) {
        fCommits++;
        if (fUndo.remove(new Integer(txn)) != null) save();
        return OK;
    }

    public synchronized void rollback(int txn, String store) {
        fRollbacks++;
        Hashtable[] before = (Hashtable[]) fUndo.remove(new Integer(txn));
        if (before == null) return;
        copyInto(before[0], fNodes);
        copyInto(before[1], fTypes);
        copyInto(before[2], fHeaders);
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
        } else {
            byte[] text = value.getBytes();
            byte[] b = new byte[text.length + 1];
            System.arraycopy(text, 0, b, 0, text.length);
            fNodes.put(path, b);
        }
        save();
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
