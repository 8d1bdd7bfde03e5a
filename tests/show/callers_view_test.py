#!/usr/bin/env python3
"""kudo-show on the sample board's bulletin, as a caller would see it.

    callers_view_test.py terminal|html KUDO KUDO_SHOW SAMPLE_BOARD

terminal: kudo-show runs in a 100x40 tmux pane; the pane must hold the
bulletin's glyphs (code page 437 box characters, no colour code left) in
the colours its codes set, and with NO_COLOR the same text without any.

html: kudo-show --html writes the page, headless Chromium draws it, and the
colour of every character cell in the screenshot must be the colour the
terminal rendering gave that cell (read from the tmux pane again).

Exit status 0 when every check passes, 1 when one fails, 77 (skipped, with
a line "SKIPPED: reason") when tmux, or for html Chromium, is missing.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# The 16 DOS colours as a VGA screen shows them, and their SGR codes.
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
SGR = [30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97]
COLOUR_OF_SGR = {code: n for n, code in enumerate(SGR)}
COLUMNS, ROWS = 100, 40

failures = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(77)


def sample_bulletin(kudo, sample_board, work):
    board = os.path.join(work, "board")
    subprocess.run([sample_board, board], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([kudo], cwd=board, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(board, "KUDOBULL.TXT")


def pane_cells(kudo_show, bulletin, work, environment):
    """The pane after kudo-show ran in it: rows of (character, colour or None)."""
    socket = os.path.join(tempfile.mkdtemp(prefix="kudo-show-tmux."), "s")
    conf = os.path.join(work, "tmux.conf")
    with open(conf, "w") as f:
        f.write("set -g status off\n")
    done = os.path.join(work, "done")
    if os.path.exists(done):
        os.remove(done)
    command = "env %s %s %s; touch %s; sleep 60" % (
        environment, shlex_quote(kudo_show), shlex_quote(bulletin), shlex_quote(done))
    tmux = ["tmux", "-S", socket, "-f", conf]
    env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "NO_COLOR")}
    env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")
    try:
        subprocess.run(tmux + ["new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS), "-s", "show", command],
                       check=True, env=env)
        for _ in range(200):
            if os.path.exists(done):
                break
            time.sleep(0.05)
        else:
            fail("kudo-show did not finish in the pane")
        time.sleep(0.2)
        text = subprocess.run(tmux + ["capture-pane", "-e", "-p", "-t", "show"], check=True, env=env,
                              stdout=subprocess.PIPE).stdout.decode("utf-8")
    finally:
        subprocess.run(tmux + ["kill-server"], env=env, stderr=subprocess.DEVNULL)
        shutil.rmtree(os.path.dirname(socket), ignore_errors=True)
    rows = []
    colour = None
    for line in text.split("\n")[:ROWS]:
        cells = []
        for token in re.findall(r"\x1b\[[0-9;]*m|.", line, re.S):
            if token.startswith("\x1b["):
                for code in (token[2:-1] or "0").split(";"):
                    code = int(code or 0)
                    if code in (0, 39):
                        colour = None
                    elif code in COLOUR_OF_SGR:
                        colour = COLOUR_OF_SGR[code]
            else:
                cells.append((token, colour))
        rows.append(cells)
    return rows


def shlex_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def row_text(cells):
    return "".join(c for c, _ in cells).rstrip()


def find(rows, text):
    """(row, column) of the first place the text starts, or None."""
    for r, cells in enumerate(rows):
        at = row_text(cells).find(text)
        if at >= 0:
            return r, at
    return None


def check_terminal(rows):
    lines = [row_text(cells) for cells in rows]
    if not any(line.startswith("┌" + "─" * 77 + "┐") for line in lines):
        fail("no box top of 77 '─' between its corners on the pane")
    if any("\x03" in line or "^C" in line for line in lines):
        fail("a colour code is shown as text")
    # What the bulletin's codes make of its parts: (text, colour number).
    expected = [
        ("Contest Open From", 14),  # ^CU: the heading colour
        ("┌───", 7),                # ^C7: the frame
        ("Cedar Hollow BBS", 1),    # ^C1: the board's name
        ("- Posting Contest", 9),   # ^C9
        ("Rank", 14),
        ("1.)", 2),                 # ^C2: the rank
        ("Gus Pennywhistle", 14),   # ^CU: the name
        ("1,864", 1),               # ^C1: the score
        ("verage", 10),             # ^C5 "A", then ^CA "verage"
        ("Total number of posts", 10),
        ("You are awarded", 10),
    ]
    for text, colour in expected:
        place = find(rows, text)
        if place is None:
            fail("'%s' is not on the pane" % text)
            continue
        r, c = place
        got = [rows[r][c + k][1] for k in range(len(text)) if rows[r][c + k][0] != " "]
        if any(g != colour for g in got):
            fail("'%s' is in colours %s on the pane, expected %d" % (text, sorted(set(map(str, got))), colour))
    return lines


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, width, height, kind = 8, b"", 0, 0, 0
    while at < len(data):
        length, = struct.unpack(">I", data[at:at + 4])
        tag, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            if depth != 8 or kind not in (2, 6):
                raise ValueError("PNG of depth %d, colour type %d" % (depth, kind))
        elif tag == b"IDAT":
            idat += body
        at += 12 + length
    step = 3 if kind == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind_of_filter, cur = line[0], bytearray(line[1:])
        for x in range(stride):
            a = cur[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind_of_filter == 1:
                cur[x] = (cur[x] + a) & 255
            elif kind_of_filter == 2:
                cur[x] = (cur[x] + b) & 255
            elif kind_of_filter == 3:
                cur[x] = (cur[x] + (a + b) // 2) & 255
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[x] = (cur[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(cur[x:x + 3]) for x in range(0, stride, step)])
        previous = cur
    return width, height, rows


def nearest_colour(rgb):
    def distance(n):
        p = PALETTE[n]
        return sum((v - ((p >> s) & 255)) ** 2 for v, s in zip(rgb, (16, 8, 0)))
    return min(range(16), key=distance)


MEASURE = """<script>
const pre = document.querySelector('pre');
// The box top: one span of 80 characters.
const text = [...pre.querySelectorAll('span')].find(s => s.textContent.startsWith('\u250C')).firstChild;
const range = document.createRange();
range.setStart(text, 0); range.setEnd(text, text.length);
const box = range.getBoundingClientRect();
const lineHeight = parseFloat(getComputedStyle(pre).lineHeight);
const textTop = pre.getBoundingClientRect().top + parseFloat(getComputedStyle(pre).paddingTop);
document.title = ['measured', box.left, textTop, box.width / text.length, lineHeight].join(' ');
</script>"""


def chromium(program, work, arguments):
    profile = tempfile.mkdtemp(prefix="profile.", dir=work)
    return subprocess.run([program, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                           "--user-data-dir=" + profile, "--no-first-run", "--window-size=1000,900",
                           "--force-device-scale-factor=2"] + arguments,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def check_html(kudo_show, bulletin, work, rows):
    program = shutil.which("chromium") or shutil.which("chromium-browser")
    if program is None:
        skip("chromium is not installed (Debian: apt-get install chromium)")
    page = subprocess.run([kudo_show, "--html", bulletin], check=True, stdout=subprocess.PIPE).stdout.decode("utf-8")
    if "<script" in page or "http" in page:
        fail("the page is not standalone: it holds a script or a link")
    measured_page = os.path.join(work, "measured.html")
    with open(measured_page, "w", encoding="utf-8") as f:
        f.write(page.replace("</body>", MEASURE + "\n</body>"))
    dom = chromium(program, work, ["--dump-dom", "file://" + measured_page]).stdout.decode("utf-8", "replace")
    found = re.search(r"<title>measured ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)</title>", dom)
    if not found:
        fail("Chromium could not lay the page out: " + dom[:300])
        return
    left, top, cell_width, line_height = (float(v) for v in found.groups())
    shot = os.path.join(work, "page.png")
    page_file = os.path.join(work, "page.html")
    with open(page_file, "w", encoding="utf-8") as f:
        f.write(page)
    chromium(program, work, ["--screenshot=" + shot, "file://" + page_file])
    if not os.path.exists(shot):
        fail("Chromium wrote no screenshot")
        return
    if os.environ.get("KUDO_SCREENSHOT"):
        shutil.copy(shot, os.environ["KUDO_SCREENSHOT"])
    width, height, pixels = read_png(shot)
    scale = 2
    compared = 0
    mismatches = []
    for r, cells in enumerate(rows):
        for c, (char, colour) in enumerate(cells):
            if char == " " or colour in (None, 0):
                continue
            x0, x1 = int((left + c * cell_width) * scale) + 1, int((left + (c + 1) * cell_width) * scale) - 1
            y0, y1 = int((top + r * line_height) * scale) + 1, int((top + (r + 1) * line_height) * scale) - 1
            if x1 >= width or y1 >= height:
                fail("cell %d,%d lies outside the screenshot" % (r + 1, c + 1))
                return
            # The brightest pixel of the cell is the one the glyph covers
            # whole: the text colour itself, not a blend with the black.
            brightest = max((pixels[y][x] for y in range(y0, y1) for x in range(x0, x1)), key=sum)
            got = nearest_colour(brightest)
            compared += 1
            if got != colour:
                mismatches.append("row %d column %d '%s': colour %d on the page, %d on the terminal" %
                                  (r + 1, c + 1, char, got, colour))
    if mismatches:
        fail("%d of %d cells differ, first: %s" % (len(mismatches), compared, "; ".join(mismatches[:5])))
    if compared < 500:
        fail("only %d cells compared" % compared)
    print("[ cells compared with the terminal: %d ]" % compared)
    # The page's background is the caller's black.
    if nearest_colour(pixels[2][2]) != 0:
        fail("the page's background is not black")


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("terminal", "html"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, kudo, kudo_show, sample_board = sys.argv[1], *map(os.path.abspath, sys.argv[2:])
    if shutil.which("tmux") is None:
        skip("tmux is not installed")
    work = tempfile.mkdtemp(prefix="kudo-show.")
    try:
        bulletin = sample_bulletin(kudo, sample_board, work)
        rows = pane_cells(kudo_show, bulletin, work, "LANG=C.UTF-8")
        lines = check_terminal(rows)
        if mode == "terminal":
            plain = pane_cells(kudo_show, bulletin, work, "NO_COLOR=1")
            if [row_text(cells) for cells in plain] != lines:
                fail("with NO_COLOR the pane holds other text")
            if any(colour is not None for cells in plain for _, colour in cells):
                fail("with NO_COLOR the pane shows colours")
        else:
            check_html(kudo_show, bulletin, work, rows)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("PASS: kudo-show " + mode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
