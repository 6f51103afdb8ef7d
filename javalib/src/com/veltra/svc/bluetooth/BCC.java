package com.veltra.svc.bluetooth;

import com.veltra.svc.bluetooth.result.ArrayRes;
import com.veltra.svc.bluetooth.result.L2CAPRes;
import com.veltra.svc.bluetooth.result.ObjectRes;
import com.veltra.svc.bluetooth.result.StringRes;
import javax.bluetooth.RemoteDevice;

/**
 * The Bluetooth control: every call of the Java Bluetooth API into the Bluetooth service. An
 * address is six bytes, least significant first; a queue is the identifier of an
 * {@link UpStrChannel}; an endpoint names the operation or channel. Calls that start something
 * report later as events on the queue; the others answer a result (status 0 success) or an int.
 */
public final class BCC {
    // Start-up, the local device, inquiries and device discoveries.
    public static native int initBluetooth();
    /** The dial-up modem service and the audio gateway's roles; 0. */
    public static native int startSerialProfiles();
    public native int btNoOp(int value);
    public static native int disconnectAllLinks();
    public native int setScanModes(int connectable, int discoverable);
    public native int setLocalName(String name);
    public native int setLocalDeviceClass(int deviceClass);
    public static native int btZero();
    public native StringRes getLocalName();
    public native StringRes getLocalAddress();
    public native ObjectRes getLocalDeviceClass();
    public native BluetoothResult setDiscoverable(int accessMode);
    public native BluetoothResult startInquiry(int queue, int accessCode, USChAsyncEP endpoint);
    public native BluetoothResult cancelInquiry(int queue, USChAsyncEP endpoint);
    public native int startDeviceDiscovery(int queue, int unknownOnly, USChAsyncEP endpoint,
                                           int classMask);
    public native int cancelDeviceDiscovery(int queue, USChAsyncEP endpoint);
    public native String getLocalServiceName(int handle);
    public native int profileFlag(int index);
    public static native RemoteDevice newRemoteDevice(String address);
    public static native void dumpBluetoothState();
    public native void stackProfiling(int command);

    // Remote devices, the device store, pairing and security.
    public native StringRes getRemoteName(byte[] address, int askDevice);
    public native ArrayRes listStoredDevices();
    public native BluetoothResult getStoredFlag(byte[] address);
    public native BluetoothResult getLinkState(byte[] address);
    public native BluetoothResult isChannelAuthorized(int queue, int channelKind, byte[] address,
                                                      USChAsyncEP endpoint);
    public native BluetoothResult getLinkFlag(byte[] address);
    public native BluetoothResult authenticateLink(byte[] address);
    public native BluetoothResult setLinkEncryption(int on, byte[] address);
    public native int subscribeServiceNode(byte[] address, int node, int queue, USChAsyncEP endpoint);
    public native int unsubscribeServiceNode(byte[] address, int node, int queue,
                                             USChAsyncEP endpoint);
    public native int pairDevice(byte[] address);
    public native int replyPin(int queue, String pin, byte[] address, USChAsyncEP endpoint);
    public native int replyAuthorization(byte[] address, int node, int accept);
    public native int deleteStoredDevice(byte[] address);
    public native int getStoredDeviceClass(byte[] address);
    public native short[] getStoredValues(byte[] address);
    public native int setStoredName(byte[] address, String name);
    public native int setStoredFlag(byte[] address, int set);
    public native int getRequestServiceRecord(byte[] address, int node);
    public native int getConnectionState(byte[] address);

    // Service discovery and the handset's own service records.
    public native BluetoothResult searchServices(int queue, int[] attributes, byte[] uuids,
                                                 byte[] address, USChAsyncEP endpoint);
    public native BluetoothResult cancelServiceSearch(int queue, int transaction);
    public native ArrayRes getServiceAttributes(int handle, int[] attributes, byte[] address);
    public native BluetoothResult addServiceRecord(int serviceClasses, byte[] record);
    public native BluetoothResult updateServiceRecord(int serviceClasses, int handle, byte[] record);
    public native BluetoothResult removeServiceRecord(int unused, int handle);

    // L2CAP channels (security: bit 0 authenticate, 1 encrypt, 2 authorize, 3 master).
    public native L2CAPRes l2capConnect(int queue, int psm, int security, int receiveMtu,
                                        int transmitMtu, byte[] address, USChAsyncEP endpoint);
    public native BluetoothResult l2capServerOpen(int queue, int security, int receiveMtu,
                                                  int transmitMtu, USChAsyncEP endpoint);
    public native L2CAPRes l2capAccept(int queue, USChAsyncEP endpoint, USChAsyncEP server);
    public native BluetoothResult l2capClose(int queue, USChAsyncEP endpoint);
    public native BluetoothResult l2capServerClose(int queue, USChAsyncEP endpoint);
    public native int l2capGetMtu(int queue, int outbound, USChAsyncEP endpoint);
    public native int l2capSend(int queue, byte[] data, int length, USChAsyncEP endpoint);
    public native int l2capReceive(int queue, byte[] buffer, USChAsyncEP endpoint);
    public native int l2capReady(int queue, USChAsyncEP endpoint);

    // RFCOMM channels: ints are counts or bytes, -2 no open channel, -3 refused.
    public native BluetoothResult rfcommConnect(int queue, int channel, int security,
                                                byte[] address, USChAsyncEP endpoint);
    public native BluetoothResult rfcommServerOpen(int queue, int security, USChAsyncEP endpoint);
    public native ObjectRes rfcommAccept(int queue, USChAsyncEP endpoint, USChAsyncEP server);
    public native BluetoothResult rfcommClose(int queue, USChAsyncEP endpoint);
    public native BluetoothResult rfcommServerClose(int queue, USChAsyncEP endpoint);
    public native BluetoothResult channelExists(int queue, USChAsyncEP endpoint);
    public native int rfcommWriteByte(int queue, int value, USChAsyncEP endpoint);
    public native int rfcommWrite(int queue, byte[] data, USChAsyncEP endpoint);
    public native int rfcommWriteRange(int queue, byte[] data, int offset, int length,
                                       USChAsyncEP endpoint);
    public native int rfcommCheck(int queue, USChAsyncEP endpoint);
    public native int rfcommReadByte(int queue, USChAsyncEP endpoint);
    public native int rfcommRead(int queue, byte[] buffer, USChAsyncEP endpoint);
    public native int rfcommReadRange(int queue, byte[] buffer, int offset, int length,
                                      USChAsyncEP endpoint);
    public native int rfcommAvailable(int queue, USChAsyncEP endpoint);
    public native int rfcommSkip(int queue, int count, USChAsyncEP endpoint);
}
