package java.net;

/** Asks the program's authenticator, if one is set, for a user name and password. */
public abstract class Authenticator {
    private static Authenticator theAuthenticator;

    private String requestingHost;
    private InetAddress requestingSite;
    private int requestingPort;
    private String requestingProtocol;
    private String requestingPrompt;
    private String requestingScheme;

    public Authenticator() {}

    public static synchronized void setDefault(Authenticator a) {
        theAuthenticator = a;
    }

    public static PasswordAuthentication requestPasswordAuthentication(InetAddress addr, int port, String protocol,
                                                                       String prompt, String scheme) {
        return requestPasswordAuthentication(null, addr, port, protocol, prompt, scheme);
    }

    public static PasswordAuthentication requestPasswordAuthentication(String host, InetAddress addr, int port,
                                                                       String protocol, String prompt,
                                                                       String scheme) {
        Authenticator a;
        synchronized (Authenticator.class) {
            a = theAuthenticator;
        }
        if (a == null) return null;
        synchronized (a) {
            a.requestingHost = host;
            a.requestingSite = addr;
            a.requestingPort = port;
            a.requestingProtocol = protocol;
            a.requestingPrompt = prompt;
            a.requestingScheme = scheme;
            return a.getPasswordAuthentication();
        }
    }

    protected final String getRequestingHost() { return requestingHost; }
    protected final InetAddress getRequestingSite() { return requestingSite; }
    protected final int getRequestingPort() { return requestingPort; }
    protected final String getRequestingProtocol() { return requestingProtocol; }
    protected final String getRequestingPrompt() { return requestingPrompt; }
    protected final String getRequestingScheme() { return requestingScheme; }

    protected PasswordAuthentication getPasswordAuthentication() { return null; }
}
