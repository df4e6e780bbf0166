#!/usr/bin/python3
"""End-to-end checks of the real window: starts Xvfb, runs build/swivlet,
presses and clicks with xdotool, takes screenshots and compares the window's
pixels with what build/swivlet-rotate writes for the same presses.

usage: window_e2e.py BUILD_DIR CASE     (CASE: one of the functions in CASES)
       window_e2e.py --list             (the cases, one a line: ctest's test list)
"""
import os
import shutil
import shlex
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

# How long a wait may last before the test calls it a hang: far beyond what a
# loaded machine needs, so that it ends a stuck run and never decides a
# verdict that a slower machine would reach.
HANG = 60

try:
    from Xlib import X, display as xdisplay, protocol
except ImportError:  # --list, which CMake asks while configuring, needs no X
    X = None

# Rectangles in the client area, in device pixels, at scale factor 1. At a
# larger factor the controls' layout scales and the picture does not.
IMAGE = (89, 1, 199, 278)
TEST_BUTTON = (72, 296, 65, 25)
ROTATE_BUTTON = (160, 296, 65, 25)


def scaled(rect, factor):
    return tuple(v * factor for v in rect)
CAPTION = "Rotate the selected  part"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def read_ppm(data):
    """(width, height, rows of (r, g, b) tuples) from binary PPM bytes."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        fail("unexpected PPM header %r" % fields)
    w, h = int(fields[1]), int(fields[2])
    px = data[at:at + w * h * 3]
    return w, h, [[tuple(px[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)]
                  for y in range(h)]


class SwivletOnXvfb:
    """A display of its own (Xvfb, no window manager) with one running swivlet."""

    def __init__(self, build, scale=1, args_for=None, before_window=None, before_start=None):
        """args_for(tmp) gives the program's arguments, files made in tmp;
        before_window(on_xvfb) runs before the main window is awaited."""
        self.build = build
        self.scale = scale
        self.image = scaled(IMAGE[:2], scale) + IMAGE[2:]
        self.buttons = (scaled(TEST_BUTTON, scale), scaled(ROTATE_BUTTON, scale))
        self.tmp = tempfile.mkdtemp(prefix="swivlet-e2e-")
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      "%dx%dx24" % (1024 * scale, 768 * scale), "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(write,),
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        # Xvfb writes the number once it listens; the pipe stays open as long
        # as the server runs, lest a later write kill it.
        self.display_pipe = read
        number = os.read(read, 16).decode().strip()
        self.env = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb")
        self.env["QT_SCALE_FACTOR"] = str(scale)
        self.log = open(os.path.join(self.tmp, "swivlet.log"), "w")
        args = args_for(self.tmp) if args_for else []
        if before_start:
            before_start(self)
        self.app = subprocess.Popen([os.path.join(build, "swivlet"), *args], env=self.env,
                                    stderr=self.log)
        if before_window:
            before_window(self)
        self.window = self.wait_for_window("^" + CAPTION + "$")
        self.origin = self.geometry(self.window)[:2]
        self.wait_for_picture()

    def close(self):
        for p in (self.app, self.xvfb):
            if p.poll() is None:
                p.terminate()
                p.wait(HANG)
        os.close(self.display_pipe)
        self.log.close()
        # Left behind, such folders pile up in /tmp, and the file dialog's
        # completion lists them all while a test types a path there.
        shutil.rmtree(self.tmp, ignore_errors=True)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True,
                              capture_output=True, text=True).stdout

    def wait_for_window(self, name_regex, timeout=HANG):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name_regex],
                                   env=self.env, capture_output=True, text=True).stdout.split()
            if found:
                time.sleep(0.3)  # let it paint
                return found[0]
            if self.app.poll() is not None:
                with open(self.log.name) as log:
                    fail("swivlet ended early with status %d:\n%s"
                         % (self.app.returncode, log.read()))
            time.sleep(0.1)
        fail("no window named %r" % name_regex)

    def wait_for_picture(self, timeout=HANG):
        """Until the window shows the picture beside the form colour."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            w, h, screen = self.screenshot()
            face = screen[0][0]
            if screen[self.image[1] + 139][self.image[0] + 99] != face and face != (0, 0, 0):
                return
            time.sleep(0.1)
        fail("the window never showed the picture")

    def windows_named(self, name_regex):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name_regex],
                              env=self.env, capture_output=True, text=True).stdout.split()

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=") for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def client_click(self, x, y, button=1):
        self.xdotool("mousemove", self.origin[0] + x, self.origin[1] + y)
        self.xdotool("click", button)
        time.sleep(0.15)

    def press_picture(self, column, row):
        self.client_click(self.image[0] + column, self.image[1] + row)
        time.sleep(0.4)  # past the double-click interval

    def click_button(self, rect):
        self.client_click(rect[0] + rect[2] // 2, rect[1] + rect[3] // 2)
        time.sleep(0.4)

    def screenshot(self):
        """The client area as rows of (r, g, b), at its current size."""
        x, y, w, h = self.geometry(self.window)
        data = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                               "-depth", "8", "ppm:-"], env=self.env, check=True, capture_output=True).stdout
        return read_ppm(data)

    def rotate_tool(self, first, second):
        out = os.path.join(self.tmp, "block.ppm")
        subprocess.run([os.path.join(self.build, "swivlet-rotate"), *map(str, first + second),
                        "-o", out], check=True, capture_output=True)
        with open(out, "rb") as f:
            return read_ppm(f.read())

    def send_close(self):
        """What a window manager sends when the user closes the window."""
        d = xdisplay.Display(self.env["DISPLAY"])
        window = d.create_resource_object("window", int(self.window))
        protocols = d.intern_atom("WM_PROTOCOLS")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [d.intern_atom("WM_DELETE_WINDOW"),
                                                        X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        d.flush()
        d.close()


def inside(rect, x, y):
    return rect[0] <= x < rect[0] + rect[2] and rect[1] <= y < rect[1] + rect[3]


def eventually(check, timeout=HANG):
    """Runs check() on fresh screenshots until it finds nothing wrong: the
    window paints when its loop gets round to it, later on a busy machine."""
    deadline = time.time() + timeout
    while True:
        problem = check()
        if problem is None:
            return
        if time.time() > deadline:
            fail(problem)
        time.sleep(0.2)


def block_problem(s, block, what):
    """The block at the client's origin, pixel for pixel, buttons aside."""
    sw, sh, screen = s.screenshot()
    bw, bh, pixels = block
    for y in range(min(bh, sh)):
        for x in range(min(bw, sw)):
            if inside(s.buttons[0], x, y) or inside(s.buttons[1], x, y):
                continue
            if screen[y][x] != pixels[y][x]:
                return ("%s: client pixel (%d, %d) is %s, swivlet-rotate gives %s"
                        % (what, x, y, screen[y][x], pixels[y][x]))
    return None


def rotate_and_compare(s, first, second, what):
    s.press_picture(*first)
    s.press_picture(*second)
    s.click_button(s.buttons[1])
    block = s.rotate_tool(first, second)
    eventually(lambda: block_problem(s, block, what))
    print("%s: %d x %d block equals swivlet-rotate's where the window shows it"
          % (what, block[0], block[1]))


def case_rotate(s):
    """Two presses and "rotate": a middle-sized block, then the diagonal."""
    rotate_and_compare(s, (150, 60), (40, 180), "block N=162")
    rotate_and_compare(s, (0, 0), (198, 277), "diagonal block N=340")


def case_rotate_scale2(s):
    """At scale factor 2 the block is still one device pixel per sample, and
    presses on odd device pixels still name the picture pixels under them."""
    rotate_and_compare(s, (151, 117), (75, 61), "block at scale 2")


def case_press_on_block(s):
    """Presses on a painted block still name the picture pixels under them."""
    rotate_and_compare(s, (0, 0), (198, 277), "diagonal block")
    rotate_and_compare(s, (20, 100), (60, 40), "block picked on the painted block")


def case_grow(s):
    """Shrunk and grown again: the part that stayed keeps the block, the part
    grown into shows the form colour and the picture as at start."""
    before = s.screenshot()
    rotate_and_compare(s, (0, 0), (198, 277), "diagonal block")
    block = s.screenshot()
    s.xdotool("windowsize", "--sync", s.window, 150, 120)

    def not_repainted():
        # The server keeps the old pixels until the window paints its scroll
        # bars at the right: then it has taken the small size.
        w, h, now = s.screenshot()
        if any(now[y][x] != block[2][y][x] for y in range(h) for x in range(w - 16, w)):
            return None
        return "the window never repainted at 150 x 120"

    eventually(not_repainted)
    small = s.screenshot()
    s.xdotool("windowsize", "--sync", s.window, 304, 369)
    kept_w, kept_h = small[0], small[1]

    def problem():
        w, h, after = s.screenshot()
        for y in range(h):
            for x in range(w):
                if inside(s.buttons[0], x, y) or inside(s.buttons[1], x, y):
                    continue  # drawn by the buttons, which show focus and hover
                kept = x < kept_w - 20 and y < kept_h - 20  # scroll bars aside
                if not kept and x < kept_w and y < kept_h:
                    continue
                want = block[2][y][x] if kept else before[2][y][x]
                if after[y][x] != want:
                    return ("grown window: pixel (%d, %d) is %s, want %s (%s)"
                            % (x, y, after[y][x], want, "kept" if kept else "refilled"))
        return None

    eventually(problem)
    print("grown window: block kept in %dx%d, picture and form colour elsewhere" % (kept_w, kept_h))


def case_test(s):
    """Two presses, "test": the direction dialog comes up over the triangle,
    Enter closes it, and the triangle's pixels stay on the window."""
    s.press_picture(60, 100)   # FirstPoint (60, 178)
    s.press_picture(10, 100)   # SecondPoint (10, 178): apex (35, 128)
    s.click_button(s.buttons[0])
    dialog = s.wait_for_window("^swivlet$")
    s.xdotool("windowfocus", "--sync", dialog)
    s.xdotool("key", "Return")
    deadline = time.time() + HANG
    while s.windows_named("^swivlet$"):
        if time.time() > deadline:
            fail("the dialog did not close on Enter")
        time.sleep(0.1)
    black = (0, 0, 0)

    def problem():
        w, h, screen = s.screenshot()
        # Pen at (260, 22); lines to (210, 22), (235, 72) and back, end points left out.
        for x in range(211, 261):
            if screen[22][x] != black:
                return "triangle base: pixel (%d, 22) is %s" % (x, screen[22][x])
        for x, y in ((210, 22), (235, 72), (222, 46), (248, 46)):
            if screen[y][x] != black:
                return "triangle side: pixel (%d, %d) is %s" % (x, y, screen[y][x])
        for x, y in ((235, 21), (235, 23), (235, 73), (209, 22), (261, 22)):
            if screen[y][x] == black:
                return "pixel (%d, %d) beside the triangle is black" % (x, y)
        return None

    eventually(problem)
    print("triangle on the window after the dialog closed")


def case_exit(s):
    """The window carries the program's 32 x 32 icon and its caption; closing
    it ends the program with status 0."""
    props = subprocess.run(["xprop", "-id", s.window, "_NET_WM_ICON", "WM_NAME"], env=s.env,
                           check=True, capture_output=True, text=True).stdout
    if "Icon (32 x 32)" not in props or 'WM_NAME(STRING) = "%s"' % CAPTION not in props:
        fail("window properties:\n" + props)
    # A close that reaches Qt while the new window is still settling can go
    # unseen (a bare Qt window does the same), so it is sent until it is seen.
    status = None
    for _ in range(20):
        s.send_close()
        try:
            status = s.app.wait(1)
            break
        except subprocess.TimeoutExpired:
            pass
    if status is None:
        fail("swivlet still runs after its window was closed")
    if status != 0:
        fail("exit status %d" % status)
    print("exit status 0")


# Opening picture files: the window shows them 1:1 at the image's place, and
# "rotate", Ctrl+S and Ctrl+Shift+C give what swivlet-rotate gives for them.

CODED_SIZE = (230, 300)


def coded_rgb(w, h):
    return [[((x * 5) % 256, (y * 3) % 256, (x ^ y) % 256) for x in range(w)] for y in range(h)]


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def write_png(path, rows, extra=b""):
    """An 8-bit RGB PNG of the rows, with the extra chunks before its data."""
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + extra
                + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def write_ppm(path, rows):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (len(rows[0]), len(rows)))
        f.write(bytes(c for row in rows for p in row for c in p))


