#!/usr/bin/env python3
"""Plays TORVA headlessly from the first stage's prompt to the farewell line.

    bot.py TORVA_BINARY [--seed=N] [--clumsy] [--handicap] [--exact] [--verbose]

--clumsy sleeps through a round and retries, loses one under score and
retries, re-deals with ESC at a prompt,
abandons a round, opens the help, tries refused picks, a cancel and a losing
mix, leaves three groups to the clock and fails one place a stage on purpose; --handicap starts every round with "@" (6000 points in the
first three stages, an ordinary key in the fourth); --exact ends the fourth
stage at exactly 12000 points: seven steps passed, the eighth counted at the
all clear, so the replay shows the whole picture and RATE=100％.

Drives `torva --frontend=headless --script=-` one command at a time, reads the
game state after every step and plays as a player would: three 2 x 2 groups
whose colours add up to white at all four positions, the cursor walked there
with the arrow keys, SPACE for each group, RETURN to mix. Along the way it
checks what a player would notice (the stage on the panel, the reckoning, the
picture brightening, the screens of the ending) and exits 1 with the text
screen when something is off, 0 when the game ended as it should.
"""

import itertools
import json
import queue
import re
import subprocess
import sys
import threading
import time

EMPTY, OBSTACLE = 0, 15
COLOR_POINTS = (0, 1, 2, 3, 5)
FAREWELL = "じゃ　また、ＴＯＲＶＡ。(^^)"
CLEAR_SCORE = 12000
UNDER_SCORE = -1500
STEP = 1500
MOVE_TICKS = 6           # a held arrow moves the cursor once per 6 ticks
MAX_TURNS_PER_STAGE = 60
READ_TIMEOUT = 60.0      # seconds of real time for one answer (sanitizer builds are slow)


class Failure(Exception):
    pass


def points_of(cells):
    return COLOR_POINTS[len(set(cells))]


def selectable(cells):
    """select_group takes a group without obstacles and with at most two empty cells."""
    return OBSTACLE not in cells and cells.count(EMPTY) < 3


def all_groups(s):
    """Every cursor position (x 0..17, y 1..18) with its four codes."""
    b = s["board"]
    for y in range(1, 19):
        for x in range(18):
            yield (x, y), (b[y][x], b[y][x + 1], b[y + 1][x], b[y + 1][x + 1])


def overlaps(a, b):
    return abs(a[0] - b[0]) <= 1 and abs(a[1] - b[1]) <= 1


def distance(a, b):
    # Diagonal steps are one move: two arrows held at once.
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]))


def gain_of(patterns, multiplier):
    whites = failed = 0
    for p in range(4):
        mix = patterns[0][p] | patterns[1][p] | patterns[2][p]
        if mix == 7:
            whites += 1
        elif mix != 0:
            failed += 1
    return (40 * whites - 20 * failed) * multiplier, whites, failed


