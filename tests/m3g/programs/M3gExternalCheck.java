import java.io.FileOutputStream;
import java.io.IOException;
import java.lang.reflect.Method;
import javax.microedition.m3g.Image2D;
import javax.microedition.m3g.Loader;
import javax.microedition.m3g.Object3D;
import javax.microedition.m3g.Texture2D;

/**
 * M3gExternalCheck DIR NAME=HEX...: writes each file into DIR, then loads each by name and
 * prints "NAME DESCRIPTION" of its one root (an Image2D with its planes, a Texture2D with its
 * image) or of the exception; scene files are also loaded from their bytes ("bytes:NAME").
 */
public class M3gExternalCheck {
    static byte[] hex(String s) {
        byte[] out = new byte[s.length() / 2];
        for (int i = 0; i < out.length; i++)
            out[i] = (byte) Integer.parseInt(s.substring(2 * i, 2 * i + 2), 16);
        return out;
    }

    static String planes(Image2D image) throws Exception {
        Method op3 = Object3D.class.getDeclaredMethod("op3", new Class[] {int.class, byte[].class});
        op3.setAccessible(true);
        int n = image.getWidth() * image.getHeight();
        byte[] colour = new byte[2 * n], alpha = new byte[n];
        op3.invoke(image, new Object[] {new Integer(0), colour});
        op3.invoke(image, new Object[] {new Integer(1), alpha});
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < n; i++) {
            int c = (colour[2 * i] & 0xFF) | (colour[2 * i + 1] & 0xFF) << 8;
            b.append(i == 0 ? "" : " ").append(Integer.toHexString(c)).append('/')
             .append(Integer.toHexString(alpha[i] & 0xFF));
        }
        return b.toString();
    }

    static String describe(Object3D o) throws Exception {
        if (o instanceof Image2D) {
            Image2D i = (Image2D) o;
            return "Image2D " + i.getFormat() + " " + i.getWidth() + " " + i.getHeight() + " "
                + planes(i);
        }
        if (o instanceof Texture2D) return "Texture2D " + describe(((Texture2D) o).getImage());
        return o == null ? "null" : o.getClass().getName();
    }

    static String outcome(Object3D[] roots) throws Exception {
        return roots.length == 1 ? describe(roots[0]) : "roots " + roots.length;
    }

    public static void main(String[] args) throws Exception {
        String dir = args[0];
        for (int i = 1; i < args.length; i++) {
            int eq = args[i].indexOf('=');
            FileOutputStream out = new FileOutputStream(dir + args[i].substring(0, eq));
            out.write(hex(args[i].substring(eq + 1)));
            out.close();
        }
        for (int i = 1; i < args.length; i++) {
            String name = args[i].substring(0, args[i].indexOf('='));
            String result;
            try {
                result = outcome(Loader.load("file:" + dir + name));
            } catch (IOException e) {
                result = "IOException '" + (e.getMessage() == null ? "" : e.getMessage()) + "'";
            }
            System.out.println(name + " " + result);
            if (!name.endsWith(".m3g")) continue;
            try {
                result = outcome(Loader.load(hex(args[i].substring(args[i].indexOf('=') + 1)), 0));
            } catch (IOException e) {
                result = "IOException '" + (e.getMessage() == null ? "" : e.getMessage()) + "'";
            }
            System.out.println("bytes:" + name + " " + result);
        }
    }
}
