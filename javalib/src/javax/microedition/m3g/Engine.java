package javax.microedition.m3g;

import java.lang.ref.WeakReference;
import java.util.Enumeration;
import java.util.Hashtable;
import java.util.Vector;

/** The engine behind the 3D classes: start-up, class registration and the peer table. */
final class Engine {
    /** Java objects whose engine objects the engine refers to, so they are kept. */
    static Object3D[] XOT = new Object3D[16];
    static int XOTlength;
    static boolean cleanPeerTable;
    /** Every live peer by its handle, so an engine object always comes back as the same object. */
    private static final Hashtable PEERS = new Hashtable();
    private static int registered;

    static {
        initEngine();
    }

    private Engine() {
    }

    static native void initEngine();
    static native int property1();
    static native int property2();
    static native int property3();
    static native int property4();
    static native int property5();
    static native void releaseHandle(int handle);
    static native int objectType(int handle, int unused);
    static native int zero(int unused);
    static native int initClass(Class c, int slot);

    /** Keeps the peer while its engine object may be handed out again. */
    static void keep(Object3D peer) {
        if (peer == null) return;
        synchronized (XOT) {
            for (int i = 0; i < XOTlength; i++)
                if (XOT[i] == peer) return;
            if (XOTlength == XOT.length) {
                Object3D[] grown = new Object3D[XOT.length * 2];
                System.arraycopy(XOT, 0, grown, 0, XOTlength);
                XOT = grown;
            }
            XOT[XOTlength++] = peer;
        }
    }

    /** Records a new peer; now and then the entries of collected peers go. */
    static void register(Object3D peer) {
        if (peer.swerveHandle == 0) return;
        synchronized (PEERS) {
            PEERS.put(new Integer(peer.swerveHandle), new WeakReference(peer));
            if (++registered % 64 != 0) return;
            Vector gone = new Vector();
            for (Enumeration e = PEERS.keys(); e.hasMoreElements();) {
                Object key = e.nextElement();
                if (((WeakReference) PEERS.get(key)).get() == null) gone.addElement(key);
            }
            for (int i = 0; i < gone.size(); i++) PEERS.remove(gone.elementAt(i));
        }
    }

    /** The live peer of a handle, or null. */
    private static Object3D registered(int handle) {
        synchronized (PEERS) {
            WeakReference r = (WeakReference) PEERS.get(new Integer(handle));
            Object3D o = r == null ? null : (Object3D) r.get();
            return o != null && o.swerveHandle == handle ? o : null;
        }
    }

    /** The engine handles of an array of objects (0 for null). */
    static int[] handles(Object3D[] objects) {
        if (objects == null) return null;
        int[] out = new int[objects.length];
        for (int i = 0; i < objects.length; i++)
            out[i] = objects[i] == null ? 0 : objects[i].swerveHandle;
        return out;
    }

    static void keepAll(Object3D[] objects) {
        if (objects == null) return;
        for (int i = 0; i < objects.length; i++) keep(objects[i]);
    }

    /** The Java object for an engine handle that carries a reference for the caller. */
    static Object3D peer(int handle) {
        if (handle == 0) return null;
        synchronized (XOT) {
            for (int i = 0; i < XOTlength; i++) {
                if (XOT[i] != null && XOT[i].swerveHandle == handle) {
                    releaseHandle(handle); // the peer holds one already
                    return XOT[i];
                }
            }
        }
        Object3D known = registered(handle);
        if (known != null) {
            releaseHandle(handle);
            keep(known);
            return known;
        }
        Object3D o;
        switch (objectType(handle, 0)) {
        case 1: o = new AnimationController(handle); break;
        case 2: o = new AnimationTrack(handle); break;
        case 3: o = new Appearance(handle); break;
        case 4: o = new Background(handle); break;
        case 5: o = new Camera(handle); break;
        case 6: o = new CompositingMode(handle); break;
        case 7: o = new Fog(handle); break;
        case 8: o = new PolygonMode(handle); break;
        case 9: o = new Group(handle); break;
        case 10: o = new Image2D(handle); break;
        case 11: o = new TriangleStripArray(handle); break;
        case 12: o = new Light(handle); break;
        case 13: o = new Material(handle); break;
        case 14: o = new Mesh(handle); break;
        case 15: o = new MorphingMesh(handle); break;
        case 16: o = new SkinnedMesh(handle); break;
        case 17: o = new Texture2D(handle); break;
        case 18: o = new Sprite3D(handle); break;
        case 19: o = new KeyframeSequence(handle); break;
        case 20: o = new VertexArray(handle); break;
        case 21: o = new VertexBuffer(handle); break;
        case 22: o = new World(handle); break;
        default:
            releaseHandle(handle);
            throw new IllegalStateException();
        }
        keep(o);
        return o;
    }
}
