package java.lang;

/** The checks of privileged operations; the natives read word 1, set once the manager is made. */
public class SecurityManager {
    private Object context;        // 0
    private boolean initialized;   // 1

    public SecurityManager() { initialized = true; }

    protected native Class[] getClassContext();
    private native ClassLoader currentClassLoader0();
    private native Class currentLoadedClass0();
    protected native int classDepth(String name);
    private native int classLoaderDepth0();

    protected ClassLoader currentClassLoader() { return currentClassLoader0(); }
    protected Class currentLoadedClass() { return currentLoadedClass0(); }
    protected int classLoaderDepth() { return classLoaderDepth0(); }
    protected boolean inClass(String name) { return classDepth(name) >= 0; }
    protected boolean inClassLoader() { return currentClassLoader() != null; }
}
