package com.veltra.core;

import com.veltra.jproc.JProc;
import com.veltra.jproc.JProcThread;
import java.util.Vector;

/**
 * The application table: the member "apps/table" of the application archive (apps.jar in
 * jre/lib/ext of the system volume). One application a line,
 * "NAME [--debug OPTION]... CLASS [ARGUMENT...]", words separated by blanks; empty lines and
 * lines starting with '#' are skipped. Each application's class has a static main(String[])
 * and runs in a Java process of its own named NAME; with --debug options (such as "port=8000"
 * and "suspend=n") the process is debuggable and its debugger agent reads them.
 */
public final class AppTable {
    public static final String MEMBER = "apps/table";

    public final String[] names;
    public final String[] classes;
    public final String[][] arguments;
    /** The debugger options of each application, null for one that is not debuggable. */
    public final String[][] debugOptions;

    private AppTable(Vector lines) {
        int n = lines.size();
        names = new String[n];
        classes = new String[n];
        arguments = new String[n][];
        debugOptions = new String[n][];
        for (int i = 0; i < n; i++) {
            String[] words = (String[]) lines.elementAt(i);
            int at = classAt(words);
            names[i] = words[0];
            classes[i] = words[at];
            arguments[i] = new String[words.length - at - 1];
            System.arraycopy(words, at + 1, arguments[i], 0, words.length - at - 1);
            if (at > 1) {
                debugOptions[i] = new String[(at - 1) / 2];
                for (int k = 0; k < debugOptions[i].length; k++)
                    debugOptions[i][k] = words[2 + 2 * k];
            }
        }
    }

    /** The table of the application archive; an empty one when there is no archive. */
    public static AppTable load() {
        byte[] bytes = ClassLoader.getSystemResourceBytes(MEMBER);
        return parse(bytes == null ? "" : text(bytes));
    }

    private static String text(byte[] bytes) {
        char[] chars = new char[bytes.length];
        for (int i = 0; i < bytes.length; i++) chars[i] = (char) (bytes[i] & 0xFF);
        return new String(chars);
    }

    /** The table of a text; a line with fewer than two words is reported and skipped. */
    public static AppTable parse(String text) {
        Vector lines = new Vector();
        int at = 0;
        while (at < text.length()) {
            int end = text.indexOf('\n', at);
            if (end < 0) end = text.length();
            String line = text.substring(at, end).trim();
            at = end + 1;
            if (line.length() == 0 || line.charAt(0) == '#') continue;
            String[] words = words(line);
            if (classAt(words) >= words.length)
                Log.line("Init: application table line skipped: " + line);
            else
                lines.addElement(words);
        }
        return new AppTable(lines);
    }

    /** Where the class name is: after the name and the "--debug OPTION" pairs. */
    private static int classAt(String[] words) {
        int at = 1;
        while (at + 1 < words.length && words[at].equals("--debug")) at += 2;
        return at;
    }

    private static String[] words(String line) {
        Vector words = new Vector();
        int at = 0;
        while (at < line.length()) {
            while (at < line.length() && line.charAt(at) <= ' ') at++;
            int start = at;
            while (at < line.length() && line.charAt(at) > ' ') at++;
            if (at > start) words.addElement(line.substring(start, at));
        }
        String[] result = new String[words.size()];
        words.copyInto(result);
        return result;
    }

    public int size() { return names.length; }

    /**
     * Starts application i in a process of its own; its failure is printed there. The class of
     * a debuggable application is loaded in its process: only there does it keep its line and
     * variable tables, and its debugger learn that it was loaded (a breakpoint set before the
     * program runs is set then). Any other one is loaded here, and a missing one fails the start.
     */
    public void start(int i) throws ClassNotFoundException {
        final String name = names[i];
        final String className = classes[i];
        final Class loaded = debugOptions[i] == null ? Class.forName(className) : null;
        final String[] args = arguments[i];
        JProc process = new JProc(JProc.current(), name, debugOptions[i]);
        new JProcThread(process, new Runnable() {
            public void run() {
                try {
                    JProcThread.execmain(loaded != null ? loaded : Class.forName(className), args);
                } catch (ThreadDeath death) {
                    throw death;
                } catch (Throwable t) {
                    Log.failure("application " + name, t);
                }
            }
        }).start();
    }
}
