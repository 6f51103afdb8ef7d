package java.net;

import java.util.Vector;

/** Normalization of a hierarchical URI's path: "." and "seg/.." segments and repeated slashes go. */
final class URIPath {
    private URIPath() {}

    static String normalize(String path) {
        int n = path.length();
        boolean absolute = n > 0 && path.charAt(0) == '/';
        Vector out = new Vector();
        boolean trailing = n > 0 && path.charAt(n - 1) == '/';
        int i = 0;
        while (i < n) {
            while (i < n && path.charAt(i) == '/') i++;
            if (i >= n) break;
            int end = path.indexOf('/', i);
            if (end < 0) end = n;
            String seg = path.substring(i, end);
            boolean last = end >= n || path.substring(end).replace('/', ' ').trim().length() == 0;
            if (seg.equals(".")) {
                if (last) trailing = true;
            } else if (seg.equals("..") && out.size() > 0 && !"..".equals(out.lastElement())) {
                out.removeElementAt(out.size() - 1);
                if (last) trailing = true;
            } else {
                out.addElement(seg);
            }
            i = end;
        }
        StringBuffer b = new StringBuffer(n);
        if (absolute) b.append('/');
        for (int k = 0; k < out.size(); k++) {
            if (k > 0) b.append('/');
            b.append((String) out.elementAt(k));
        }
        if (trailing && out.size() > 0) b.append('/');
        if (!absolute && out.size() > 0 && ((String) out.elementAt(0)).indexOf(':') >= 0) b.insert(0, "./");
        return b.toString();
    }
}
