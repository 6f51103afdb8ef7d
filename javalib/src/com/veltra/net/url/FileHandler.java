package com.veltra.net.url;

import java.io.IOException;
import java.net.URL;
import java.net.URLConnection;
import java.net.URLStreamHandler;

/** "file" URLs: the handset's own files. */
public final class FileHandler extends URLStreamHandler {
    protected URLConnection openConnection(URL u) throws IOException {
        return new FileConnection(u);
    }

    protected boolean hostsEqual(URL u1, URL u2) {
        String h1 = u1.getHost(), h2 = u2.getHost();
        boolean local1 = h1 == null || h1.length() == 0 || h1.equalsIgnoreCase("localhost");
        boolean local2 = h2 == null || h2.length() == 0 || h2.equalsIgnoreCase("localhost");
        return local1 && local2 || super.hostsEqual(u1, u2);
    }
}
