package com.veltra.net.url;

import java.io.IOException;
import java.net.URL;
import java.net.URLConnection;
import java.net.URLStreamHandler;

/** "http" URLs: port 80, connections over the stack's TCP. */
public final class HttpHandler extends URLStreamHandler {
    protected URLConnection openConnection(URL u) throws IOException {
        return new HttpConnection(u);
    }

    protected int getDefaultPort() { return 80; }
}
