package com.veltra.apps.idle;

import java.io.InputStream;
import java.io.OutputStream;
import javax.comm.CommPort;
import javax.comm.CommPortIdentifier;

/**
 * The operator line: the modem's registration asked on its AT channel ("mailbox01") with
 * AT+COPS?, again every minute (every five seconds until the first answer). "+COPS: 0,0,"NAME""
 * gives the name; "+COPS: 0" (not registered) gives "NO SERVICE".
 */
final class Operator extends Thread {
    static final String NONE = "NO SERVICE";
    private static final int ANSWER_MS = 3000;
    private final IdleScreen screen;
    private volatile String name = NONE;

    Operator(IdleScreen screen) {
        super("operator line");
        this.screen = screen;
        setDaemon(true);
    }

    String current() { return name; }

    /** The operator of an answer's text, null when the answer has no +COPS line. */
    static String parse(String answer) {
        int at = answer.indexOf("+COPS:");
        if (at < 0) return null;
        int q = answer.indexOf('"', at);
        int end = q < 0 ? -1 : answer.indexOf('"', q + 1);
        int eol = answer.indexOf('\r', at);
        if (q < 0 || end < 0 || (eol >= 0 && q > eol)) return NONE;
        return answer.substring(q + 1, end);
    }

    private String ask() throws Exception {
        CommPort port = CommPortIdentifier.getPortIdentifier("mailbox01").open("idle", 1000);
        try {
            InputStream in = port.getInputStream();
            OutputStream out = port.getOutputStream();
            while (in.available() > 0) in.read(new byte[in.available()]);
            out.write("AT+COPS?\r".getBytes());
            StringBuffer answer = new StringBuffer();
            for (int waited = 0; waited < ANSWER_MS; waited += 50) {
                int n = in.available();
                if (n > 0) {
                    byte[] b = new byte[n];
                    n = in.read(b);
                    for (int i = 0; i < n; i++) answer.append((char) (b[i] & 0xFF));
                    String text = answer.toString();
                    if (text.indexOf("\r\nOK\r\n") >= 0 || text.indexOf("ERROR") >= 0) return parse(text);
                } else {
                    Thread.sleep(50);
                }
            }
            return null;
        } finally {
            port.close();
        }
    }

    public void run() {
        for (;;) {
            String got = null;
            try {
                got = ask();
            } catch (javax.comm.NoSuchPortException e) {
                // the modem's ports are not there yet
            } catch (Exception e) {
                com.veltra.core.Log.line("idle: operator: " + e);
            }
            if (got != null && !got.equals(name)) {
                name = got;
                com.veltra.core.Log.line("idle: operator " + got);
                screen.draw();
            }
            try {
                Thread.sleep(got == null ? 5000 : 60000);
            } catch (InterruptedException e) {
                return;
            }
        }
    }
}
