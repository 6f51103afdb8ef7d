package com.veltra.svc.bluetooth.result;

import com.veltra.svc.bluetooth.BCC;
import com.veltra.svc.bluetooth.BluetoothResult;

/**
 * A result carrying an array: reply bytes, or the address texts of the stored devices (made
 * without a constructor: the array is its only field set).
 */
public class ArrayRes extends BluetoothResult {
    /** The fourth instance word, after those of the result. */
    public Object array;

    public ArrayRes(BCC control, int status, byte[] bytes) {
        super(control, status);
        this.array = bytes;
    }

    public byte[] bytes() { return array instanceof byte[] ? (byte[]) array : null; }

    public String[] texts() { return array instanceof String[] ? (String[]) array : null; }
}
