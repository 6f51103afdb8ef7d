package com.veltra.os;

/**
 * The kernel's power-managed devices: their information, handles, and the state locks that hold
 * a device at a power level until they are released.
 */
public final class DeviceManager {
    private DeviceManager() {}

    /** Fills info from the device with this id; false (info unchanged) when there is none. */
    public static native boolean getDeviceInfo(int id, DeviceInfo info);
    /** Fills info from the device at this position of the device list; false when none. */
    public static native boolean getDeviceInfoAt(int index, DeviceInfo info);
    /** The handle of the device with this id, 0 when it is not registered. */
    public static native int getDevice(int id);
    /** The driver context of a device handle; 0 for a handle that names no device. */
    public static native int getDeviceContext(int handle);
    public static native int getDeviceCount();
    /**
     * Holds the device at the level (0-100) with a state lock named by the holder, until
     * {@link #unlockDevice}; false when there is no such device.
     */
    public static native boolean lockDevice(int id, int level, String holder);
    /** Releases the newest state lock; false when none was held or there is no such device. */
    public static native boolean unlockDevice(int id);
    /** Asks the device to go to the level (0-100); false when there is no such device. */
    public static native boolean changeDeviceLevel(int id, int level);
}
