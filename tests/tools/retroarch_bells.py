#!/usr/bin/env python3
"""The bell in RetroArch's recording of the core: the frames whose samples
are not silent are those the headless run's bells sound in.

RetroArch's recorder (--record=FILE.mkv with acodec pcm_s16le) writes the
core's sound as it came, 800 stereo samples a frame at 48 kHz, into a
Matroska file; its audio blocks are read here without ffmpeg. The bells'
ticks are those at which the headless replay of the core's recording
(its save state's, to the state's tick) counts one more bell. Each beep
starts in the frame whose ticks hold its tick (100 ticks a second at 60
frames), after the one before it (70 ms of tone, 50 ms of rest).
    retroarch_bells.py TORVA RECORDING.mkv SCRIPT.txt TICK
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

RATE, PER_FRAME = 48000, 800
TONE, BEEP = RATE * 70 // 1000, RATE * 120 // 1000
MASTERS = {0x18538067, 0x1F43B675, 0x1654AE6B, 0xAE, 0xA0}  # segment, cluster, tracks, entry, group


def audio_of(data):
    """The bytes of the audio track's blocks, in order."""
    found = {"audio": None, "number": None, "kind": None}
    out = []

    def vint(at, keep_marker):
        if at >= len(data):
            raise ValueError("cut short")
        first, n = data[at], 1
        while n <= 8 and not first & (0x80 >> (n - 1)):
            n += 1
        value = first if keep_marker else first & (0xFF >> n)
        for b in data[at + 1:at + n]:
            value = value << 8 | b
        return value, at + n

    def walk(at, end, depth):
        while at < end:
            try:
                eid, at = vint(at, True)
                size, at = vint(at, False)
            except ValueError:
                return  # a recording ended by a signal may stop mid-element
            stop = min(end, at + size)
            if eid in MASTERS and depth < 8:
                if eid == 0xAE:
                    found["number"] = found["kind"] = None
                walk(at, stop, depth + 1)
                if eid == 0xAE and found["kind"] == 2:
                    found["audio"] = found["number"]
            elif eid == 0xD7:
                found["number"] = int.from_bytes(data[at:stop], "big")
            elif eid == 0x83:
                found["kind"] = int.from_bytes(data[at:stop], "big")
            elif eid in (0xA3, 0xA1):  # a block: track, timecode, flags, the samples
                track, body = vint(at, False)
                if track == found["audio"]:
                    out.append(data[body + 3:stop])
            at = stop

    walk(0, len(data), 0)
    return b"".join(out)


def bell_ticks(torva, script, end):
    """The tick of each bell of the replay of script to tick end."""
    with tempfile.TemporaryDirectory() as tmp:
        lines, t = [], 0

        def dump():
            lines.append("state %s" % os.path.join(tmp, "t%d.json" % t))
            lines.append("wait 1")

        for line in open(script, newline="").read().split("\n"):
            w = line.split()
            if w and w[0] == "wait":
                for _ in range(int(w[1])):
                    dump()
                    t += 1
            else:
                lines.append(line)
        while t <= end:
            dump()
            t += 1
        path = os.path.join(tmp, "ticks.txt")
        open(path, "w").write("\n".join(lines) + "\n")
        subprocess.run([torva, "--frontend=headless", "--script=" + path], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        bells = [json.load(open(os.path.join(tmp, "t%d.json" % k)))["bells"] for k in range(end + 1)]
    # A bell counted first at tick k+1 was rung in the game's work of tick k.
    return [k for k in range(end) for _ in range(bells[k + 1] - bells[k])]


def main():
    torva, recording, script, end = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    raw = audio_of(open(recording, "rb").read())
    n = len(raw) // 4
    left = struct.unpack("<%dh" % (2 * n), raw[:4 * n])[0::2]
    heard = sorted({i // PER_FRAME + 1 for i, v in enumerate(left) if v != 0})
    ticks = bell_ticks(torva, script, end)
    if not ticks:
        sys.exit("the headless replay rang no bell")
    want, free_at = set(), 0
    for t in ticks:
        f = 1
        while 100 * f // 60 <= t:
            f += 1
        s = max((f - 1) * PER_FRAME, free_at)
        free_at = s + BEEP
        want.update((s + i) // PER_FRAME + 1 for i in range(1, TONE - 1))
    want = sorted(f for f in want if f <= n // PER_FRAME)
    if heard != want:
        sys.exit("RetroArch recorded the bell in frames %s, the headless bells sound in %s" % (heard, want))
    print("%d bells in frames %d to %d" % (len(ticks), want[0], want[-1]))


main()
