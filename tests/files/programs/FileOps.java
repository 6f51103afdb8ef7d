import java.io.*;

/**
 * Files and directories through java.io below the directory given: made, written, appended,
 * read, renamed, listed, sought, truncated and deleted, each answer printed. The same program run
 * by java on a host directory prints the same text. Leaves "work" with a known content behind for
 * other tools to read.
 */
public class FileOps {
    static void say(String s) { System.out.println(s); }

    static String read(File f) throws IOException {
        FileInputStream in = new FileInputStream(f);
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        byte[] buf = new byte[7]; // several reads per file
        int n;
        while ((n = in.read(buf)) > 0) b.write(buf, 0, n);
        in.close();
        return new String(b.toByteArray(), "ISO8859_1");
    }

    static void write(File f, String text, boolean append) throws IOException {
        FileOutputStream out = new FileOutputStream(f, append);
        out.write(text.getBytes("ISO8859_1"));
        out.close();
    }

    static String sorted(String[] names) {
        if (names == null) return "null";
        String[] s = (String[]) names.clone();
        java.util.Arrays.sort(s);
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < s.length; i++) b.append(i == 0 ? "" : ",").append(s[i]);
        return b.toString();
    }

    static void tree(File dir, String prefix) {
        String[] names = dir.list();
        java.util.Arrays.sort(names);
        for (int i = 0; i < names.length; i++) {
            File f = new File(dir, names[i]);
            if (f.isDirectory()) {
                say("tree " + prefix + names[i] + "/");
                tree(f, prefix + names[i] + "/");
            } else {
                say("tree " + prefix + names[i] + " " + f.length());
            }
        }
    }

    public static void main(String[] args) throws IOException {
        File work = new File(args[0], "work");
        say("mkdir " + work.mkdir() + " again " + work.mkdir());
        say("isDirectory " + work.isDirectory() + " isFile " + work.isFile());
        File sub = new File(work, "sub");
        File deep = new File(sub, "x/y");
        say("mkdirs " + deep.mkdirs() + " " + deep.isDirectory());

        File a = new File(work, "a.txt");
        say("exists before " + a.exists() + " length " + a.length());
        write(a, "hello", false);
        write(a, " world\n", true);
        say("a " + read(a).trim() + " length " + a.length() + " isFile " + a.isFile());
        write(a, "hello world", false);
        say("rewritten length " + a.length());

        File b = new File(work, "Long File Name.txt");
        FileWriter w = new FileWriter(b);
        w.write("line one\nline two\n");
        w.close();
        BufferedReader r = new BufferedReader(new FileReader(b));
        String line;
        while ((line = r.readLine()) != null) say("read " + line);
        r.close();

        File moved = new File(work, "moved.txt");
        say("rename " + a.renameTo(moved) + " " + a.exists() + " " + moved.exists() + " "
            + read(moved));

        File many = new File(work, "many");
        many.mkdir();
        for (int i = 0; i < 40; i++) write(new File(many, "f" + (i < 10 ? "0" : "") + i), "" + i, false);
        String[] names = many.list();
        long total = 0;
        File[] files = many.listFiles();
        for (int i = 0; i < files.length; i++) total += files[i].length();
        say("many " + names.length + " files " + files.length + " bytes " + total);
        say("list work " + sorted(work.list()));
        say("list file " + sorted(moved.list()));

        File c = new File(work, "c.bin");
        RandomAccessFile raf = new RandomAccessFile(c, "rw");
        byte[] data = new byte[300];
        for (int i = 0; i < data.length; i++) data[i] = (byte) (i * 7);
        raf.write(data);
        raf.seek(50);
        say("seek read " + raf.read() + " at " + raf.getFilePointer());
        raf.writeInt(0x12345678);
        raf.writeUTF("r\u00e9sum\u00e9");
        raf.seek(51);
        say("readInt " + Integer.toHexString(raf.readInt()) + " readUTF " + raf.readUTF().length());
        raf.setLength(120);
        say("setLength " + raf.length() + " at " + raf.getFilePointer());
        raf.seek(120);
        raf.write(9);
        say("after write " + raf.length());
        raf.seek(118);
        byte[] three = new byte[3];
        raf.readFully(three);
        say("readFully " + three[0] + " " + three[1] + " " + three[2]);
        try {
            raf.readFully(three);
            say("readFully at end: nothing raised");
        } catch (EOFException e) {
            say("readFully at end EOFException");
        }
        raf.close();

        RandomAccessFile ro = new RandomAccessFile(c, "r");
        say("read-only length " + ro.length());
        try {
            ro.write(1);
            say("read-only write: nothing raised");
        } catch (IOException e) {
            say("read-only write IOException");
        }
        ro.close();

        FileInputStream in = new FileInputStream(c);
        say("skip " + in.skip(100) + " available " + in.available() + " skip " + in.skip(21)
            + " read " + in.read());
        byte[] none = new byte[4];
        say("read 0 " + in.read(none, 0, 0) + " available " + in.available());
        in.close();

        File d = new File(work, "d.txt");
        say("create " + d.createNewFile() + " again " + d.createNewFile() + " length " + d.length());
        say("delete " + d.delete() + " again " + d.delete() + " exists " + d.exists());
        say("delete non-empty " + many.delete());
        for (int i = 0; i < files.length; i++) files[i].delete();
        say("delete emptied " + many.delete() + " " + many.exists());
        long t = 1300000000000L; // 2011-03-13, an even second
        say("setLastModified " + b.setLastModified(t) + " " + (b.lastModified() == t));
        tree(work, "");
    }
}
