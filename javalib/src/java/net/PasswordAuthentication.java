package java.net;

/** A user name and a password; the password array is a copy the holder may clear. */
public final class PasswordAuthentication {
    private final String userName;
    private final char[] password;

    public PasswordAuthentication(String userName, char[] password) {
        this.userName = userName;
        this.password = (char[]) password.clone();
    }

    public String getUserName() { return userName; }
    public char[] getPassword() { return password; }
}
