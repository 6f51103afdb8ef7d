package java.lang;

import java.security.ProtectionDomain;

/** A class loader; the VM calls loadClassInternal, addClass and checkPackageAccess by name. */
public abstract class ClassLoader {
    private ClassLoader parent;
    private Object classes;
    private static ClassLoader system;
    private boolean defaultAssertions;
    private java.util.HashMap packageAssertions;
    private java.util.HashMap classAssertions;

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

    /** A resource of this loader's parents or of the class archive, or null. */
    public java.io.InputStream getResourceAsStream(String name) {
        if (parent != null) return parent.getResourceAsStream(name);
        return getSystemResourceAsStream(name);
    }
    /** A resource of the parents, of the class archive, or of findResource; null when none has it. */
    public java.net.URL getResource(String name) {
        java.net.URL u = parent != null ? parent.getResource(name) : getSystemResource(name);
        return u != null ? u : findResource(name);
    }

    public final java.util.Enumeration getResources(String name) throws java.io.IOException {
        java.util.Vector v = new java.util.Vector();
        java.net.URL u = parent != null ? parent.getResource(name) : getSystemResource(name);
        if (u != null) v.addElement(u);
        for (java.util.Enumeration e = findResources(name); e.hasMoreElements();) v.addElement(e.nextElement());
        return v.elements();
    }

    protected java.net.URL findResource(String name) { return null; }

    protected java.util.Enumeration findResources(String name) throws java.io.IOException {
        return new java.util.Vector().elements();
    }

    /** A resource of the class archive as a "resource:" URL, or null. */
    public static java.net.URL getSystemResource(String name) {
        if (getBootResource(name) == null) return null;
        try {
            return new java.net.URL("resource", "", -1, "/" + name);
        } catch (java.net.MalformedURLException e) {
            return null;
        }
    }

    public static java.util.Enumeration getSystemResources(String name) throws java.io.IOException {
        java.util.Vector v = new java.util.Vector();
        java.net.URL u = getSystemResource(name);
        if (u != null) v.addElement(u);
        return v.elements();
    }

    public static java.io.InputStream getSystemResourceAsStream(String name) {
        byte[] bytes = getBootResource(name);
        return bytes == null ? null : new java.io.ByteArrayInputStream(bytes);
    }

    public synchronized void setDefaultAssertionStatus(boolean enabled) { defaultAssertions = enabled; }
    /** Assertions of a package and its subpackages (null: the unnamed package). */
    public synchronized void setPackageAssertionStatus(String packageName, boolean enabled) {
        if (packageAssertions == null) packageAssertions = new java.util.HashMap();
        packageAssertions.put(packageName, Boolean.valueOf(enabled));
    }
    public synchronized void setClassAssertionStatus(String className, boolean enabled) {
        if (classAssertions == null) classAssertions = new java.util.HashMap();
        classAssertions.put(className, Boolean.valueOf(enabled));
    }
    public synchronized void clearAssertionStatus() {
        defaultAssertions = false;
        packageAssertions = null;
        classAssertions = null;
    }

    /** The class's own setting, else its innermost package's, else the default. */
    synchronized boolean desiredAssertionStatus(String className) {
        if (classAssertions != null) {
            Boolean b = (Boolean) classAssertions.get(className);
            if (b != null) return b.booleanValue();
        }
        if (packageAssertions != null) {
            String name = className;
            for (int dot = name.lastIndexOf('.'); ; dot = name.lastIndexOf('.')) {
                name = dot < 0 ? null : name.substring(0, dot);
                Boolean b = (Boolean) packageAssertions.get(name);
                if (b != null) return b.booleanValue();
                if (name == null) break;
            }
        }
        return defaultAssertions;
    }

    private void checkPackageAccess(Class c, ProtectionDomain domain) {}

    /** A native library of a loader; the VM asks it which class is loading one. */
    static class NativeLibrary {
        private static Class fromClass;

        static Class getFromClass() { return fromClass; }
    }
}
