package java.security;

public class KeyException extends GeneralSecurityException {
    public KeyException() {}
    public KeyException(String msg) { super(msg); }
}
