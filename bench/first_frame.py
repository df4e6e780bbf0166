#!/usr/bin/python3
"""How soon a window first shows itself whole: from process start to the first
frame on the screen that shows the picture and both buttons as they finally
stand, for build/swivlet and for a plain Qt 6 Widgets window showing the same
picture and two buttons (bench/first_frame_minimal). Under Xvfb (no window
manager, black root), runs alternated, the screen polled as fast as X gives
images. Also counts frames captured after the window mapped that lack the
picture: 0 means the first frame shown was already whole.

usage: first_frame.py BUILD_DIR [RUNS]     (RUNS of each program, default 20)
prints: first_frame ours_ms=.. minimal_qt_ms=.. ratio=.. (medians) and the
frames without the picture after mapping, for each program.
"""
import os
import statistics
import subprocess
import sys
import time

from Xlib import X, display as xdisplay

AREA = (295, 184, 304, 369)  # where both windows open, without a frame
PICTURE = (89, 1, 199, 278)
BUTTONS = ((72, 296, 65, 25), (160, 296, 65, 25))
CARRIED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Swivlet0", "assets",
                       "carried_picture.jpg")


def grab(d):
    x, y, w, h = AREA
    return d.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data


def rect_bytes(frame, rect):
    x, y, w, h = rect
    stride = AREA[2] * 4
    return b"".join(frame[(y + r) * stride + x * 4:(y + r) * stride + (x + w) * 4]
                    for r in range(h))


def whole(frame, final):
    return all(rect_bytes(frame, r) == rect_bytes(final, r) for r in (PICTURE, *BUTTONS))


def one_run(d, command, env):
    """(ms from start to the first whole frame, frames after mapping that
    lack the picture)."""
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    while d.pending_events():
        d.next_event()
    frames = []
    mapped_at = None
    start = time.monotonic()
    app = subprocess.Popen(command, env=env, stderr=subprocess.DEVNULL)
    deadline = start + 10
    while time.monotonic() < deadline:
        frame = grab(d)
        now = time.monotonic()
        while d.pending_events():
            event = d.next_event()
            if event.type == X.MapNotify and mapped_at is None:
                mapped_at = now
        frames.append((now, frame))
        if mapped_at is not None and now - mapped_at > 1.0:
            break
    final = grab(d)
    app.terminate()
    app.wait(10)
    first_whole = next((t for t, f in frames if whole(f, final)), None)
    if first_whole is None or mapped_at is None:
        raise SystemExit("%s never showed a whole frame" % command[0])
    picture = rect_bytes(final, PICTURE)
    lacking = sum(1 for t, f in frames if t > mapped_at and rect_bytes(f, PICTURE) != picture
                  and t < first_whole)
    if os.environ.get("FIRST_FRAME_DEBUG"):
        first_picture = next((t for t, f in frames if rect_bytes(f, PICTURE) == picture), None)
        print("%s: mapped %.1f, picture %.1f, whole %.1f ms, %d frames, %d lacking"
              % (os.path.basename(command[0]), (mapped_at - start) * 1000,
                 (first_picture - start) * 1000, (first_whole - start) * 1000, len(frames), lacking),
              file=sys.stderr)
    # Let the screen go back to the black root before the next run.
    time.sleep(0.2)
    return (first_whole - start) * 1000, lacking


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                             "-br", "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                            stderr=subprocess.DEVNULL)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    env = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb")
    env.pop("QT_SCALE_FACTOR", None)
    d = xdisplay.Display(env["DISPLAY"])
    programs = {
        "ours": [os.path.join(build, "swivlet")],
        "minimal_qt": [os.path.join(build, "bench", "first_frame_minimal"), CARRIED],
    }
    times = {name: [] for name in programs}
    lacking = {name: 0 for name in programs}
    try:
        for _ in range(runs):
            for name, command in programs.items():
                ms, bad = one_run(d, command, env)
                times[name].append(ms)
                lacking[name] += bad
    finally:
        d.close()
        xvfb.terminate()
        xvfb.wait(10)
        os.close(read)
    ours = statistics.median(times["ours"])
    minimal = statistics.median(times["minimal_qt"])
    print("runs=%d each; frames after mapping without the picture: ours=%d minimal_qt=%d"
          % (runs, lacking["ours"], lacking["minimal_qt"]))
    print("first_frame ours_ms=%.1f minimal_qt_ms=%.1f ratio=%.2f" % (ours, minimal, ours / minimal))


if __name__ == "__main__":
    main()
