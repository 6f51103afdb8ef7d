package com.veltra.os;

/** What the kernel's device list says of one device (filled by the DeviceManager by position). */
public class DeviceInfo {
    /** The device's parent or class number. */
    public int order;        // 0
    public int id;           // 1
    /** The power level, 0-100. */
    public int level;        // 2
    public String name;      // 3
    /** State locks held on the device. */
    public int lockCount;    // 4
    /** The level that waits for the locks to go (only set while locks are held). */
    public int pendingLevel; // 5
    /** The holders of the state locks, newest first, separated by blanks (only set while held). */
    public String holders;   // 6
    /** Seconds since the device's last recorded activity. */
    public int idleSeconds;  // 7
}
