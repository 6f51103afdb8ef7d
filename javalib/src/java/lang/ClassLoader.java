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
    protected final Class defineClass(String name, byte[] bytes, int offset, int length,
                                      ProtectionDomain domain) {
        return defineClass0(name, bytes, offset, length, domain);
    }
    protected final Class defineClass(String name, byte[] bytes, int offset, int length) {
        return defineClass0(name, bytes, offset, length, null);
    }
    protected final void resolveClass(Class c) { resolveClass0(c); }
    protected final Class findSystemClass(String name) throws ClassNotFoundException {
        Class c = findBootstrapClass(name);
        if (c == null) throw new ClassNotFoundException(name);
        return c;
    }
    /** The bytes of a resource of the class archive, or null. */
    public static byte[] getSystemResourceBytes(String name) { return getBootResource(name); }

    private native Class defineClass0(String name, byte[] bytes, int offset, int length,
                                      ProtectionDomain domain);
    private native void resolveClass0(Class c);
    private native Class findBootstrapClass(String name) throws ClassNotFoundException;
    /** The class loader of the caller of the method that calls this. */
    static native ClassLoader getCallerClassLoader();
    private static native byte[] getBootResource(String name);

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
