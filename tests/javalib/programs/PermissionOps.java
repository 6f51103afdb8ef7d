import java.io.FilePermission;
import java.io.SerializablePermission;
import java.lang.reflect.ReflectPermission;
import java.security.Permission;
import java.security.PermissionCollection;
import java.util.PropertyPermission;

/**
 * Permissions: names with and without wildcards, actions and their canonical text, equality and
 * hashes, refused names and actions, and collections that grant what one of their members does.
 */
public class PermissionOps {
    static void implies(Permission a, Permission b) {
        System.out.println(a.getName() + " [" + a.getActions() + "] implies " + b.getName() + " [" + b.getActions() + "]: " + a.implies(b));
    }

    static void refused(String name, String actions, boolean file) {
        try {
            Permission p = file ? (Permission) new FilePermission(name, actions) : new PropertyPermission(name, actions);
            System.out.println("made " + p.getName() + " [" + p.getActions() + "]");
        } catch (RuntimeException e) {
            System.out.println(e.getClass().getName() + ": " + e.getMessage());
        }
    }

    public static void main(String[] args) {
        Permission[][] basic = {
            { new RuntimePermission("exitVM"), new RuntimePermission("exitVM") },
            { new RuntimePermission("*"), new RuntimePermission("setIO") },
            { new RuntimePermission("accessClassInPackage.*"), new RuntimePermission("accessClassInPackage.sun.misc") },
            { new RuntimePermission("accessClassInPackage.*"), new RuntimePermission("accessClassInPackage") },
            { new RuntimePermission("a*"), new RuntimePermission("ab") },
            { new RuntimePermission("exitVM"), new ReflectPermission("exitVM") },
            { new ReflectPermission("suppressAccessChecks"), new ReflectPermission("suppressAccessChecks", "ignored") },
            { new SerializablePermission("enableSubstitution"), java.io.ObjectStreamConstants.SUBSTITUTION_PERMISSION },
        };
        for (int i = 0; i < basic.length; i++) {
            Permission a = basic[i][0], b = basic[i][1];
            implies(a, b);
            System.out.println("  equal " + a.equals(b) + " hash " + (a.hashCode() == b.hashCode()) + " " + a.hashCode());
        }
        String[] names = { null, "" };
        for (int i = 0; i < names.length; i++) {
            try {
                new RuntimePermission(names[i]);
            } catch (RuntimeException e) {
                System.out.println(e.getClass().getName() + ": " + e.getMessage());
            }
        }

        PropertyPermission[] props = {
            new PropertyPermission("java.*", "read"), new PropertyPermission("java.home", "read"),
            new PropertyPermission("java.home", "write"), new PropertyPermission("*", " WRITE , read "),
            new PropertyPermission("user.dir", "read,write"),
        };
        for (int i = 0; i < props.length; i++)
            for (int j = 0; j < props.length; j++) implies(props[i], props[j]);
        System.out.println(props[3].getActions() + " " + props[3].equals(new PropertyPermission("*", "read,write")));
        refused("x", "read,,write", false);
        refused("x", "execute", false);
        refused("x", "", false);
        refused("x", ",read", false);

        String s = java.io.File.separator;
        FilePermission[] files = {
            new FilePermission(s + "a" + s + "-", "read,write"), new FilePermission(s + "a" + s + "*", "read"),
            new FilePermission(s + "a" + s + "b", "read"), new FilePermission(s + "a" + s + "b" + s + "c", "write"),
            new FilePermission(s + "a", "read"), new FilePermission("<<ALL FILES>>", "execute,delete"),
            new FilePermission(s + "a" + s + "b" + s + "*", "read"),
        };
        for (int i = 0; i < files.length; i++)
            for (int j = 0; j < files.length; j++) implies(files[i], files[j]);
        System.out.println(new FilePermission(s + "x", "delete, execute ,WRITE,read").getActions());
        refused(s + "x", "read,list", true);
        refused(s + "x", "", true);

        PermissionCollection pc = new RuntimePermission("x").newPermissionCollection();
        pc.add(new RuntimePermission("queuePrintJob"));
        pc.add(new RuntimePermission("loadLibrary.*"));
        System.out.println("collection " + pc.implies(new RuntimePermission("loadLibrary.z")) + " "
                           + pc.implies(new RuntimePermission("queuePrintJob")) + " " + pc.implies(new RuntimePermission("setIO")));
        pc.setReadOnly();
        try {
            pc.add(new RuntimePermission("setIO"));
        } catch (SecurityException e) {
            System.out.println("read-only " + pc.isReadOnly() + " " + e.getMessage());
        }
        PermissionCollection fc = files[0].newPermissionCollection();
        fc.add(new FilePermission(s + "d" + s + "*", "read"));
        fc.add(new FilePermission(s + "d" + s + "-", "write"));
        System.out.println("file collection " + fc.implies(new FilePermission(s + "d" + s + "f", "read,write")) + " "
                           + fc.implies(new FilePermission(s + "d" + s + "e" + s + "f", "read,write")));
    }
}
