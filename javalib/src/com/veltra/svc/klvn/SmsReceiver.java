package com.veltra.svc.klvn;

import java.io.InputStream;
import java.io.OutputStream;
import javax.comm.CommPort;
import javax.comm.CommPortIdentifier;

/**
 * Received short messages: the modem's message store, read on its AT channel ("mailbox01") in
 * PDU mode every five seconds ("AT+CMGL=4"). Each message goes to the browser suite's SMS layer
 * ({@link ConnectionManager#smsArrived}) without the service-centre address before it, then
 * leaves the store ("AT+CMGD=INDEX"); each is a console line "sms: N octets to the SMS layer,
 * answer R" (a listing whose text is not hex is dropped as "sms: INDEX unreadable").
 */
public final class SmsReceiver extends Thread {
    private static final int ANSWER_MS = 3000, EVERY_MS = 5000;
    private static SmsReceiver sRunning;

    private SmsReceiver() {
        super("sms receiver");
        setDaemon(true);
    }

    /** Starts the receiver once. */
    public static synchronized void begin() {
        if (sRunning != null) return;
        sRunning = new SmsReceiver();
        sRunning.start();
    }

    /** The value of a hex digit, -1 for another character. */
    private static int digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    /**
     * The TPDU of a listed PDU in hex (the service-centre address first, its length octet
     * leading), or null when the text is not whole octets of hex or the address runs past it.
     */
    static byte[] tpdu(String hex) {
        if (hex.length() % 2 != 0 || hex.length() < 2) return null;
        byte[] all = new byte[hex.length() / 2];
        for (int i = 0; i < all.length; i++) {
            int hi = digit(hex.charAt(2 * i)), lo = digit(hex.charAt(2 * i + 1));
            if (hi < 0 || lo < 0) return null;
            all[i] = (byte) (hi << 4 | lo);
        }
        int skip = 1 + (all[0] & 255);
        if (skip >= all.length) return null;
        byte[] out = new byte[all.length - skip];
        System.arraycopy(all, skip, out, 0, out.length);
        return out;
    }

    /** Sends one command line; the answer up to its OK or ERROR, or null when none came. */
    private static String command(InputStream in, OutputStream out, String line)
            throws Exception {
        while (in.available() > 0) in.read(new byte[in.available()]);
        out.write((line + "\r").getBytes());
        StringBuffer answer = new StringBuffer();
        for (int waited = 0; waited < ANSWER_MS; waited += 50) {
            int n = in.available();
            if (n > 0) {
                byte[] b = new byte[n];
                n = in.read(b);
                for (int i = 0; i < n; i++) answer.append((char) (b[i] & 0xFF));
                String text = answer.toString();
                if (text.indexOf("\r\nOK\r\n") >= 0 || text.indexOf("ERROR") >= 0) return text;
            } else {
                Thread.sleep(50);
            }
        }
        return null;
    }

    /** One look at the store: every listed message handed on and deleted. */
    private static void poll() throws Exception {
        CommPort port = CommPortIdentifier.getPortIdentifier("mailbox01").open("sms", 1000);
        try {
            InputStream in = port.getInputStream();
            OutputStream out = port.getOutputStream();
            String list = command(in, out, "AT+CMGL=4");
            if (list == null) return;
            for (int at = list.indexOf("+CMGL: "); at >= 0; at = list.indexOf("+CMGL: ", at + 1)) {
                int comma = list.indexOf(',', at);
                int eol = list.indexOf("\r\n", at);
                int end = eol < 0 ? -1 : list.indexOf("\r\n", eol + 2);
                if (comma < 0 || eol < 0 || end < 0 || comma > eol) break;
                String index = list.substring(at + 7, comma).trim();
                byte[] pdu = tpdu(list.substring(eol + 2, end));
                if (pdu == null) {
                    com.veltra.core.Log.line("sms: " + index + " unreadable");
                } else {
                    int answer = ConnectionManager.smsArrived(pdu, 0);
                    com.veltra.core.Log.line("sms: " + pdu.length + " octets to the SMS layer, answer " + answer);
                }
                command(in, out, "AT+CMGD=" + index);
            }
        } finally {
            port.close();
        }
    }

    public void run() {
        for (;;) {
            try {
                poll();
            } catch (javax.comm.NoSuchPortException e) {
                // the modem's ports are not there yet
            } catch (javax.comm.PortInUseException e) {
                // another asks the modem now: next time
            } catch (Exception e) {
                com.veltra.core.Log.line("sms: " + e);
            }
            try {
                Thread.sleep(EVERY_MS);
            } catch (InterruptedException e) {
                return;
            }
        }
    }
}
