"""A tmux session of its own for a test that types as a person does: keys
sent with send-keys, the screen read with capture-pane. A wait goes on
while the screen changes, for up to TIMEOUT seconds; once the screen has
stayed as it is for `quiet` seconds, what is awaited is not coming, and the
wait fails with the screen."""
import os
import shutil
import subprocess
import sys
import time
import uuid

TIMEOUT = 60.0
QUIET = 5.0


def require_tmux():
    """Exits the test program when there is no tmux: skipped, but failed
    under CI, which must not pass on a skip."""
    if shutil.which("tmux") is None:
        if os.environ.get("CI") == "true":
            sys.exit("tmux is missing, and CI must not pass on a skip")
        print("skipped: no tmux here")
        sys.exit(0)


class TmuxSession:
    """A session of 80 by 24 running sh, on a tmux server of its own."""

    def __init__(self, name, quiet=QUIET):
        self.quiet = quiet
        self.socket = f"intset-{name}-{uuid.uuid4().hex}"
        self.tmux("new-session", "-d", "-x", "80", "-y", "24", "sh")
        self.tmux("set-option", "-g", "status", "off")
        self.wait_for("#", lambda screen: screen.rstrip().endswith("#"))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              check=True, capture_output=True, text=True).stdout

    def cursor(self):
        return tuple(int(n) for n in self.tmux("display-message", "-p",
                                                "#{cursor_x} #{cursor_y}").split())

    def screen(self):
        """The screen, each line without the blanks a redraw may leave at its end."""
        text = self.tmux("capture-pane", "-p", "-N")
        return "\n".join(line.rstrip(" ") for line in text.split("\n"))

    def wait_for(self, what, ready):
        start = last = time.monotonic()
        seen = None
        while True:
            screen = self.screen()
            if ready(screen):
                return screen
            now = time.monotonic()
            if screen != seen:
                seen, last = screen, now
            if now >= min(start + TIMEOUT, last + self.quiet):
                raise AssertionError(f"waited {now - start:.1f} s for {what!r}, the screen as it"
                                     f" is for the last {now - last:.1f} s:\n{screen.rstrip()}")
            time.sleep(0.05)

    def wait_text(self, text):
        return self.wait_for(text, lambda screen: text in screen)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
