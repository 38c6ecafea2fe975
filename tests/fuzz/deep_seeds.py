#!/usr/bin/env python3
"""Seeds of deep nests and long runs of small structures, which the fuzzer
cannot build from small seeds a byte at a time:

  deep_seeds.py mp4 DIR DEPTH         MP4 files of DEPTH nested moov, trak, udta atoms
  deep_seeds.py flac IN.flac OUT N    IN with N empty PADDING blocks after STREAMINFO
  deep_seeds.py wav IN.wav OUT N      IN with N empty JUNK chunks in front of its chunks
"""
import struct
import sys


def atom(name, body=b""):
    return struct.pack(">I", 8 + len(body)) + name + body


def nest(names, depth):
    """depth atoms, each the only child of the one before, named in turn."""
    sizes = [8 * (depth - i) for i in range(depth)]
    return b"".join(struct.pack(">I", s) + names[i % len(names)] for i, s in enumerate(sizes))


def mp4(folder, depth):
    ftyp = atom(b"ftyp", b"M4A " + bytes(4) + b"M4A isom")
    for name, chain in (("moov", [b"moov"]), ("trak", [b"trak"]), ("udta", [b"udta"])):
        # trak and udta deep inside one moov, as a reader meets them
        body = nest(chain, depth) if name == "moov" else atom(b"moov", nest(chain, depth))
        with open(f"{folder}/nest_{name}.m4a", "wb") as f:
            f.write(ftyp + body)


def flac(src, out, count):
    data = open(src, "rb").read()
    assert data[:4] == b"fLaC" and data[4] & 0x7F == 0, "a FLAC file starting with STREAMINFO"
    length = int.from_bytes(data[5:8], "big")
    first, rest = data[4:8 + length], data[8 + length:]
    last = first[0] & 0x80
    padding = b"\x01\x00\x00\x00" * count
    if last:   # STREAMINFO was the last block: the last padding block is now
        first = bytes([first[0] & 0x7F]) + first[1:]
        padding = padding[:-4] + b"\x81\x00\x00\x00"
    open(out, "wb").write(b"fLaC" + first + padding + rest)


def wav(src, out, count):
    data = open(src, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "a WAV file"
    body = b"JUNK\x00\x00\x00\x00" * count + data[12:]
    open(out, "wb").write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)


if __name__ == "__main__":
    kind, args = sys.argv[1], sys.argv[2:]
    if kind == "mp4":
        mp4(args[0], int(args[1]))
    elif kind == "flac":
        flac(args[0], args[1], int(args[2]))
    elif kind == "wav":
        wav(args[0], args[1], int(args[2]))
    else:
        sys.exit(__doc__)
