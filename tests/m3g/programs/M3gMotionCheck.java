import javax.microedition.m3g.Loader;
import javax.microedition.m3g.Node;
import javax.microedition.m3g.Object3D;
import javax.microedition.m3g.RayIntersection;
import javax.microedition.m3g.VertexArray;
import javax.microedition.m3g.World;

/**
 * Scene files in hexadecimal, loaded and questioned by a little script of words in the
 * arguments; each question prints one line for the caller to recompute:
 *   load HEX                   the file's World becomes the scene
 *   time T                     animates the scene at world time T
 *   orient ID                  the orientation (angle, axis) of the node with the user ID
 *   pick LABEL OX OY OZ DX DY DZ
 *                              the nearest pick of the ray through the whole scene
 *   shorts|bytes ID FIRST COUNT LENGTH
 *                              VertexArray.get into an array of LENGTH elements that all hold 77
 *   setshorts|setbytes ID COUNT
 *                              VertexArray.set of COUNT vertices from an array of 24 elements
 */
public class M3gMotionCheck {
    static byte[] hex(String text) {
        byte[] out = new byte[text.length() / 2];
        for (int i = 0; i < out.length; i++)
            out[i] = (byte) Integer.parseInt(text.substring(2 * i, 2 * i + 2), 16);
        return out;
    }

    static String name(Throwable t) {
        return t.getClass().getName() + (t.getMessage() == null ? "" : ":" + t.getMessage());
    }

    static World world;
    static int time;

    static World load(String text) throws Exception {
        Object3D[] roots = Loader.load(hex(text), 0);
        for (int i = 0; i < roots.length; i++)
            if (roots[i] instanceof World) return (World) roots[i];
        throw new Exception("no world");
    }

    static void pick(String[] a, int at) {
        float[] r = new float[6];
        for (int i = 0; i < 6; i++) r[i] = Float.parseFloat(a[at + 1 + i]);
        RayIntersection ri = new RayIntersection();
        boolean hit = world.pick(-1, r[0], r[1], r[2], r[3], r[4], r[5], ri);
        StringBuffer out = new StringBuffer("pick " + a[at]);
        if (!hit) {
            System.out.println(out.append(" miss"));
            return;
        }
        out.append(" hit ").append(ri.getIntersected().getUserID()).append(' ')
            .append(ri.getSubmeshIndex()).append(' ').append(ri.getDistance()).append(' ')
            .append(ri.getTextureS(0)).append(' ').append(ri.getTextureT(0)).append(' ')
            .append(ri.getNormalX()).append(' ').append(ri.getNormalY()).append(' ')
            .append(ri.getNormalZ());
        System.out.println(out);
    }

    static void get(String[] a, int at, boolean shorts) {
        VertexArray va = (VertexArray) world.find(Integer.parseInt(a[at]));
        int first = Integer.parseInt(a[at + 1]), count = Integer.parseInt(a[at + 2]);
        int length = Integer.parseInt(a[at + 3]);
        short[] s = shorts && length >= 0 ? new short[length] : null;
        byte[] b = !shorts && length >= 0 ? new byte[length] : null;
        for (int i = 0; i < length; i++)
            if (shorts) s[i] = 77;
            else b[i] = 77;
        String thrown = "none";
        try {
            if (shorts) va.get(first, count, s);
            else va.get(first, count, b);
        } catch (Throwable t) {
            thrown = name(t);
        }
        StringBuffer out = new StringBuffer((shorts ? "shorts " : "bytes ") + a[at] + " " + first
                                            + " " + count + " " + length + " " + thrown + " :");
        for (int i = 0; i < length; i++) out.append(' ').append(shorts ? s[i] : b[i]);
        System.out.println(out);
    }

    static void set(String[] a, int at, boolean shorts) {
        VertexArray va = (VertexArray) world.find(Integer.parseInt(a[at]));
        int count = Integer.parseInt(a[at + 1]);
        String thrown = "none";
        try {
            if (shorts) va.set(0, count, new short[24]);
            else va.set(0, count, new byte[24]);
        } catch (Throwable t) {
            thrown = name(t);
        }
        System.out.println((shorts ? "setshorts " : "setbytes ") + a[at] + " " + count + " "
                           + thrown);
    }

    public static void main(String[] a) throws Exception {
        for (int at = 0; at < a.length;) {
            String word = a[at++];
            if (word.equals("load")) {
                world = load(a[at++]);
                time = 0;
            } else if (word.equals("time")) {
                time = Integer.parseInt(a[at++]);
                world.animate(time);
            } else if (word.equals("orient")) {
                int id = Integer.parseInt(a[at++]);
                float[] q = new float[4];
                ((Node) world.find(id)).getOrientation(q);
                System.out.println("orient " + id + " " + time + " " + q[0] + " " + q[1] + " "
                                   + q[2] + " " + q[3]);
            } else if (word.equals("pick")) {
                pick(a, at);
                at += 7;
            } else if (word.equals("shorts") || word.equals("bytes")) {
                get(a, at, word.equals("shorts"));
                at += 4;
            } else if (word.equals("setshorts") || word.equals("setbytes")) {
                set(a, at, word.equals("setshorts"));
                at += 2;
            } else {
                throw new Exception("unknown word " + word);
            }
        }
        System.out.println("done");
    }
}
