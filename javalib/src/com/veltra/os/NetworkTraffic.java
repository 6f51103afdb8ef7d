package com.veltra.os;

/** The network traffic event object: 1 while packets flow on the modem's packet links. */
public final class NetworkTraffic {
    private NetworkTraffic() {}

    public static native NetworkTraffic createInstance();
    public static native int getStatus();
}
