package javax.crypto;

public class IllegalBlockSizeException extends java.security.GeneralSecurityException {
    public IllegalBlockSizeException() {}
    public IllegalBlockSizeException(String msg) { super(msg); }
}
