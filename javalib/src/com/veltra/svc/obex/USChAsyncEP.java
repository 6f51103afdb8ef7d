package com.veltra.svc.obex;

/**
 * An endpoint of an upstream channel: the object that names one client operation to the OBEX
 * service and comes back in the events about it. Whoever starts an operation keeps its endpoint
 * until the operation is over.
 */
public class USChAsyncEP {
    private final String name;

    public USChAsyncEP(String name) { this.name = name; }

    public String toString() { return "endpoint " + name; }
}
