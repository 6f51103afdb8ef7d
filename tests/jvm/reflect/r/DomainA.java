package r;

/** Two frames of one protection domain above a frame of another. */
public class DomainA {
    public static Object twice() { return once(); }
    static Object once() { return DomainB.context(); }
    public static Object privileged() { return Actions.contextInAction(); }
    public static Object[] classes() { return DomainB.classes(); }
    public static int loaderDepth() { return DomainB.loaderDepth(); }
    public static int depthOf(String name) { return Probe.depthOf(name); }
    public static Object make(Class c) { return Probe.newInstanceOf(c); }
    public static int systemPrivileged() { return Probe.systemPrivileged(); }
}
