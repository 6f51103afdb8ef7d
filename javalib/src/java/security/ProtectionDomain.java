package java.security;

/** The domain of the classes of one code source. */
public class ProtectionDomain {
    private Object codeSource;
    private Object permissions;

    public ProtectionDomain(Object codeSource, Object permissions) {
        this.codeSource = codeSource;
        this.permissions = permissions;
    }
}
