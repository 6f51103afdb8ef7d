package com.veltra.net;

/** The IGMP protocol as an object of its own (made bare by Protocols). */
public final class IGMP {
    private IGMP() {}
}
