package com.veltra.svc.klvn;

/**
 * What the browser suite asks about the device: its client id, which the
 * platform sets once it knows it (none until then).
 */
public final class DeviceAttributes {
    private static byte[] sClientId;

    private DeviceAttributes() {
    }

    /** The client id's bytes, or null while the platform has set none. */
    public static synchronized byte[] getClientId() {
        return sClientId;
    }

    public static synchronized void setClientId(byte[] id) {
        sClientId = id == null ? null : (byte[]) id.clone();
    }
}
