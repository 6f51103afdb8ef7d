import com.veltra.net.PacketInterface;
import java.lang.reflect.Field;

/**
 * The Packet IO natives as jrun's handset has them (the stack's interface table, no modem): an
 * interface made and bound to a channel, a handle that is not a live interface refused without
 * a write anywhere, and detach.
 */
public class PacketNativesTest {
    static void forge(PacketInterface p, int handle) throws Exception {
        Field f = PacketInterface.class.getDeclaredField("netif");
        f.setAccessible(true);
        f.setInt(p, handle);
    }

    public static void main(String[] args) throws Exception {
        Check.eq("present", PacketInterface.isPresent(), true);
        PacketInterface p = new PacketInterface();
        Check.eq("handle before attach", p.handle(), 0);
        Check.eq("attach", p.attach("pkt7"), true);
        Check.eq("handle is a word of the handset", p.handle() != 0, true);
        Check.eq("bind of the live interface", p.bind(3), true);
        Check.eq("not active before up", p.isActive(), false);

        PacketInterface forged = new PacketInterface();
        int[] handles = {0, p.handle() + 4, p.handle() - 64, 0x7ffffff0, -4};
        for (int i = 0; i < handles.length; i++) {
            forge(forged, handles[i]);
            Check.eq("bind with handle " + Integer.toHexString(handles[i]), forged.bind(3), false);
        }
        Check.eq("a second interface", new PacketInterface().attach("pkt8"), true);
        Check.eq("detach", p.detach(3), true);
        Check.eq("handle after detach", p.handle(), 0);
        Check.done();
    }
}
