package r;

import java.security.PrivilegedAction;

public class DomainB implements PrivilegedAction {
    static Object context() { return Probe.stackContext(); }
    static Object[] classes() { return Probe.classContext(); }
    static int loaderDepth() { return Probe.loaderDepth(); }
    public Object run() { return context(); }
}
