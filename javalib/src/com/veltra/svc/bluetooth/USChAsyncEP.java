package com.veltra.svc.bluetooth;

/**
 * An endpoint of an upstream channel: the object that names one asynchronous operation or one
 * L2CAP or RFCOMM channel to the service, and that comes back in the events about it. Whoever
 * starts an operation keeps its endpoint until the operation is over.
 */
public class USChAsyncEP {
    private final String name;

    public USChAsyncEP(String name) { this.name = name; }

    public String toString() { return "endpoint " + name; }
}
