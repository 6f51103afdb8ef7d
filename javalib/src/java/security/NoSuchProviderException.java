package java.security;

public class NoSuchProviderException extends GeneralSecurityException {
    public NoSuchProviderException() {}
    public NoSuchProviderException(String msg) { super(msg); }
}
