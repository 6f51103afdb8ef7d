package java.lang;

import java.security.ProtectionDomain;

/** A class loader; the VM calls loadClassInternal, addClass and checkPackageAccess by name. */
public abstract class ClassLoader {
    private ClassLoader parent;
    private Object classes;
    private static ClassLoader system;

    protected ClassLoader() { this(getSystemClassLoader()); }
    protected ClassLoader(ClassLoader parent) { this.parent = parent; }

    public static ClassLoader getSystemClassLoader() { return system; }
    public final ClassLoader getParent() { return parent; }

    protected abstract Class findClass(String name) throws ClassNotFoundException;
    protected final native Class findLoadedClass(String name);
    protected final native Class defineClass(String name, byte[] bytes, int offset, int length,
                                             ProtectionDomain domain);

    public Class loadClass(String name) throws ClassNotFoundException {
        Class c = findLoadedClass(name);
        if (c != null) return c;
        if (parent != null) {
            try {
                return parent.loadClass(name);
            } catch (ClassNotFoundException e) {
                // not the parent's: look here
            }
        }
        return findClass(name);
    }

    private synchronized Class loadClassInternal(String name) throws ClassNotFoundException {
        return loadClass(name);
    }

    void addClass(Class c) {}

    private void checkPackageAccess(Class c, ProtectionDomain domain) {}

    /** A native library of a loader; the VM asks it which class is loading one. */
    static class NativeLibrary {
        private static Class fromClass;

        static Class getFromClass() { return fromClass; }
    }
}