def coded_png(tmp):
    path = os.path.join(tmp, "coded picture.png")
    write_png(path, coded_rgb(*CODED_SIZE))
    return path


def oriented_png(tmp):
    """The coded picture stored turned, with the Exif orientation 6 (eXIf) that
    shows it upright, and an RGB ICC profile (iCCP)."""
    w, h = CODED_SIZE
    coded = coded_rgb(w, h)
    # Orientation 6 shows stored row r as column w - 1 - r, stored column c as row c.
    stored = [[coded[c][w - 1 - r] for c in range(h)] for r in range(w)]
    tiff = b"MM\0*" + struct.pack(">IHHHIHHI", 8, 1, 0x0112, 3, 1, 6, 0, 0)
    profile = bytearray(132)
    profile[0:4] = struct.pack(">I", 132)
    profile[12:24] = b"mntrRGB XYZ "
    profile[36:40] = b"acsp"
    path = os.path.join(tmp, "turned picture.png")
    write_png(path, stored, png_chunk(b"eXIf", tiff)
              + png_chunk(b"iCCP", b"e2e\0\0" + zlib.compress(bytes(profile))))
    return path


def coded_jpeg(tmp):
    ppm = os.path.join(tmp, "coded.ppm")
    write_ppm(ppm, coded_rgb(*CODED_SIZE))
    path = os.path.join(tmp, "coded picture.jpg")
    with open(path, "wb") as out:
        subprocess.run(["cjpeg", "-quality", "85", ppm], stdout=out, check=True)
    return path