class Torva:
    """The running game and its one-line-per-command answers."""

    def __init__(self, binary, seed, verbose):
        self.verbose = verbose
        self.proc = subprocess.Popen(
            [binary, "--frontend=headless", "--seed=%d" % seed, "--script=-", "--max-ticks=400000"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._read_out, daemon=True).start()
        threading.Thread(target=self._read_err, daemon=True).start()
        self.commands = 0
        self.last_screen = None
        self.last_colours = None

    def _read_out(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\n"))
        self.lines.put(None)

    def _read_err(self):
        for raw in self.proc.stderr:
            self.stderr.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def next_line(self):
        try:
            return self.lines.get(timeout=READ_TIMEOUT)
        except queue.Empty:
            raise Failure("no answer from torva within %d s" % READ_TIMEOUT)

    def send(self, command):
        self.commands += 1
        if self.verbose:
            print(">", command, file=sys.stderr)
        try:
            self.proc.stdin.write((command + "\n").encode("utf-8"))
            self.proc.stdin.flush()
        except BrokenPipeError:
            raise Failure("torva is gone before %r" % command)

    def run(self, command):
        """Sends one command; returns what it printed before its `ok`."""
        self.send(command)
        out = []
        while True:
            line = self.next_line()
            if line is None:
                raise Failure("torva ended during %r (status %s); it printed: %s%s" % (
                    command, self.proc.wait(), "\n".join(out[-5:]), self.stderr_text()))
            if line == "ok":
                return out
            if line.startswith("error:"):
                raise Failure("%r: %s%s" % (command, line, self.stderr_text()))
            out.append(line)

    def stderr_text(self):
        return ("\nstandard error:\n" + "\n".join(self.stderr[-60:])) if self.stderr else ""

    def state(self):
        out = self.run("state -")
        return json.loads("".join(out))

    def screen(self):
        out = self.run("screen -")
        self.last_screen = "\n".join(out[:25])
        self.last_colours = out[26:51]
        return self.last_screen

    def finish(self, timeout=READ_TIMEOUT):
        """Reads everything up to the end of output; returns (lines, status)."""
        out = []
        while True:
            line = self.next_line()
            if line is None:
                break
            out.append(line)
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("torva did not exit after its output ended")
        return out, status

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class Bot:
    def __init__(self, game, log, clumsy, handicap, exact):
        self.exact = exact
        self.clumsy = clumsy
        self.handicap = handicap
        self.g = game
        self.log = log
        self.held = set()
        self.stats = []

    # ---- small helpers -------------------------------------------------
    def fail(self, what):
        raise Failure(what)

    def until(self, text, ticks):
        self.g.run('until "%s" %d' % (text, ticks))

    def expect_on_screen(self, *texts):
        # The game's own matcher compares character codes, whatever width
        # the dump gives a character.
        for text in texts:
            try:
                self.g.run('until "%s" 0' % text)
            except Failure as failure:
                self.fail("%r is not on the screen (%s)" % (text, failure))

    def expect_at(self, x, y, text):
        try:
            self.g.run('expect %d %d "%s"' % (x, y, text))
        except Failure as failure:
            self.fail("%r is not at column %d, row %d (%s)" % (text, x, y, failure))

    def colour_at(self, x, y):
        """The colour code of a text cell, from the screen dump's second half."""
        self.g.screen()
        return self.g.last_colours[y][x]

    def check_clock(self, stage, s):
        """Stages 1-3 refill the clock at a mix; the fourth stage's runs on, 101 ticks a second."""
        if stage < 3:
            self.expect_at(60, 7, "TIME= 60")
            return
        screen = self.g.screen()
        found = re.search(r"TIME=\s*(-?\d+)", screen)
        if not found:
            self.fail("no TIME= on the panel")
        shown = int(found.group(1))
        t = s["tick_count"]
        allowed = {500 - t // 101} | ({500 - t // 101 + 1} if t % 101 == 0 else set())
        if shown not in allowed:
            self.fail("TIME=%d at tick %d of the fourth stage, expected %s" % (shown, t, sorted(allowed)))

    def hold(self, key):
        if key not in self.held:
            self.g.run("hold " + key)
            self.held.add(key)

    def release(self, key):
        if key in self.held:
            self.g.run("release " + key)
            self.held.discard(key)

    def release_all(self):
        for key in sorted(self.held):
            self.release(key)

    # ---- the cursor ----------------------------------------------------
    def move_to(self, target):
        """Walks the cursor to target with held arrows, checking as it goes."""
        tx, ty = target
        for _ in range(80):
            s = self.g.state()
            cx, cy = s["cursor_x"], s["cursor_y"]
            if (cx, cy) == (tx, ty):
                self.release_all()
                return s
            want = set()
            runs = []
            if tx != cx:
                want.add("RIGHT" if tx > cx else "LEFT")
                runs.append(abs(tx - cx))
            if ty != cy:
                want.add("DOWN" if ty > cy else "UP")
                runs.append(abs(ty - cy))
            for key in sorted(self.held - want):
                self.release(key)
            for key in sorted(want):
                self.hold(key)
            # The first move comes at once, the next ones every 6 ticks: stop
            # short of the nearer axis's end and look again.
            self.g.run("wait %d" % (MOVE_TICKS * (min(runs) - 1) + 1))
        self.release_all()
        self.fail("the cursor did not reach %s (it is at %d, %d)" % (target, cx, cy))

    # ---- a turn --------------------------------------------------------
    def select(self, pos, expected_count):
        """Moves to pos and presses SPACE until the group is in slot expected_count."""
        s = self.move_to(pos)
        for attempt in range(3):
            self.g.run("press SPACE")
            s = self.g.state()
            if s["sel_count"] == expected_count:
                k = expected_count
                if (s["sel_x"][k], s["sel_y"][k]) != pos:
                    self.fail("slot %d holds (%d, %d), the cursor was at %s" % (
                        k, s["sel_x"][k], s["sel_y"][k], pos))
                return s
            if s["sel_count"] != expected_count - 1:
                self.fail("SPACE at %s left sel_count %d, expected %d" % (
                    pos, s["sel_count"], expected_count))
            # Not taken: the latch may still be closed from the previous press.
            # A key that moves nothing (keypad 5) opens it again.
            self.log("  SPACE at %s not taken (attempt %d); keypad 5 to re-arm" % (pos, attempt + 1))
            self.g.run("press KP5 1")
        self.fail("SPACE at %s refused: the group %s should be allowed" % (pos, self.cells_at(s, pos)))

    @staticmethod
    def cells_at(s, pos):
        x, y = pos
        b = s["board"]
        return (b[y][x], b[y][x + 1], b[y + 1][x], b[y + 1][x + 1])

    def play_turn(self, stage, s, plan, nt, wait_out=False):
        """Selects plan's three groups in order, confirms, checks the reckoning.

        With wait_out the player lets the clock run out instead of pressing
        RETURN: three waiting groups are then confirmed by the round itself."""
        before = s
        patterns = [self.cells_at(s, p) for p in plan]
        multiplier = sum(points_of(c) for c in patterns)
        gain, whites, failed = gain_of(patterns, multiplier)
        for k, pos in enumerate(plan, start=1):
            s = self.select(pos, k)
        if s["multiplier"] != multiplier:
            self.fail("multiplier %d after three groups, expected %d" % (s["multiplier"], multiplier))
        mix = [patterns[0][p] | patterns[1][p] | patterns[2][p] for p in range(4)]
        if s["mix_colors"] != mix:
            self.fail("mix_colors %s, expected %s" % (s["mix_colors"], mix))
        self.turn_ticks = s["tick_count"] - before["tick_count"]
        if wait_out:
            # The 60th second ends at tick 6060 of the refilled clock.
            self.g.run("wait %d" % (6060 - s["tick_count"] + 3))
            s = self.g.state()
            if s["sel_count"] != 0:
                self.fail("the clock ran out with three groups picked and they are still waiting"
                          " (sel_count %d, tick %d)" % (s["sel_count"], s["tick_count"]))
        for attempt in range(0 if wait_out else 3):
            self.g.run("press RETURN")
            s = self.g.state()
            if s["sel_count"] == 0:
                break
            self.log("  RETURN not taken (attempt %d); keypad 5 to re-arm" % (attempt + 1))
            self.g.run("press KP5 1")
        else:
            if not wait_out:
                self.fail("RETURN with three groups picked did not mix them")
        score = before["score"] + gain
        if s["score"] != score:
            self.fail("score %d after the mix, expected %d + %d = %d" % (
                s["score"], before["score"], gain, score))
        # The reveal steps the player should have earned; under score the
        # round ends before any.
        steps = before["reveal_steps"]
        while score > nt and score >= UNDER_SCORE:
            steps += 1
            nt += STEP
        if score < nt - STEP and nt >= 0 and score >= UNDER_SCORE:
            steps -= 1
            nt -= STEP
        passed = steps
        if stage == 3 and score == CLEAR_SCORE:
            steps = 8  # the eighth step, reached, is counted at the all clear; nothing collapses for it
        self.expect_at(58, 5, "SCORE %5d 点" % score)
        if not (stage == 3 and score >= CLEAR_SCORE) and score >= UNDER_SCORE:
            # (the all-clear and under-score boxes cover the reckoning at once)
            self.expect_at(51, 13, "得点＝合計×倍率%2d=%4d" % (multiplier, gain))
            self.expect_at(58, 9, "白%1d個×４０=%4d" % (whites, 40 * whites))
            self.check_clock(stage, s)
        if s["reveal_steps"] != steps:
            self.fail("reveal_steps %d after score %d, expected %d" % (s["reveal_steps"], score, steps))
        if passed == before["reveal_steps"]:
            self.check_mixed_cells(before, s, plan, patterns, mix)
        elif passed > before["reveal_steps"]:
            if any(any(row) for row in s["cleared_marks"]):
                self.fail("marks left after the collapse of step %d" % steps)
        return s, gain, whites, failed, nt

    def check_mixed_cells(self, before, s, plan, patterns, mix):
        """Without a collapse: white places are marked gaps, failed ones obstacles.

        A cell shared by two groups is whitened if any of its places is white."""
        outcome = {}
        for p, (ox, oy) in enumerate(((0, 0), (1, 0), (0, 1), (1, 1))):
            for (x, y), pat in zip(plan, patterns):
                if mix[p] == 0 or pat[p] == 0:
                    continue
                cell = (x + ox, y + oy)
                outcome[cell] = "white" if mix[p] == 7 or outcome.get(cell) == "white" else "failed"
        for (x, y), what in outcome.items():
            code, mark = s["board"][y][x], s["cleared_marks"][y][x]
            if what == "white" and (code, mark) != (0, 1):
                self.fail("cell (%d, %d) of a white place is %d, mark %d" % (x, y, code, mark))
            if what == "failed" and (code, mark) != (OBSTACLE, before["cleared_marks"][y][x]):
                self.fail("cell (%d, %d) of a failed place is %d, mark %d" % (x, y, code, mark))

    # ---- choosing the groups -------------------------------------------
    @staticmethod
    def groups(s, allow_empty):
        """Every group select_group accepts, by its pattern of codes."""
        by_pattern = {}
        for pos, cells in all_groups(s):
            if selectable(cells) and (allow_empty or EMPTY not in cells):
                by_pattern.setdefault(cells, []).append(pos)
        return by_pattern

    @staticmethod
    def best_placement(cursor, lists):
        """Positions and order for three pattern lists: apart if possible, short walk."""
        best = None
        for combo in itertools.product(*lists):
            if len(set(combo)) < 3:
                continue
            overlap = sum(overlaps(a, b) for a, b in itertools.combinations(combo, 2))
            for order in itertools.permutations(range(3)):
                walk = cursor
                travel = 0
                for i in order:
                    travel += distance(walk, combo[i])
                    walk = combo[i]
                key = (overlap, travel)
                if best is None or key < best[0]:
                    best = (key, [combo[i] for i in order], order)
        return best

    def choose_white(self, s, tiers=(lambda m: True,)):
        by_pattern = self.groups(s, allow_empty=False)
        triples = {}
        for c1 in by_pattern:
            for c2 in by_pattern:
                if any(a == b for a, b in zip(c1, c2)):
                    continue
                c3 = tuple(7 ^ (a | b) for a, b in zip(c1, c2))
                if c3 in by_pattern:
                    key = tuple(sorted((c1, c2, c3)))
                    triples[key] = sum(points_of(c) for c in key)
        if not triples:
            return None
        # The first tier of acceptable multipliers that the board offers.
        fits = next(([m for m in triples.values() if ok(m)] for ok in tiers
                     if any(ok(m) for m in triples.values())), list(triples.values()))
        top = max(fits)
        cursor = (s["cursor_x"], s["cursor_y"])
        best = None
        for key, mult in triples.items():
            if mult != top:
                continue
            found = self.best_placement(cursor, [by_pattern[c][:6] for c in key])
            if found and (best is None or found[0] < best[0]):
                best = found
        return best[1] if best else None

    def choose_fallback(self, s, max_whites=4, target=None):
        """No white triple: the best gain of three groups, white at as many places as can be.

        With target, three groups that gain exactly that, or None."""
        by_pattern = self.groups(s, allow_empty=True)
        patterns = list(by_pattern)
        partial = {}
        for c in patterns:
            for size in (3, 2):
                for places in itertools.combinations(range(4), size):
                    partial.setdefault((places, tuple(c[p] for p in places)), []).append(c)
        cursor = (s["cursor_x"], s["cursor_y"])
        best = None
        for size in (3, 2):
            for c1 in patterns:
                for c2 in patterns:
                    for places in itertools.combinations(range(4), size):
                        need = []
                        for p in places:
                            if c1[p] == 0 or c2[p] == 0 or c1[p] == c2[p]:
                                break
                            need.append(7 ^ (c1[p] | c2[p]))
                        else:
                            for c3 in partial.get((places, tuple(need)), ()):
                                trio = (c1, c2, c3)
                                mult = sum(points_of(c) for c in trio)
                                gain, whites, _ = gain_of(trio, mult)
                                if target is not None:
                                    if gain == target:
                                        best = (gain, trio)
                                elif whites <= max_whites and (best is None or gain > best[0]):
                                    best = (gain, trio)
            if best and best[0] > 0:
                break
        if target is not None and best is None:
            return None
        if best is None:
            # Nothing white anywhere: the smallest loss among a few patterns.
            for trio in itertools.permutations(patterns[:30], 3):
                mult = sum(points_of(c) for c in trio)
                gain = gain_of(trio, mult)[0]
                if best is None or gain > best[0]:
                    best = (gain, trio)
        if best is None:
            return None
        trio = list(best[1])
        # The first group picked may not share its pattern with a later one.
        for first in range(3):
            rest = [trio[i] for i in range(3) if i != first]
            if trio[first] not in rest:
                trio = [trio[first]] + rest
                break
        else:
            return None
        lists = [by_pattern[c][:6] for c in trio]
        found = self.best_placement(cursor, lists)
        if not found:
            return None
        # Keep the first pattern first whatever the walk prefers.
        plan, order = found[1], found[2]
        first = order.index(0)
        return [plan[first]] + [plan[i] for i in range(3) if i != first]

    @staticmethod
    def exact_tiers(score):
        """A white turn gains 160 x multiplier, nearly always 9 on a fresh board.
        Multipliers that keep exactly 12000 in reach, safest first."""
        left = (CLEAR_SCORE - score) // 160
        if (CLEAR_SCORE - score) % 160:
            return ()
        safe = lambda r: r == 0 or r == 9 or r >= 15
        fair = lambda r: r == 0 or 6 <= r <= 9 or r >= 12
        return (lambda m: safe(left - m), lambda m: fair(left - m))

    # ---- a clumsy player: refusals, a cancel, a loss ---------------------
    def nearest_groups(self, s, keep):
        cursor = (s["cursor_x"], s["cursor_y"])
        return sorted((distance(cursor, pos), pos, cells) for pos, cells in all_groups(s) if keep(cells))

    def expect_refused(self, s, what):
        # Keypad 5 moves nothing but opens the SPACE latch, so a refusal is
        # select_group's and not a closed latch.
        self.g.run("press KP5 1")
        self.g.run("press SPACE")
        t = self.g.state()
        if t["sel_count"] != s["sel_count"] or t["multiplier"] != s["multiplier"]:
            self.fail("SPACE on %s was taken (sel_count %d -> %d)" % (what, s["sel_count"], t["sel_count"]))
        return t

    def refusal_tour(self, s):
        """What select_group, confirm_selection and cancel_selection refuse or undo."""
        near = self.nearest_groups(s, selectable)
        twins = {}
        for _, pos, cells in near:
            twins.setdefault(cells, []).append(pos)
        first, twin = next(p[:2] for p in (twins[c] for _, _, c in near) if len(p) >= 2)
        s = self.select(first, 1)
        s = self.expect_refused(s, "the group already picked at %s" % (first,))
        self.move_to(twin)
        s = self.expect_refused(s, "%s, the same codes as the first group" % (twin,))
        self.g.run("press RETURN")
        t = self.g.state()
        if t["sel_count"] != 1 or t["score"] != s["score"]:
            self.fail("RETURN with one group picked changed sel_count %d, score %d" % (t["sel_count"], t["score"]))
        self.help_pause()
        self.g.run("press KP0")
        t = self.g.state()
        if t["sel_count"] or t["multiplier"] or any(t["mix_colors"]) or t["sel_x"][1] != -1:
            self.fail("keypad 0 left sel_count %d, multiplier %d, mix %s, sel_x %s" % (
                t["sel_count"], t["multiplier"], t["mix_colors"], t["sel_x"]))
        self.expect_on_screen("倍率＝   ")
        self.log("  refusals and the cancel behaved")
        return t

    def help_pause(self):
        """HELP opens the window on its release; a key closes it and the round
        goes on as if no time had passed."""
        before = self.g.state()
        screen = self.g.screen()
        colours = self.g.last_colours
        self.g.run("press HELP")
        self.until("Hit any key!", 100)
        self.expect_at(25, 9, "色  点  表")
        self.expect_at(16, 14, "１点    ２点    ３点    ５点")
        self.expect_at(48, 16, "終 了：SHIFT+ESC")
        if self.colour_at(24, 16) != "d":
            self.fail("Hit any key! in colour %s, expected d" % self.colour_at(24, 16))
        self.g.run("wait 500")
        if self.g.state()["graphics_on"]:
            self.fail("the picture shows behind the help window")
        # Z types a character and belongs to no key group the round reads.
        self.g.run("press Z")
        t = self.g.state()
        if self.g.screen() != screen or self.g.last_colours != colours:
            self.fail("the playfield is not as it was after the help window")
        if t["sel_count"] != before["sel_count"] or not t["graphics_on"]:
            self.fail("after the help: sel_count %d (was %d), graphics_on %s" % (
                t["sel_count"], before["sel_count"], t["graphics_on"]))
        if not 0 <= t["tick_count"] - before["tick_count"] < 20:
            self.fail("the round clock went from %d to %d over the help window" % (
                before["tick_count"], t["tick_count"]))
        self.log("  the help window came and went")

    def losing_plan(self, s, heavy=False):
        """Three near groups that fail at every place; heavy: the dearest such loss."""
        near = self.nearest_groups(s, selectable)[:16]
        best = None
        for trio in itertools.permutations(near, 3):
            pats = [t[2] for t in trio]
            if pats[1] == pats[0] or pats[2] == pats[0]:
                continue
            mult = sum(points_of(c) for c in pats)
            gain, whites, failed = gain_of(pats, mult)
            if whites or failed < 4:
                continue
            key = (-mult if heavy else 0, sum(t[0] for t in trio))
            if best is None or key < best[0]:
                best = (key, [t[1] for t in trio])
        if best is None:
            self.fail("no losing mix near the cursor")
        return best[1]

    def refuse_obstacle(self, s):
        for what, keep in (("an obstacle", lambda c: OBSTACLE in c),
                           ("three empty cells", lambda c: OBSTACLE not in c and not selectable(c))):
            near = self.nearest_groups(s, keep)
            if near:
                s = self.move_to(near[0][1])
                s = self.expect_refused(s, "a group with %s at %s" % (what, near[0][1]))

    def check_sweep(self, last, s):
        """Stage clear: each column keeps its highest obstacle and what lies below it."""
        for c in range(19):
            column = [last["board"][r][c] for r in range(1, 20)]
            top = column.index(OBSTACLE) if OBSTACLE in column else 19
            expected = [0] * top + column[top:]
            got = [s["board"][r][c] for r in range(1, 20)]
            if got != expected:
                self.fail("column %d after the stage clear is %s, expected %s" % (c, got, expected))

    # ---- palette checks --------------------------------------------------
    def check_reveal(self, stage, palettes, steps, final, score):
        """After k of the K steps earned every component shows max(0, v - 2(K - k)),
        v its value now: the picture rises 2 a step from 16 below its true colours."""
        if steps != (7 if score == CLEAR_SCORE else 8):
            self.fail("stage %d cleared at score %d after %d palette steps" % (stage + 1, score, steps))
        if not any(any(rgb) for rgb in final[1:]):
            self.fail("stage %d cleared and its picture is still dark" % (stage + 1))
        for k, palette in sorted(palettes.items()):
            for i in range(1, 16):
                want = [max(0, v - 2 * (steps - k)) for v in final[i]]
                if palette[i] != want:
                    self.fail("stage %d after %d steps: palette %d is %s, expected %s (%s after %d)" % (
                        stage + 1, k, i, palette[i], want, final[i], steps))

    def check_dark(self, s, what):
        lit = [i for i in range(1, 16) if any(s["palette"][i])]
        if lit:
            self.fail("%s: palette entries %s are lit, the picture should be dark" % (what, lit))

    def check_palette_steps(self, old, new, steps, what):
        """Each step moves a lit component by exactly 2; one at 0 may stay dark or light up."""
        for i in range(1, 16):
            for c in range(3):
                a, b = old[i][c], new[i][c]
                if steps > 0 and a > 0:
                    ok = b == a + 2 * steps
                elif steps > 0:
                    ok = 0 <= b <= 2 * steps
                else:
                    ok = b == max(0, a + 2 * steps)
                if not ok:
                    self.fail("%s: palette %d[%d] went %d -> %d in %+d step(s)" % (what, i, c, a, b, steps))

    # ---- stages ----------------------------------------------------------
    def start_round(self, stage, handicap=True):
        self.until("game start.", 5000)
        self.g.run("wait 2")
        s = self.g.state()
        if s["stage"] != stage:
            self.fail("the prompt is for stage index %d, expected %d" % (s["stage"], stage))
        self.expect_on_screen("STAGE  %d" % (stage + 1), "SCORE     0 点", "Hit ")
        self.check_dark(s, "stage %d prompt" % (stage + 1))
        if s["palette"][0] != [0, 0, 0]:
            self.fail("stage %d prompt on the background %s" % (stage + 1, s["palette"][0]))
        holes = sum(row.count(EMPTY) for row in s["board"][1:])
        if holes != (36 if stage == 3 else 0):
            self.fail("stage %d dealt with %d empty cells" % (stage + 1, holes))
        if self.clumsy and stage == 1:
            # ESC at the prompt deals again and asks again.
            self.g.run("press ESC")
            self.g.run("wait 2")
            t = self.g.state()
            if t["board"] == s["board"]:
                self.fail("ESC at the prompt left the board as it was")
            self.expect_at(60, 12, "game start.")
            self.log("  ESC at the prompt dealt a new board")
        key = "@" if self.handicap and handicap else "SPACE"
        handicap = key == "@" and stage < 3
        self.g.run("press " + key)
        if handicap:
            self.until("Present 6000pts.", 50)
            self.expect_at(32, 11, "Present 6000pts.")
        self.until("TIME=", 500)
        s = self.g.state()
        if handicap:
            self.expect_at(58, 5, "SCORE  6000 点")
        if s["sel_count"]:
            # SPACE was still down when the round began and picked the group
            # under the cursor; drop it as a player would.
            self.log("  the starting SPACE picked a group; keypad 0 drops it")
            self.g.run("press KP0")
            s = self.g.state()
            if s["sel_count"]:
                self.fail("keypad 0 did not drop the selection")
        if (s["cursor_x"], s["cursor_y"]) != (0, 1) or s["score"] != (6000 if handicap else 0):
            self.fail("round start: cursor (%d, %d), score %d" % (s["cursor_x"], s["cursor_y"], s["score"]))
        return s

    def sleep_through_round(self, stage):
        """A player who lets the first round run out: time over, the result, retry."""
        self.until("game start.", 5000)
        self.g.run("wait 2")
        self.g.run("press SPACE")
        self.until("ＴＩＭＥ　ＯＶＥＲ！", 6200)
        self.expect_at(60, 7, "TIME=  0")
        self.expect_at(30, 13, "ＴＩＭＥ　ＯＶＥＲ！")
        self.until("ＲＥＴＲＹ？(y/n)", 2000)
        self.g.run("wait 2")
        self.expect_at(33, 20, "ＲＥＴＲＹ？(y/n)")
        self.expect_at(30, 10, "  ＧＡＭＥ　ＯＶＥＲ  ")
        self.expect_at(35, 15, "SCORE:    0")
        s = self.g.state()
        if s["palette"][0] != [15, 15, 15] or s["game_finished"]:
            self.fail("retry question on background %s, game_finished %d" % (s["palette"][0], s["game_finished"]))
        self.g.run("press Y")
        self.log("  slept through the first round, retried")

    def lose_round(self, stage):
        """A player who keeps failing: below -1500 the round is lost; retry."""
        s = self.start_round(stage, handicap=False)
        nt = s["score"] + STEP
        for _ in range(8):
            s, gain, _, _, nt = self.play_turn(stage, s, self.losing_plan(s, heavy=True), nt)
            self.log("  a losing turn: %+d, score %d" % (gain, s["score"]))
            if s["score"] < UNDER_SCORE:
                break
        else:
            self.fail("eight losing turns and the score is still %d" % s["score"])
        self.until("ＵＮＤＥＲ　ＳＣＯＲＥ！", 50)
        self.expect_at(28, 13, "ＵＮＤＥＲ　ＳＣＯＲＥ！")
        self.until("ＲＥＴＲＹ？(y/n)", 2000)
        self.g.run("wait 2")
        self.expect_at(35, 15, "SCORE:%5d" % s["score"])
        self.g.run("press Y")
        self.log("  under score, retried")

    def play_stage(self, stage):
        t0 = time.monotonic()
        if self.clumsy and stage == 0:
            self.sleep_through_round(stage)
        if self.clumsy and stage == 1:
            self.lose_round(stage)
        s = self.start_round(stage)
        abandoned = False
        nt = s["score"] + STEP
        # Palette steps since the dim start: the handicap's four, then the round's.
        base = 4 if s["score"] == 6000 else 0
        palettes = {base: s["palette"]}
        turns = fallbacks = whites_total = failed_total = longest = 0
        while True:
            if self.clumsy and stage == 2 and turns == 2 and not abandoned:
                # ESC abandons the round: a new board, the score and the picture back to the start.
                self.g.run("press ESC")
                self.log("  ESC abandoned the round")
                abandoned = True
                s = self.start_round(stage)
                nt = s["score"] + STEP
                base = 4 if s["score"] == 6000 else 0
                palettes = {base: s["palette"]}
            # The fourth stage ends in all clear there too: eight steps, or
            # seven at exactly 12000 and the eighth counted then.
            if s["score"] >= CLEAR_SCORE:
                break
            if turns >= MAX_TURNS_PER_STAGE:
                self.fail("stage %d not cleared after %d turns (score %d)" % (stage + 1, turns, s["score"]))
            plan = None
            if self.clumsy and stage == 0 and turns == 0:
                s = self.refusal_tour(s)
                plan = self.losing_plan(s)
                self.log("  a losing mix on purpose")
            elif self.clumsy and turns == 1 and not (self.exact and stage == 3):
                self.refuse_obstacle(s)
                plan = self.choose_fallback(s, max_whites=3)
                self.log("  three white places and one failed on purpose")
            elif self.exact and stage == 3:
                left = CLEAR_SCORE - s["score"]
                plan = self.choose_fallback(s, target=left) if left <= 1440 else None
                if plan is None:
                    plan = self.choose_white(s, self.exact_tiers(s["score"]))
            else:
                plan = self.choose_white(s)
            if plan is None:
                fallbacks += 1
                plan = self.choose_fallback(s)
                if plan is None:
                    self.fail("stage %d: no three groups can be picked (score %d)" % (stage + 1, s["score"]))
                self.log("  no white triple on the board; best mix instead")
            old = s
            wait_out = self.clumsy and stage == 1 and turns == 2
            if wait_out:
                self.log("  lets the clock run out with three groups picked")
            s, gain, whites, failed, nt = self.play_turn(stage, s, plan, nt, wait_out)
            turns += 1
            longest = max(longest, self.turn_ticks)
            whites_total += whites
            failed_total += failed
            self.log("  turn %2d: groups %s gain %+5d score %5d steps %d" % (
                turns, plan, gain, s["score"], s["reveal_steps"]))
            steps = s["reveal_steps"] - old["reveal_steps"]
            k = base + s["reveal_steps"]
            if palettes.setdefault(k, s["palette"]) != s["palette"]:
                self.fail("stage %d: the palette after %d steps differs from the last time at %d steps" % (
                    stage + 1, k, k))
            if stage == 3:
                self.check_dark(s, "stage 4 during play")
            else:
                self.check_palette_steps(old["palette"], s["palette"], steps, "stage %d, %d steps" % (
                    stage + 1, k))
            if any(s["palette"][0]):
                self.fail("palette entry 0 is %s during play" % s["palette"][0])
        if stage < 3:
            last = s
            self.until("Push  SPACE  key !", 3000)
            self.g.run("wait 2")
            self.expect_at(10, 23, "Push  SPACE  key !")
            s = self.g.state()
            self.check_sweep(last, s)
            # The inner frame stays after the first stage only.
            self.expect_at(4, 2, "＼" if stage == 0 else "　")
            self.expect_at(44, 22, "＼" if stage == 0 else "　")
            if s["stage"] != stage + 1:
                self.fail("stage index %d after the stage clear, expected %d" % (s["stage"], stage + 1))
            self.check_reveal(stage, palettes, base + s["reveal_steps"], s["palette"], s["score"])
            self.g.run("press SPACE")
        else:
            self.until("ＡＬＬ　ＣＬＥＡＲ！", 50)
            self.expect_at(30, 13, "ＡＬＬ　ＣＬＥＡＲ！")
            if self.exact and s["score"] != CLEAR_SCORE:
                self.fail("aimed at exactly 12000 in the fourth stage, made %d" % s["score"])
            if s["reveal_steps"] != 8:
                self.fail("all clear with %d reveal steps; the whole picture is earned" % s["reveal_steps"])
            if s["tick_count"] >= 50500:
                self.fail("all clear after %d ticks, beyond the 500 seconds" % s["tick_count"])
        took = time.monotonic() - t0
        self.stats.append((stage + 1, turns, s["score"], s["reveal_steps"], fallbacks,
                           whites_total, failed_total, longest, s["tick_count"] if stage == 3 else None, took))
        return s

    def sample_until(self, text, every, limit):
        """States taken every few ticks until text shows on the screen."""
        samples = []
        for _ in range(limit // every):
            samples.append(self.g.state())
            if text in self.g.screen():
                return samples
            self.g.run("wait %d" % every)
        self.fail("%r did not show within %d ticks" % (text, limit))

    def ending(self, final):
        # The replay: the dark picture rises one step every 50 ticks.
        steps = min(final["reveal_steps"], 8)
        samples = self.sample_until("RATE=", 10, 3000)
        top = samples[-1]["palette"]
        seen = []
        for t in samples:
            k = next((k for k in range(steps + 1)
                      if all(t["palette"][i] == [max(0, v - 2 * (steps - k)) for v in top[i]]
                             for i in range(1, 16))),
                     None)
            if k is None:
                self.fail("replay palette %s is no step between dark and %s" % (t["palette"], top))
            if seen and k < seen[-1]:
                self.fail("the replay went down from step %d to %d" % (seen[-1], k))
            seen.append(k)
        if sorted(set(seen)) != list(range(steps + 1)):
            self.fail("the replay showed steps %s, expected 0 to %d" % (sorted(set(seen)), steps))
        self.g.run("wait 2")
        self.expect_at(10, 23, "Push  SPACE  key !")
        self.expect_at(65, 23, "RATE=%d％" % (steps * 100 // 8))
        s = self.g.state()
        if s["reveal_steps"] != steps:
            self.fail("reveal_steps %d at the replay, expected %d" % (s["reveal_steps"], steps))
        if not any(any(rgb) for rgb in s["palette"][1:]):
            self.fail("the replay left the fourth picture dark")
        # Black text over the picture from six steps on.
        for x in (10, 65):
            if self.colour_at(x, 23) != ("0" if steps >= 6 else "7"):
                self.fail("replay text at column %d in colour %s after %d steps" % (x, self.colour_at(x, 23), steps))
        self.g.run("press SPACE")
        # The result screen's background fades from black to white in 16 steps.
        greys = []
        for t in self.sample_until("Hit any key.", 5, 2000):
            r, g, b = t["palette"][0]
            if not r == g == b or (greys and r < greys[-1]):
                self.fail("background %s after %s while fading to white" % (t["palette"][0], greys))
            greys.append(r)
        if sorted(set(greys)) != list(range(16)):
            self.fail("the fade showed the greys %s, expected 0 to 15" % sorted(set(greys)))
        self.g.run("wait 2")
        self.expect_at(30, 10, "  ＧＡＭＥ　ＯＶＥＲ  ")
        self.expect_at(35, 15, "SCORE:%5d" % final["score"])
        self.expect_at(35, 20, "Hit any key.")
        s = self.g.state()
        if s["palette"][0] != [15, 15, 15]:
            self.fail("result screen background %s, expected white" % s["palette"][0])
        self.g.run("press SPACE")
        self.until("ご苦労さまでした。", 500)
        self.g.run("wait 2")
        for x, y, text in ((37, 8, "おまけ"),
                           (19, 10, "起動時に/T続けて1～4を付けると面が選択できます。"),
                           (23, 11, "起動時に/CGを付けるとCGモードになります。"),
                           (11, 13, "ゲームが始まる前のキー待ちの時に＠キーを押すとハンデがつきます。"),
                           (33, 15, "ご苦労さまでした。"),
                           (35, 20, "Hit any key.")):
            self.expect_at(x, y, text)
        # The last key ends the program: `hold` answers at once, the wait never does.
        self.g.run("hold SPACE")
        self.g.send("wait 100")
        out, status = self.g.finish()
        if FAREWELL not in out:
            self.fail("no farewell line at the end; the last output was %r" % out[-5:])
        if status != 0:
            self.fail("exit status %d after the farewell" % status)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = argv[1]
    seed = 1
    verbose = False
    clumsy = False
    handicap = False
    exact = False
    for arg in argv[2:]:
        if arg.startswith("--seed="):
            seed = int(arg.split("=", 1)[1])
        elif arg == "--clumsy":
            clumsy = True
        elif arg == "--handicap":
            handicap = True
        elif arg == "--exact":
            exact = True
        elif arg == "--verbose":
            verbose = True
        else:
            print("unknown argument %s" % arg, file=sys.stderr)
            return 2
    # Screens and messages are Japanese whatever the locale says.
    sys.stdout.reconfigure(encoding="utf-8", errors="replace")
    sys.stderr.reconfigure(encoding="utf-8", errors="replace")
    t0 = time.monotonic()
    game = Torva(binary, seed, verbose)

    def log(text):
        if verbose:
            print(text)

    bot = Bot(game, log, clumsy, handicap, exact)
    try:
        final = None
        for stage in range(4):
            log("stage %d" % (stage + 1))
            final = bot.play_stage(stage)
        bot.ending(final)
    except Failure as failure:
        print("FAIL (seed %d): %s" % (seed, failure))
        if game.proc.poll() is None:
            try:
                print(game.screen())
            except Failure:
                pass
        elif game.last_screen:
            print("last screen seen:\n" + game.last_screen)
        game.kill()
        return 1
    for stage, turns, score, steps, fallbacks, whites, failed, longest, clock, took in bot.stats:
        print("seed %d stage %d: %2d turns, score %5d, %d steps, %d fallback turns, "
              "%d white / %d failed places, longest turn %d ticks%s, %.2f s" % (
                  seed, stage, turns, score, steps, fallbacks, whites, failed, longest,
                  ", all clear at tick %d" % clock if clock is not None else "", took))
    print("seed %d: all four stages and the ending in %.2f s, %d commands" % (
        seed, time.monotonic() - t0, game.commands))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
