package com.veltra.net.url;

import java.net.FileNameMap;

/** Content types from file-name extensions and from a content's first bytes. */
public final class ContentTypes implements FileNameMap {
    private static final String[] TABLE = {
        "html", "text/html", "htm", "text/html", "txt", "text/plain", "text", "text/plain", "java", "text/plain",
        "c", "text/plain", "h", "text/plain", "xml", "application/xml", "css", "text/css", "gif", "image/gif",
        "jpg", "image/jpeg", "jpeg", "image/jpeg", "jpe", "image/jpeg", "png", "image/png", "bmp", "image/bmp",
        "wbmp", "image/vnd.wap.wbmp", "wml", "text/vnd.wap.wml", "wmls", "text/vnd.wap.wmlscript",
        "zip", "application/zip", "jar", "application/java-archive", "class", "application/java-vm",
        "jad", "text/vnd.sun.j2me.app-descriptor", "pdf", "application/pdf", "wav", "audio/x-wav",
        "au", "audio/basic", "mid", "audio/midi", "midi", "audio/midi", "amr", "audio/amr", "mp3", "audio/mpeg",
        "3gp", "video/3gpp", "mp4", "video/mp4", "vcf", "text/x-vcard", "vcs", "text/x-vcalendar",
    };

    public String getContentTypeFor(String fileName) {
        if (fileName == null) return null;
        int hash = fileName.indexOf('#');
        if (hash >= 0) fileName = fileName.substring(0, hash);
        int dot = fileName.lastIndexOf('.');
        if (dot < 0 || dot < fileName.lastIndexOf('/')) return null;
        String ext = fileName.substring(dot + 1).toLowerCase();
        for (int i = 0; i < TABLE.length; i += 2)
            if (TABLE[i].equals(ext)) return TABLE[i + 1];
        return null;
    }

    private static boolean starts(byte[] b, int n, String magic) {
        if (n < magic.length()) return false;
        for (int i = 0; i < magic.length(); i++)
            if ((b[i] & 255) != magic.charAt(i)) return false;
        return true;
    }

    /** The type the first n bytes suggest, or null. */
    public static String fromBytes(byte[] b, int n) {
        if (starts(b, n, "\u00CA\u00FE\u00BA\u00BE")) return "application/java-vm";
        if (starts(b, n, "GIF8")) return "image/gif";
        if (starts(b, n, "\u0089PNG")) return "image/png";
        if (starts(b, n, "\u00FF\u00D8\u00FF")) return "image/jpeg";
        if (starts(b, n, "#def")) return "image/x-bitmap";
        if (starts(b, n, "! XPM2")) return "image/x-pixmap";
        if (starts(b, n, ".snd")) return "audio/basic";
        if (starts(b, n, "RIFF") && n >= 12 && b[8] == 'W' && b[9] == 'A' && b[10] == 'V' && b[11] == 'E')
            return "audio/x-wav";
        if (starts(b, n, "<?xml")) return "application/xml";
        String text = new String(b, 0, n).toLowerCase();
        if (text.startsWith("<html") || text.startsWith("<head") || text.startsWith("<body")
            || text.startsWith("<!doctype html") || text.startsWith("<!--"))
            return "text/html";
        return null;
    }
}