def coded_webp(tmp):
    """The coded picture as a lossless WebP, made by libwebp's cwebp."""
    png = coded_png(tmp)
    path = os.path.join(tmp, "coded picture.webp")
    subprocess.run(["cwebp", "-quiet", "-lossless", "-exact", png, "-o", path], check=True)
    os.remove(png)
    return path


def tool(s, picture, first, second, out):
    """swivlet-rotate --picture PICTURE for the presses, writing OUT."""
    subprocess.run([os.path.join(s.build, "swivlet-rotate"), "--picture", picture, "-o", out,
                    *map(str, first + second)], check=True, capture_output=True)
    with open(out, "rb") as f:
        return f.read()


def decoded_picture(s, picture, w, h):
    """The picture's pixels as swivlet-rotate decodes them: a block along a
    horizontal edge picked right to left is a straight copy of the picture
    (angle 0, cosine 1, sine 0), picture pixel (x, y) at block (x + N/2, y)."""
    n = 2 * max(w, h)
    out = os.path.join(s.tmp, "copy.ppm")
    tool(s, picture, (n, n // 2), (0, n // 2), out)
    with open(out, "rb") as f:
        bw, bh, block = read_ppm(f.read())
    return [row[n // 2:n // 2 + w] for row in block[:h]]


def picture_problem(s, pixels):
    sw, sh, screen = s.screenshot()
    for y in range(len(pixels)):
        for x in range(len(pixels[0])):
            if screen[1 + y][89 + x] != pixels[y][x]:
                return ("picture pixel (%d, %d) shows as %s, the file has %s"
                        % (x, y, screen[1 + y][89 + x], pixels[y][x]))
    return None


def below_coded_picture(s):
    """The buttons move down below a picture taller than the carried one."""
    top = 1 + CODED_SIZE[1] + 17
    s.buttons = tuple((r[0], top, r[2], r[3]) for r in s.buttons)


def rotate_file_and_compare(s, picture, first, second):
    below_coded_picture(s)
    s.press_picture(*first)
    s.press_picture(*second)
    s.click_button(s.buttons[1])
    out = os.path.join(s.tmp, "tool.ppm")
    tool(s, picture, first, second, out)
    with open(out, "rb") as f:
        block = read_ppm(f.read())
    eventually(lambda: block_problem(s, block, "block of the file"))
    print("%d x %d block of the file equals swivlet-rotate --picture's where the window shows it"
          % (block[0], block[1]))


def key(s, keys):
    s.xdotool("windowfocus", "--sync", s.window)
    s.xdotool("key", "--clearmodifiers", keys)


def gone(s, name_regex, timeout=HANG):
    deadline = time.time() + timeout
    while s.windows_named(name_regex):
        if time.time() > deadline:
            fail("window %r still open" % name_regex)
        time.sleep(0.1)


def file_dialog(s, title, path):
    """Types a path into Qt's file dialog and accepts it."""
    dialog = s.wait_for_window("^" + title + "$")
    s.xdotool("windowfocus", "--sync", dialog)
    s.xdotool("key", "ctrl+a")
    s.xdotool("type", "--delay", "5", path)
    time.sleep(0.3)
    s.xdotool("key", "Return")
    gone(s, "^" + title + "$")


def save_and_compare(s, picture, first, second, extension):
    """Ctrl+S through the real file dialog writes what swivlet-rotate writes."""
    saved = os.path.join(s.tmp, "saved block." + extension)
    key(s, "ctrl+s")
    file_dialog(s, "Save the block", saved)
    deadline = time.time() + HANG
    while not os.path.exists(saved):
        if time.time() > deadline:
            fail("Ctrl+S wrote no %s file" % extension)
        time.sleep(0.1)
    tool_file = os.path.join(s.tmp, "tool." + extension)
    if open(saved, "rb").read() != tool(s, picture, first, second, tool_file):
        fail("the saved %s file differs from swivlet-rotate's" % extension)
    print("Ctrl+S wrote the %s file swivlet-rotate writes" % extension)


def case_open_png(s):
    """swivlet FILE.png: the file's pixels 1:1 at (89, 1); "rotate" paints
    what swivlet-rotate --picture paints; Ctrl+S through the real file dialog
    writes the very file swivlet-rotate writes."""
    picture = os.path.join(s.tmp, "coded picture.png")
    eventually(lambda: picture_problem(s, coded_rgb(*CODED_SIZE)))
    print("PNG shown one pixel for one at (89, 1)")
    first, second = (200, 40), (60, 250)
    rotate_file_and_compare(s, picture, first, second)
    # The format by the name's extension, typed into Qt's own dialog.
    for extension in ("png", "jpg"):
        save_and_compare(s, picture, first, second, extension)


def case_open_webp(s):
    """swivlet FILE.webp of a lossless WebP: its pixels 1:1 at (89, 1);
    "rotate" paints what swivlet-rotate paints; Ctrl+S writes the WebP and PNG
    files swivlet-rotate writes."""
    picture = os.path.join(s.tmp, "coded picture.webp")
    eventually(lambda: picture_problem(s, coded_rgb(*CODED_SIZE)))
    print("WebP shown one pixel for one at (89, 1)")
    first, second = (200, 40), (60, 250)
    rotate_file_and_compare(s, picture, first, second)
    for extension in ("webp", "png"):
        save_and_compare(s, picture, first, second, extension)


def case_open_oriented(s):
    """swivlet FILE.png of a picture stored turned, tagged to be shown upright:
    the window shows it upright, presses count in the shown pixels, and Ctrl+S
    writes what swivlet-rotate writes for it, its colour profile included."""
    picture = os.path.join(s.tmp, "turned picture.png")
    eventually(lambda: picture_problem(s, coded_rgb(*CODED_SIZE)))
    print("PNG tagged with orientation 6 shown upright, one pixel for one at (89, 1)")
    first, second = (200, 40), (60, 250)
    rotate_file_and_compare(s, picture, first, second)
    for extension in ("png", "jpg"):
        save_and_compare(s, picture, first, second, extension)
    if b"iCCP" not in open(os.path.join(s.tmp, "saved block.png"), "rb").read():
        fail("the saved PNG holds no colour profile")
    print("the saved PNG holds the picture's colour profile")


def case_open_jpg(s):
    """swivlet FILE.jpg: the file decoded as swivlet-rotate decodes it, 1:1 at
    (89, 1); the command line that Ctrl+Shift+C puts on the clipboard, run by
    the shell, writes the block the window painted."""
    picture = os.path.join(s.tmp, "coded picture.jpg")
    pixels = decoded_picture(s, picture, *CODED_SIZE)
    eventually(lambda: picture_problem(s, pixels))
    print("JPEG shown one pixel for one at (89, 1), decoded as swivlet-rotate decodes it")
    first, second = (30, 280), (190, 120)
    rotate_file_and_compare(s, picture, first, second)
    key(s, "ctrl+shift+c")
    want = ["swivlet-rotate", "--picture", picture, "-o", "block.png", "--",
            *map(str, first + second)]
    copied = [""]

    def clipboard_problem():
        # Until the window has taken the key and owns the clipboard.
        copied[0] = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=s.env,
                                   capture_output=True, text=True, timeout=10).stdout
        if shlex.split(copied[0]) != want:
            return "clipboard holds %r, want the words %r" % (copied[0], want)
        return None

    eventually(clipboard_problem)
    text = copied[0]
    run_dir = tempfile.mkdtemp(dir=s.tmp)
    env = dict(os.environ, PATH=os.path.abspath(s.build) + os.pathsep + os.environ["PATH"])
    done = subprocess.run(["sh", "-c", text], cwd=run_dir, env=env, capture_output=True, text=True)
    if done.returncode != 0:
        fail("%r failed: %s" % (text, done.stderr))
    written = open(os.path.join(run_dir, "block.png"), "rb").read()
    if written != tool(s, picture, first, second, os.path.join(s.tmp, "t.png")):
        fail("the clipboard's command wrote another block")
    print("clipboard command %r wrote the same block" % text)


def case_open_unreadable(s):
    """Ctrl+O with a file that cannot be read: the error box, and after it the
    picture shown before."""
    bad = os.path.join(s.tmp, "not a picture.png")
    with open(bad, "w") as f:
        f.write("just some words\n")
    pixels = coded_rgb(*CODED_SIZE)
    eventually(lambda: picture_problem(s, pixels))
    key(s, "ctrl+o")
    file_dialog(s, "Open a picture", bad)
    box = s.wait_for_window("^swivlet$")
    s.xdotool("windowfocus", "--sync", box)
    s.xdotool("key", "Return")
    gone(s, "^swivlet$")
    eventually(lambda: picture_problem(s, pixels))
    print("error box shown, and the picture before it still shown")


def case_box_buttons(s):
    """The direction dialog looks like a message box: a plain text OK button
    (no icon on it), no minimise or maximise in its window manager hints."""
    s.click_button(s.buttons[0])
    dialog = s.wait_for_window("^swivlet$")
    props = subprocess.run(["xprop", "-id", dialog, "_MOTIF_WM_HINTS"], env=s.env, check=True,
                           capture_output=True, text=True).stdout
    values = [int(v, 16) for v in props.split("=")[1].split(",")]
    if values[1] & 0x19 or values[2] & 0x61:  # all, minimise, maximise
        fail("the dialog offers minimise or maximise: " + props)
    x, y, w, h = s.geometry(dialog)
    data = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                           "-depth", "8", "ppm:-"], env=s.env, check=True,
                          capture_output=True).stdout
    _, _, pixels = read_ppm(data)
    green = [(px, py) for py, row in enumerate(pixels) for px, (r, g, b) in enumerate(row)
             if g > r + 10 and g > b + 10]
    if green:
        fail("green pixels on the dialog (an icon on its button?) at %s" % green[:5])
    s.xdotool("windowfocus", "--sync", dialog)
    s.xdotool("key", "Return")
    gone(s, "^swivlet$")
    print("dialog %d x %d: plain OK button, no minimise or maximise" % (w, h))


def close_error_box(s):
    """At start, before the main window: the error box for the unreadable file."""
    box = s.wait_for_window("^swivlet$")
    if s.windows_named("^" + CAPTION + "$"):
        fail("the main window showed before the error box was closed")
    s.xdotool("windowfocus", "--sync", box)
    s.xdotool("key", "Return")


def case_start_unreadable(s):
    """swivlet with a file that cannot be read: the error box first, then the
    window with the carried picture."""
    n = 2 * 278
    out = os.path.join(s.tmp, "carried.ppm")
    subprocess.run([os.path.join(s.build, "swivlet-rotate"), "-o", out,
                    *map(str, (n, n // 2, 0, n // 2))], check=True, capture_output=True)
    with open(out, "rb") as f:
        _, _, block = read_ppm(f.read())
    pixels = [row[n // 2:n // 2 + 199] for row in block[:278]]
    eventually(lambda: picture_problem(s, pixels))
    print("error box at start, then the carried picture")


def not_a_picture(tmp):
    path = os.path.join(tmp, "not a picture.jpg")
    with open(path, "w") as f:
        f.write("just some words\n")
    return [path]


class MapWatch(threading.Thread):
    """From before the program starts: every frame of the window's place on
    the screen, and when the window mapped."""

    def __init__(self, env):
        super().__init__(daemon=True)
        self.d = xdisplay.Display(env["DISPLAY"])
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()
        self.frames = []
        self.mapped_at = None

    def grab(self):
        return self.root.get_image(295, 184, 304, 369, X.ZPixmap, 0xFFFFFFFF).data

    def run(self):
        deadline = time.time() + 20
        while time.time() < deadline:
            frame = self.grab()
            self.frames.append(frame)
            while self.d.pending_events():
                if self.d.next_event().type == X.MapNotify and self.mapped_at is None:
                    # Frames from the next one on were grabbed after the map.
                    self.mapped_at = len(self.frames)
            if self.mapped_at is not None and len(self.frames) > self.mapped_at + 100:
                break


def watch_map(s):
    s.watch = MapWatch(s.env)
    s.watch.start()


def case_first_frame(s):
    """Every frame of the screen from the window's mapping on shows the
    picture: the first frame is painted before X shows the window."""
    s.watch.join(30)
    if s.watch.mapped_at is None:
        fail("the window was never seen to map")
    final = s.watch.grab()
    stride = 304 * 4

    def picture(frame):
        return b"".join(frame[(1 + r) * stride + 89 * 4:(1 + r) * stride + 288 * 4]
                        for r in range(278))

    want = picture(final)
    after = s.watch.frames[s.watch.mapped_at:]
    bad = [k for k, frame in enumerate(after) if picture(frame) != want]
    if bad:
        fail("%d of the %d frames after mapping lack the picture, the first of them frame %d"
             % (len(bad), len(after), bad[0]))
    print("all %d frames captured after mapping show the picture" % len(after))


BIG_SIZE = (5000, 3000)


def big_jpeg(tmp):
    """A picture larger than the screen: colour ramps across and down under a
    checkerboard, so that neighbouring blocks differ."""
    w, h = BIG_SIZE
    ramp = bytes(x * 255 // w for x in range(w))
    checks = [bytes(((x // 200 + k) % 2) * 100 + 28 for x in range(w)) for k in (0, 1)]
    ppm = os.path.join(tmp, "big.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        row = bytearray(3 * w)
        row[0::3] = ramp
        for y in range(h):
            row[1::3] = bytes([y * 255 // h]) * w
            row[2::3] = checks[(y // 200) % 2]
            f.write(row)
    path = os.path.join(tmp, "big picture.jpg")
    with open(path, "wb") as out:
        subprocess.run(["cjpeg", "-quality", "90", ppm], stdout=out, check=True)
    os.remove(ppm)
    return path


def fitted_layout(client_w, client_h, w, h):
    """Where a picture too big for the screen shows: fitted into the client
    from (89, 1) to 8 pixels off its right edge and down to 17 above the
    buttons, which sit 8 above the client's bottom or right under the picture.
    (zoom, shown width, shown height, buttons' top)."""
    area_w, area_h = client_w - 89 - 8, client_h - 8 - 25 - 17 - 1
    zoom = min(area_w / w, area_h / h)
    shown_w, shown_h = int(w * zoom + 1e-9), int(h * zoom + 1e-9)
    return zoom, shown_w, shown_h, min(client_h - 33, max(296, 1 + shown_h + 17))


def case_big_picture_fitted(s):
    """swivlet BIG.jpg, larger than the screen: the whole picture fitted with
    both buttons on the screen; two presses pick floor(offset / zoom), and
    "rotate" and Ctrl+S give what swivlet-rotate --picture gives for them."""
    picture = os.path.join(s.tmp, "big picture.jpg")
    x, y, cw, ch = s.geometry(s.window)
    if x < 0 or y < 0 or x + cw > 1024 or y + ch > 768:
        fail("the window %r runs off the 1024 x 768 screen" % ((x, y, cw, ch),))
    zoom, shown_w, shown_h, top = fitted_layout(cw, ch, *BIG_SIZE)
    s.buttons = tuple((r[0], top, r[2], r[3]) for r in s.buttons)

    def layout_problem():
        sw, sh, screen = s.screenshot()
        face = screen[0][0]
        for edge, inside_at, outside_at in (("right", (89 + shown_w - 1, 50), (89 + shown_w, 50)),
                                            ("bottom", (150, shown_h), (150, 1 + shown_h))):
            if screen[inside_at[1]][inside_at[0]] == face or screen[outside_at[1]][outside_at[0]] != face:
                return "the picture's %s edge is not where a %.4f zoom puts it" % (edge, zoom)
        for rect in s.buttons:
            drawn = sum(screen[yy][xx] != face for yy in range(rect[1], rect[1] + rect[3])
                        for xx in range(rect[0], rect[0] + rect[2]))
            if rect[1] + rect[3] > ch or drawn < 40:
                return "no button shown at %r" % (rect,)
        return None

    eventually(layout_problem)
    print("5000 x 3000 picture fitted at zoom %.4f (%d x %d), buttons at %d on the screen"
          % (zoom, shown_w, shown_h, top))
    presses = [(89 + 400, 1 + 200), (89 + 415, 1 + 225)]
    picked = [(int((px - 89) // zoom), int((py - 1) // zoom)) for px, py in presses]
    for px, py in presses:
        s.client_click(px, py)
        time.sleep(0.4)
    s.click_button(s.buttons[1])
    out = os.path.join(s.tmp, "tool.ppm")
    tool(s, picture, picked[0], picked[1], out)
    with open(out, "rb") as f:
        block = read_ppm(f.read())
    eventually(lambda: block_problem(s, block, "block of the presses at zoom %.4f" % zoom))
    print("presses picked %r; the %d x %d block equals swivlet-rotate --picture's"
          % (picked, block[0], block[1]))
    save_and_compare(s, picture, picked[0], picked[1], "png")


CASE_ARGS = {
    "big_picture_fitted": lambda tmp: [big_jpeg(tmp)],
    "open_png": lambda tmp: [coded_png(tmp)],
    "open_jpg": lambda tmp: [coded_jpeg(tmp)],
    "open_webp": lambda tmp: [coded_webp(tmp)],
    "open_oriented": lambda tmp: [oriented_png(tmp)],
    "open_unreadable": lambda tmp: [coded_png(tmp)],
    "start_unreadable": not_a_picture,
}
BEFORE_WINDOW = {"start_unreadable": close_error_box}
BEFORE_START = {"first_frame": watch_map}


def case_depth_keys(s):
    """Shift+] four times sets the depth to 40: "rotate" then paints the box
    swivlet-rotate --depth 40 writes for the presses, and ] and [ step back
    to depth 0, where "rotate" paints the edge block again."""
    first, second = (150, 60), (50, 90)
    s.press_picture(*first)
    s.press_picture(*second)
    for _ in range(4):
        key(s, "shift+bracketright")
    s.click_button(s.buttons[1])
    out = os.path.join(s.tmp, "box.ppm")
    subprocess.run([os.path.join(s.build, "swivlet-rotate"), "--depth", "40", "-o", out, "--",
                    *map(str, first + second)], check=True, capture_output=True)
    with open(out, "rb") as f:
        box = read_ppm(f.read())
    eventually(lambda: block_problem(s, box, "box of depth 40"))
    print("%d x %d box of depth 40 equals swivlet-rotate --depth 40's" % (box[0], box[1]))
    for keys in ("bracketleft", "shift+bracketleft", "shift+bracketleft", "shift+bracketleft",
                 "bracketright", "shift+bracketleft", "bracketleft"):
        key(s, keys)
    s.click_button(s.buttons[1])
    block = s.rotate_tool(first, second)
    eventually(lambda: block_problem(s, block, "edge block back at depth 0"))
    print("back at depth 0, the %d x %d edge block equals swivlet-rotate's" % block[:2])


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        sys.exit(0)
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(__doc__ + "cases: " + ", ".join(CASES))
        sys.exit(2)
    if X is None:
        fail("no python3-xlib to talk to the X server with (Debian: python3-xlib)")
    on_xvfb = SwivletOnXvfb(sys.argv[1], scale=2 if sys.argv[2].endswith("scale2") else 1,
                            args_for=CASE_ARGS.get(sys.argv[2]),
                            before_window=BEFORE_WINDOW.get(sys.argv[2]),
                            before_start=BEFORE_START.get(sys.argv[2]))
    try:
        CASES[sys.argv[2]](on_xvfb)
    finally:
        on_xvfb.close()
