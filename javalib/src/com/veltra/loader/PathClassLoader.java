package com.veltra.loader;

/**
 * The loader of a program started with a class path: boot classes first, then the class files
 * that the runner reads from its class path. Its classes get a class loader's checks.
 */
public class PathClassLoader extends ClassLoader {
    public PathClassLoader() { super(null); }

    protected Class findClass(String name) throws ClassNotFoundException {
        Class c = findBootClass(name);
        if (c != null) return c;
        byte[] bytes = readClass(name);
        if (bytes == null) throw new ClassNotFoundException(name);
        return defineClass(name, bytes, 0, bytes.length, null);
    }

    private static native Class findBootClass(String name);
    private static native byte[] readClass(String name);
}
