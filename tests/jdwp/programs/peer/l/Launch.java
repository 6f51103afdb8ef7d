package l;

/**
 * Runs a class of package p through a class loader of its own, which reads the class files from
 * "debuggee/" of the application archive: classes of a class loader keep their line-number and
 * local-variable tables (those of the boot loader do not). Arguments: the class, then its own.
 */
public class Launch extends ClassLoader {
    Launch() {
        super(null);
    }

    protected Class findClass(String name) throws ClassNotFoundException {
        byte[] bytes = name.startsWith("p.")
            ? getSystemResourceBytes("debuggee/" + name.replace('.', '/') + ".class") : null;
        if (bytes == null) return findSystemClass(name);
        return defineClass(name, bytes, 0, bytes.length);
    }

    public static void main(String[] args) throws Exception {
        Class main = new Launch().loadClass(args[0]);
        String[] rest = new String[args.length - 1];
        System.arraycopy(args, 1, rest, 0, rest.length);
        main.getMethod("main", new Class[] {String[].class}).invoke(null, new Object[] {rest});
    }
}
