"""A JPEG's or PNG's width and height from its first bytes, for the --info fields
of its blocks (their points are counted up from the picture's bottom row).
Called only on a picture that swivlet.read_blocks has just read, so it checks no
more than it needs to find the size.
"""
import struct

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Start-of-frame markers: every JPEG coding process except the huffman-table,
# arithmetic-conditioning and restart markers that share the range.
JPEG_FRAMES = {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF}


def picture_size(path):
    """(width, height); ValueError when the file holds no size where it should."""
    with open(path, "rb") as f:
        head = f.read(24)
        if head.startswith(PNG_SIGNATURE) and head[12:16] == b"IHDR":
            return struct.unpack(">II", head[16:24])
        if head.startswith(b"\xff\xd8"):
            f.seek(2)
            return _jpeg_frame_size(f)
    raise ValueError("neither JPEG nor PNG")


def _jpeg_frame_size(f):
    while True:
        byte = f.read(1)
        if not byte:
            break
        if byte != b"\xff":
            continue  # entropy-coded bytes between markers
        marker = f.read(1)
        while marker == b"\xff":  # fill bytes
            marker = f.read(1)
        if not marker:
            break
        code = marker[0]
        if code == 0x00 or 0xD0 <= code <= 0xD8 or code == 0x01:
            continue  # stuffed byte, restart markers, SOI, TEM: no length
        length = f.read(2)
        if len(length) < 2:
            break
        if code in JPEG_FRAMES:
            frame = f.read(5)
            if len(frame) < 5:
                break
            height, width = struct.unpack(">HH", frame[1:5])
            return width, height
        f.seek(struct.unpack(">H", length)[0] - 2, 1)
    raise ValueError("JPEG without a frame header")
