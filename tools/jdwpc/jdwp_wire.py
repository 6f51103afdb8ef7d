"""The JDWP wire as jdwpc speaks it: the handshake, command packets out, replies and events in,
and a reader of reply data. Written from the JDWP packet format; no JDWP library."""
import socket
import struct
import time

HANDSHAKE = b"JDWP-Handshake"


class JdwpError(Exception):
    pass


class Client:
    """One JDWP connection: commands out, replies (and events, kept aside) in."""

    def __init__(self, host, port, timeout=10.0, handshake=HANDSHAKE, connect_wait=10.0):
        deadline = time.time() + connect_wait
        while True:
            try:
                self.sock = socket.create_connection((host, port), timeout=timeout)
                break
            except socket.gaierror:
                raise  # a name that does not resolve: waiting does not help
            except OSError:
                if time.time() > deadline:
                    raise
                time.sleep(0.1)
        self.sock.settimeout(timeout)
        self.next_id = 1
        self.events = []
        self.sock.sendall(handshake)
        echo = self.recv_exact(len(HANDSHAKE))
        if echo != handshake:
            raise JdwpError("handshake not echoed: %r" % echo)

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    def recv_exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise JdwpError("connection closed")
            data += chunk
        return data

    def send_packet(self, command_set, command, data=b"", flags=0, packet_id=None):
        if packet_id is None:
            packet_id = self.next_id
            self.next_id += 1
        header = struct.pack(">IIBBB", 11 + len(data), packet_id, flags, command_set, command)
        self.sock.sendall(header + data)
        return packet_id

    def read_packet(self):
        header = self.recv_exact(11)
        length, packet_id, flags = struct.unpack(">IIB", header[:9])
        data = self.recv_exact(length - 11)
        return packet_id, flags, header[9:11], data

    def command(self, command_set, command, data=b"", flags=0):
        """Sends a command and answers (error code, reply data)."""
        packet_id = self.send_packet(command_set, command, data, flags)
        while True:
            rid, rflags, code, body = self.read_packet()
            if rflags & 0x80 and rid == packet_id:
                return struct.unpack(">H", code)[0], body
            if not rflags & 0x80:
                self.events.append((code, body))

    def ok(self, command_set, command, data=b""):
        error, body = self.command(command_set, command, data)
        if error:
            raise JdwpError("command %d/%d answered error %d" % (command_set, command, error))
        return Reader(body)


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise JdwpError("reply too short")
        b = self.data[self.at:self.at + n]
        self.at += n
        return b

    def u8(self):
        return self.take(1)[0]

    def int(self):
        return struct.unpack(">i", self.take(4))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def long(self):
        return struct.unpack(">q", self.take(8))[0]

    def string(self):
        return self.take(self.u32()).decode("utf-8", "replace")

    def done(self):
        return self.at == len(self.data)


def s(text):
    b = text.encode()
    return struct.pack(">I", len(b)) + b


def version(c):
    r = c.ok(1, 1)
    return r.string(), r.int(), r.int(), r.string(), r.string()
