import java.lang.reflect.Field;
import java.lang.reflect.Method;

import javax.microedition.m3g.Camera;
import javax.microedition.m3g.Group;
import javax.microedition.m3g.Object3D;
import javax.microedition.m3g.VertexArray;
import javax.microedition.m3g.World;

/**
 * The finalizers' walk of the peer table, reached through reflection: a peer that is the only
 * holder of its engine object leaves the table and the last entry takes its place; peers of
 * objects the engine refers to stay. A second engine start changes nothing. One line a check.
 */
public class PeerTableCheck {
    static Class engine;

    static Field field(Class c, String name) throws Exception {
        Field f = c.getDeclaredField(name);
        f.setAccessible(true);
        return f;
    }

    static Object call(String name, Class[] types, Object[] args) throws Exception {
        Method m = engine.getDeclaredMethod(name, types);
        m.setAccessible(true);
        return m.invoke(null, args);
    }

    static int type(Object3D o, int handle) throws Exception {
        return ((Integer) call("objectType", new Class[] {int.class, int.class},
                               new Object[] {new Integer(handle), new Integer(0)})).intValue();
    }

    /** What setting one vertex of va raises while its handle field holds h. */
    static String thrown(VertexArray va, int h, int unused) throws Exception {
        Field handle = field(Object3D.class, "swerveHandle");
        int own = handle.getInt(va);
        handle.setInt(va, h);
        try {
            va.set(0, 1, new short[3]);
            return "none";
        } catch (RuntimeException e) {
            return e.getClass().getName();
        } finally {
            handle.setInt(va, own);
        }
    }

    public static void main(String[] args) throws Exception {
        engine = Class.forName("javax.microedition.m3g.Engine");
        Field xot = field(engine, "XOT"), length = field(engine, "XOTlength");
        Field clean = field(engine, "cleanPeerTable");
        Field handle = field(Object3D.class, "swerveHandle");
        World world = new World();
        Camera held = new Camera();
        Camera alsoHeld = new Camera();
        Group alone = new Group();
        Object3D[] table = (Object3D[]) xot.get(null);
        for (int i = 0; i < table.length; i++) table[i] = null;
        length.setInt(null, 0);
        clean.setBoolean(null, false);
        call("keep", new Class[] {Object3D.class}, new Object[] {alone}); // only its peer holds it
        world.addChild(held); // the world holds these too
        world.addChild(alsoHeld);
        System.out.println("peers before " + length.getInt(null));
        VertexArray gone = new VertexArray(1, 3, 2);
        VertexArray other = new VertexArray(1, 3, 2); // made first, so it cannot reuse gone's block
        int h = handle.getInt(gone);
        Method finalize = Object3D.class.getDeclaredMethod("finalize", new Class[0]);
        finalize.setAccessible(true);
        finalize.invoke(gone, new Object[0]);
        System.out.println("finalized handle " + handle.getInt(gone) + " type " + type(gone, h)
                           + " clean " + clean.getBoolean(null));
        table = (Object3D[]) xot.get(null);
        System.out.println("peers after " + length.getInt(null) + " first " + (table[0] == alsoHeld)
                           + " second " + (table[1] == held) + " third " + (table[2] == null));
        // Handles that name no live object, or one of another class, are refused.
        System.out.println("finalized object used " + thrown(gone, 0, 0));
        System.out.println("dead handle " + thrown(other, h, 0));
        System.out.println("stray word " + thrown(other, handle.getInt(other) + 4, 0));
        System.out.println("camera's handle " + thrown(other, handle.getInt(held), 0));
        System.out.println("own handle " + thrown(other, handle.getInt(other), 1));
        try {
            world.setActiveCamera(null);
            System.out.println("null camera none");
        } catch (RuntimeException e) {
            System.out.println("null camera " + e.getClass().getName());
        }
        call("initEngine", new Class[0], new Object[0]);
        System.out.println("after a second start " + type(held, handle.getInt(held)));
    }
}
