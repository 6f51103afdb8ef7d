package java.net;

/** Parses URI text into a URI's components, with the index of the first fault on failure. */
final class URIParser {
    private final URI target;
    private final String input;
    private final int n;
    private boolean requireServer;

    private String scheme, ssp, authority, userInfo, host, path, query, fragment;
    private int port = -1;

    URIParser(URI target, String s) {
        if (s == null) throw new NullPointerException();
        this.target = target;
        this.input = s;
        this.n = s.length();
    }

    private URISyntaxException fail(String reason, int index) {
        return new URISyntaxException(input, reason, index);
    }

    private URISyntaxException expecting(String what, int index) {
        return fail("Expected " + what, index);
    }

    private char at(int i) { return input.charAt(i); }

    /** The index of the first of the characters in [from, to) that is in stops, or to. */
    private int find(int from, int to, String stops) {
        for (int i = from; i < to; i++)
            if (stops.indexOf(at(i)) >= 0) return i;
        return to;
    }

    /** The end of the run from [from, to) whose characters (and escape pairs) are in the set. */
    private int run(int from, int to, String set) {
        int i = from;
        while (i < to) {
            char c = at(i);
            if (c == '%' && set.indexOf('%') >= 0) {
                if (i + 2 < to && URIQuote.hex(at(i + 1)) >= 0 && URIQuote.hex(at(i + 2)) >= 0) {
                    i += 3;
                    continue;
                }
                return i;
            }
            if (!URIQuote.in(c, set)) return i;
            i++;
        }
        return i;
    }

    private void check(int from, int to, String set, String what) throws URISyntaxException {
        int i = run(from, to, set);
        if (i < to) {
            if (at(i) == '%' && set.indexOf('%') >= 0) throw fail("Malformed escape pair", i);
            throw fail("Illegal character in " + what, i);
        }
    }

    void parse(boolean server) throws URISyntaxException {
        requireServer = server;
        int p = 0;
        int colon = find(0, n, "/?#:");
        if (colon < n && at(colon) == ':') {
            if (colon == 0) throw expecting("scheme name", 0);
            if (!URIQuote.in(at(0), URIQuote.ALPHA)) throw fail("Illegal character in scheme name", 0);
            check(1, colon, URIQuote.SCHEME, "scheme name");
            scheme = input.substring(0, colon);
            p = colon + 1;
            if (p == n) throw expecting("scheme-specific part", p);
            if (at(p) != '/') {
                int hash = find(p, n, "#");
                if (hash == p) throw expecting("scheme-specific part", p);
                check(p, hash, URIQuote.URIC, "opaque part");
                ssp = input.substring(p, hash);
                if (hash < n) {
                    check(hash + 1, n, URIQuote.URIC, "fragment");
                    fragment = input.substring(hash + 1);
                }
                target.set(scheme, ssp, null, null, null, -1, null, null, fragment, input);
                return;
            }
        }
        int hash = find(p, n, "#");
        hierarchical(p, hash);
        ssp = input.substring(p, hash);
        if (hash < n) {
            check(hash + 1, n, URIQuote.URIC, "fragment");
            fragment = input.substring(hash + 1);
        }
        target.set(scheme, ssp, authority, userInfo, host, port, path, query, fragment, input);
    }

    private void hierarchical(int p, int end) throws URISyntaxException {
        if (p + 1 < end && at(p) == '/' && at(p + 1) == '/') {
            p += 2;
            int q = find(p, end, "/?");
            if (q > p) parseAuthority(p, q);
            else if (q >= n) throw expecting("authority", p);
            p = q;
        }
        int q = find(p, end, "?");
        check(p, q, URIQuote.PATH, "path");
        path = input.substring(p, q);
        if (q < end) {
            check(q + 1, end, URIQuote.URIC, "query");
            query = input.substring(q + 1, end);
        }
    }

    private void parseAuthority(int p, int end) throws URISyntaxException {
        boolean serverChars = run(p, end, URIQuote.SERVER) == end;
        boolean regChars = run(p, end, URIQuote.REG_NAME) == end;
        if (regChars && !serverChars) {
            if (requireServer) throw fail("Illegal character in authority", run(p, end, URIQuote.SERVER));
            authority = input.substring(p, end);
            return;
        }
        URISyntaxException failure = null;
        if (serverChars) {
            try {
                parseServer(p, end);
                authority = input.substring(p, end);
                return;
            } catch (URISyntaxException x) {
                userInfo = null;
                host = null;
                port = -1;
                if (requireServer) throw x;
                failure = x;
            }
        }
        if (regChars) {
            authority = input.substring(p, end);
            return;
        }
        if (failure != null) throw failure;
        throw fail("Illegal character in authority", run(p, end, URIQuote.REG_NAME));
    }

    private void parseServer(int p, int end) throws URISyntaxException {
        int at = input.indexOf('@', p);
        if (at >= p && at < end) {
            check(p, at, URIQuote.USERINFO, "user info");
            userInfo = input.substring(p, at);
            p = at + 1;
        }
        int q;
        if (p < end && at(p) == '[') {
            int close = find(p + 1, end, "]");
            if (close >= end) throw expecting("closing bracket for IPv6 address", close);
            int scope = find(p + 1, close, "%");
            if (Inet6Address.parse(input.substring(p + 1, scope)) == null) throw fail("Malformed IPv6 address", p + 1);
            if (scope < close) {
                // a zone after "%25": letters, digits and escapes
                if (scope + 3 >= close || !input.startsWith("%25", scope)) throw fail("Malformed IPv6 address", scope);
                check(scope + 3, close, URIQuote.UNRESERVED + URIQuote.ESCAPED, "scope id");
            }
            host = input.substring(p, close + 1);
            q = close + 1;
        } else {
            q = hostname(p, end);
        }
        if (q < end && at(q) == ':') {
            int digits = run(q + 1, end, URIQuote.DIGIT);
            if (digits < end) throw fail("Illegal character in port number", digits);
            if (digits > q + 1) {
                try {
                    port = Integer.parseInt(input.substring(q + 1, digits));
                } catch (NumberFormatException e) {
                    throw fail("Malformed port number", q + 1);
                }
            }
            q = digits;
        }
        if (q < end) throw expecting("port number", q);
    }

    /** A dotted quad or host name from p; its end. */
    private int hostname(int p, int end) throws URISyntaxException {
        int i = p, lastLabel = -1;
        while (i < end) {
            int label = i;
            while (i < end && URIQuote.in(at(i), URIQuote.ALPHANUM + "-")) i++;
            if (i == label) break;
            if (at(label) == '-') throw fail("Illegal character in hostname", label);
            if (at(i - 1) == '-') throw fail("Illegal character in hostname", i - 1);
            lastLabel = label;
            if (i < end && at(i) == '.') i++;
            else break;
        }
        if (i < end && at(i) != ':') throw fail("Illegal character in hostname", i);
        if (lastLabel < 0) throw expecting("hostname", p);
        String text = input.substring(p, i);
        boolean quad = InetAddress.parseDotted(text.endsWith(".") ? "x" : text) >= 0;
        if (!quad && !URIQuote.in(at(lastLabel), URIQuote.ALPHA))
            throw fail("Illegal character in hostname", lastLabel);
        host = text;
        return i;
    }
}
