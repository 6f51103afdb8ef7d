"""Keys that choose an entry of a console list dialog: the dialog draws its highlighted choice in
red ink, so the screenshot tells where the cursor is, and only the keys that move it from there
are pressed. Where the screen shows no choice of the dialog highlighted (it is not drawn yet),
the keys go to the top first, one for each choice, as a hand would."""
import os
import time

UP, DOWN, SELECT = "0xE0B2", "0xE0B3", "0xE0B5"
HIGHLIGHT = (255, 0, 0)
# The room a choice has on its row: the console's width less one column.
ROOM = 176 // 7 - 1

# The dialogs' choices, as their screens show them.
SELF_TEST = ["Camera", "SD Card", "IRDA", "Bluetooth", "LEDs", "LCD Display", "Keyboard", "Sound",
             "Power Management", "GSM", "Burn", "Assign Addresses", "Show Addresses",
             "GSM Output -> USB", "RTC Test", "Clear User Data", "Power Off", "Reboot"]
LEDS = ["LCD backlight toggle", "Keypad backlight toggle", "Green LED toggle", "Red LED toggle",
        "Vibrator toggle", "Camera Flash toggle", "Back to Self-test Menu"]
GSM = ["Verify SIM card", "Make a Call", "Read IMEI/IMSI", "Return"]
IRDA = ["Start Transmitting", "Start Receiving", "Back to Self-test Menu"]


class DialogKeys:
    """h: the BootedHandset; text: a ScreenText."""

    def __init__(self, h, text):
        self.h, self.text = h, text

    def cursor(self, choices, seconds, want=None):
        """The index of the highlighted choice once the screen shows one of choices (or the
        one of index want) highlighted, within seconds; else None."""
        end = time.time() + seconds
        while True:
            path = self.h.screenshot()
            lines, rows = self.text.read(path, HIGHLIGHT)
            os.unlink(path)
            for r in rows:
                got = lines[r].strip()
                hits = [i for i, c in enumerate(choices) if c[:ROOM] == got]
                if len(hits) == 1 and want in (None, hits[0]):
                    return hits[0]
            if time.time() >= end:
                return None
            time.sleep(0.1)

    def choose(self, index, choices):
        at = self.cursor(choices, 2.0)
        if at is not None and at != index:
            code = DOWN if index > at else UP
            for _ in range(abs(index - at)):
                self.h.key(code, 0.3)
            if self.cursor(choices, 2.0, index) != index:
                at = None  # a key went astray: from the top, then
        if at is None:
            for _ in range(len(choices)):
                self.h.key(UP, 0.3)
            for _ in range(index):
                self.h.key(DOWN, 0.3)
        self.h.key(SELECT, 1.0)
