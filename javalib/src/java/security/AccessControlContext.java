package java.security;

/** Words 0 to 2 are filled by the VM: the domains, the privileged flag and its context. */
public final class AccessControlContext {
    private ProtectionDomain[] context;               // 0
    private boolean privileged;                       // 1
    private AccessControlContext privilegedContext;   // 2

    public AccessControlContext(ProtectionDomain[] context) { this.context = context; }
}
