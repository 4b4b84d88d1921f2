#!/usr/bin/env python3
"""The watch of scripts/soak.sh, run on the lab's bridge inside its namespaces.

Starts the instances (the first is the master), drives the master with a
scripted show over OSC, hears every instance's live sign (its frame time and
frame counter, once a second, sent to the lab), samples each one's resident
memory once a second, kills one slave with SIGKILL every few minutes and
starts it again, and at the end prints one line per instance and a summary
line. Exit 0 when the bounds held, 1 when not.

A live sign's frame time less its arrival time is that instance's clock
offset as the lab sees it; a slave's clock offset from the master's time
signal is its offset less the master's near the same moment. A late
observation only lowers an observed offset, so the master's offset near a
slave's sign is the highest it shows within 1.5 s of it, and so is the
slave's own.

The show's movie shows its frame number in its pictures: once a second the
output windows are read from one screenshot, and a slave's picture offset is
its frame less the master's, the shorter way round the movie's loop, where
both windows show the movie.
"""

import argparse
import bisect
import importlib.util
import math
import os
import select
import signal
import socket
import struct
import subprocess
import sys
import time


# ---- OSC, the little the watch needs

def _padded(b):
    return b + b"\0" * (4 - len(b) % 4)


def osc_message(address, *args):
    tags, payload = ",", b""
    for a in args:
        if isinstance(a, float):
            tags += "f"
            payload += struct.pack(">f", a)
        elif isinstance(a, int):
            tags += "i"
            payload += struct.pack(">i", a)
        else:
            tags += "s"
            payload += _padded(str(a).encode())
    return _padded(address.encode()) + _padded(tags.encode()) + payload


def _string(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode(errors="replace"), (end // 4 + 1) * 4


def osc_messages(data):
    """(address, arguments) of every message in a packet, bundles opened."""
    if data.startswith(b"#bundle\0"):
        at = 16
        while at + 4 <= len(data):
            (size,) = struct.unpack(">i", data[at:at + 4])
            yield from osc_messages(data[at + 4:at + 4 + size])
            at += 4 + size
        return
    address, at = _string(data, 0)
    tags, at = _string(data, at)
    args = []
    for t in tags[1:]:
        if t == "i":
            args.append(struct.unpack(">i", data[at:at + 4])[0]); at += 4
        elif t == "f":
            args.append(struct.unpack(">f", data[at:at + 4])[0]); at += 4
        elif t == "h":
            args.append(struct.unpack(">q", data[at:at + 8])[0]); at += 8
        elif t == "d":
            args.append(struct.unpack(">d", data[at:at + 8])[0]); at += 8
        elif t == "s":
            s, at = _string(data, at); args.append(s)
        elif t == "b":
            (n,) = struct.unpack(">i", data[at:at + 4]); at += 4 + (n + 3) // 4 * 4; args.append(None)
        else:
            break
    yield address, args


# ---- the instances

class Life:
    """One run of an instance's process, from its start to its end."""

    def __init__(self, number, started):
        self.number = number
        self.started = started       # lab clock, s
        self.first_sign = None
        self.following = None        # first sign within two frames of the master's
        self.ended = None
        self.killed = False
        self.signs = []              # (arrival s, frame ms, frame counter)
        self.picture_offsets = []    # frames off the master's picture, where both showed the movie
        self.memory = []             # (s, resident kB)


class Instance:
    def __init__(self, name, address, holder, folder, region=None):
        self.name, self.address, self.holder, self.folder = name, address, holder, folder
        self.region = region         # the output window on the screen (x, y, w, h); None: not read
        self.process = None
        self.lives = []

    @property
    def master(self):
        return self.name == "master"

    def life(self):
        return self.lives[-1] if self.lives else None

    def start(self, program, now):
        life = Life(len(self.lives) + 1, now)
        self.lives.append(life)
        out = open(os.path.join(self.folder, "output-%d.txt" % life.number), "w")
        command = ["nsenter", "-t", str(self.holder), "-n", "--", "env",
                   "ZVR_RESOURCES=%s/resources/" % self.folder, "HOME=%s/home" % self.folder,
                   "MESA_SHADER_CACHE_DIR=%s/mesa" % self.folder, "GDK_BACKEND=x11", "NO_AT_BRIDGE=1",
                   "LP_NUM_THREADS=1", "JACK_NO_START_SERVER=1", "JACK_DEFAULT_SERVER=zvr-soak-no-server",
                   program]
        # nsenter entering a network namespace only execs: the pid is the program's.
        self.process = subprocess.Popen(command, cwd=self.folder, stdout=out, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        out.close()

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def kill(self, now):
        if self.alive():
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        life = self.life()
        life.killed = True
        life.ended = now

    def resident_kb(self):
        try:
            with open("/proc/%d/status" % self.process.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except (OSError, ValueError):
            pass
        return None


def clock_offset(sign):
    return sign[1] - sign[0] * 1000.0


class MasterClock:
    """The master's observed clock offsets, for the slaves' comparison."""

    window_s = 1.5

    def __init__(self):
        self.signs = []
        self.times = []

    def offset_near(self, t):
        # The signs arrive in order.
        times = self.times
        near = self.signs[bisect.bisect_left(times, t - self.window_s):bisect.bisect_right(times, t + self.window_s)]
        return max(clock_offset(s) for s in near) if near else None

    def period_near(self, t, nominal_ms):
        """The master's frame period (ms) as drawn within 3 s of a moment; no shorter than its nominal one."""
        near = self.signs[bisect.bisect_left(self.times, t - 3.0):bisect.bisect_right(self.times, t + 3.0)]
        if len(near) < 2 or near[-1][2] <= near[0][2]:
            return nominal_ms
        return max(nominal_ms, (near[-1][0] - near[0][0]) * 1000.0 / (near[-1][2] - near[0][2]))

    def add(self, sign):
        self.signs.append(sign)
        self.times.append(sign[0])


def percentile(values, p):
    if not values:
        return None
    v = sorted(values)
    return v[min(len(v) - 1, max(0, int(math.ceil(p / 100.0 * len(v))) - 1))]


def median(values):
    return percentile(values, 50)


# ---- the pictures: the frame codes of scripts/frame-codes.py

def frame_codes_module():
    here = os.path.dirname(os.path.abspath(__file__))
    spec = importlib.util.spec_from_file_location("frame_codes", os.path.join(here, "frame-codes.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


MOVIE_FRAMES = 500


# ---- the show: what the master is told over and over

def show_steps(media):
    red, blue, movie = (os.path.join(media, n) for n in ("red.png", "blue.png", "loop.mp4"))
    steps = []  # (second in the cycle, address, arguments)

    def launch(at, place):
        steps.append((at, "/zvr/preload/%d/flipflop" % place, (1.0,)))
        steps.append((at + 0.3, "/zvr/preload/%d/flipflop" % place, (0.0,)))

    def fade(at, address, start, end, seconds):
        n = int(seconds * 10)
        for k in range(n + 1):
            steps.append((at + seconds * k / n, address, (start + (end - start) * k / n,)))

    steps.append((0.0, "/zvr/preload/1", (red,)))
    steps.append((0.5, "/zvr/preload/2", (movie,)))
    steps.append((1.0, "/zvr/preload/3", (blue,)))
    launch(3.0, 1)
    fade(5.0, "/zvr/track/active/layer/active/opacity", 1.0, 0.2, 2.0)
    launch(8.0, 2)            # the movie, which loops
    steps.append((10.0, "/zvr/playlist/play", (0.0,)))
    steps.append((11.0, "/zvr/set", (1,)))
    fade(12.0, "/zvr/render/opacity", 1.0, 0.3, 2.0)
    fade(14.5, "/zvr/render/opacity", 0.3, 1.0, 1.0)
    launch(16.0, 3)
    steps.append((18.0, "/zvr/playlist/gotonext", (0.0,)))
    steps.append((19.0, "/zvr/set", (2,)))
    fade(20.0, "/zvr/track/active/layer/active/opacity", 0.2, 1.0, 2.0)
    steps.append((23.0, "/zvr/playlist/gotostart", (0.0,)))
    steps.sort(key=lambda s: s[0])
    return steps, 24.0


# ---- the watch

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minutes", type=float, required=True)
    ap.add_argument("--instances", required=True)
    ap.add_argument("--program", required=True)
    ap.add_argument("--lab", required=True)
    ap.add_argument("--reply-port", type=int, required=True)
    ap.add_argument("--osc-port", type=int, required=True)
    ap.add_argument("--framerate", type=int, required=True)
    ap.add_argument("--media", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()

    frame_ms = 1000.0 / a.framerate
    run_s = a.minutes * 60.0
    p99_bound = float(os.environ.get("ZVR_SOAK_P99_FRAMES", "1"))
    picture_bound = float(os.environ.get("ZVR_SOAK_PICTURE_P99_FRAMES", "1"))
    rejoin_bound = float(os.environ.get("ZVR_SOAK_REJOIN_S", "2"))
    growth_bound = float(os.environ.get("ZVR_SOAK_GROWTH_PERCENT", "5"))
    kill_every = float(os.environ.get("ZVR_SOAK_KILL_EVERY_S", "0")) or (180.0 if run_s >= 540 else max(20.0, run_s / 3))

    instances = []
    with open(a.instances) as f:
        for line in f:
            fields = line.split()
            name, address, holder, folder = fields[:4]
            region = None
            if len(fields) > 4 and fields[4] != "-":
                region = tuple(int(v) for v in fields[4].split(","))
            instances.append(Instance(name, address, int(holder), folder, region))
    by_address = {i.address: i for i in instances}
    master = instances[0]
    slaves = instances[1:]
    clock = MasterClock()

    listen = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listen.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
    listen.bind((a.lab, a.reply_port))
    show = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)

    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(1))

    def now():
        return time.monotonic()

    def hear(until):
        """Takes the live signs that arrive until the given moment."""
        while True:
            left = until - now()
            if left <= 0 or stopping:
                return
            ready, _, _ = select.select([listen], [], [], left)
            if not ready:
                return
            while True:
                try:
                    data, sender = listen.recvfrom(65536)
                except BlockingIOError:
                    break
                arrival = now()
                take(data, sender[0], arrival)
                listen.setblocking(False)
            listen.setblocking(True)

    def take(data, address, arrival):
        who = by_address.get(address)
        if who is None or who.life() is None:
            return
        try:
            messages = list(osc_messages(data))
        except (ValueError, struct.error, IndexError):
            return
        for addr, args in messages:
            if addr != "/zvr/reply" or len(args) < 3 or args[0] != "livesign":
                continue
            life = who.life()
            sign = (arrival, float(args[1]), int(args[2]), int(args[3]) if len(args) > 3 else 0)
            life.signs.append(sign)
            signs_file.write("%.4f,%s,%d,%d,%d,%d\n" % (arrival, who.name, life.number, sign[1], sign[2], sign[3]))
            if life.first_sign is None:
                life.first_sign = arrival
            if who.master:
                clock.add(sign)
            elif life.following is None:
                m = clock.offset_near(arrival)
                if m is not None and abs(clock_offset(sign) - m) <= 2 * clock.period_near(arrival, frame_ms):
                    life.following = arrival

    signs_file = open(os.path.join(a.work, "signs.csv"), "w")
    signs_file.write("arrival_s,instance,life,frame_ms,frame_counter,cached_frame_bytes\n")
    samples = open(os.path.join(a.work, "samples.csv"), "w")
    samples.write("second,instance,life,resident_kb,frame_period_ms,clock_offset_frames,cached_frame_kb,"
                  "picture_frame,picture_offset_frames\n")
    try:
        codes = frame_codes_module()
    except (OSError, ImportError, SyntaxError) as e:
        print("soak: the pictures are not read: %s" % e)
        codes = None

    def read_pictures():
        """The frame each live instance's output window shows now, by instance name (-1: none)."""
        shown = [i for i in instances if i.region is not None and i.alive()]
        if codes is None or not shown:
            return {}
        try:
            values = codes.read([i.region for i in shown])
        except (OSError, subprocess.SubprocessError, ValueError):
            return {}
        return {i.name: v for i, v in zip(shown, values)}

    def sample(t0):
        pictures = read_pictures()
        t = now()
        m = clock.offset_near(t)
        master_frame = pictures.get(master.name, -1)
        for i in instances:
            if not i.alive():
                continue
            life = i.life()
            kb = i.resident_kb()
            if kb is not None:
                life.memory.append((t, kb))
            period = ""
            if len(life.signs) >= 2:
                (ta, _, ca, _), (tb, _, cb, _) = life.signs[-2], life.signs[-1]
                if cb > ca:
                    period = "%.1f" % ((tb - ta) * 1000.0 / (cb - ca))
            offset = ""
            if not i.master and life.signs and m is not None:
                offset = "%.2f" % ((clock_offset(life.signs[-1]) - m) / frame_ms)
            cached = "%d" % (life.signs[-1][3] // 1024) if life.signs else ""
            frame = pictures.get(i.name, -1)
            picture = ""
            if not i.master and frame >= 0 and master_frame >= 0 and life.following is not None:
                d = (frame - master_frame) % MOVIE_FRAMES
                d = d - MOVIE_FRAMES if d > MOVIE_FRAMES // 2 else d
                life.picture_offsets.append(abs(d))
                picture = "%d" % d
            samples.write("%.0f,%s,%d,%s,%s,%s,%s,%s,%s\n" % (t - t0, i.name, life.number, kb or "", period, offset,
                                                            cached, "" if frame < 0 else frame, picture))
        samples.flush()

    try:
        # ---- start: the master, then the slaves, each once the one before drew
        t_start = now()
        master.start(a.program, now())
        limit = now() + 180
        while master.life().first_sign is None:
            if now() > limit or not master.alive() or stopping:
                print("FAIL: the master sent no live sign within 180 s of its start")
                return 1
            hear(now() + 0.5)
        for s in slaves:
            s.start(a.program, now())
            hear(now() + 1.0)
        limit = now() + 60 + 10 * len(slaves)
        while any(s.life().following is None for s in slaves):
            if now() > limit or stopping:
                late = [s.name for s in slaves if s.life().following is None]
                print("FAIL: not following the master %.0f s after the start: %s" % (now() - t_start, " ".join(late)))
                return 1
            for s in slaves:
                if not s.alive():
                    print("FAIL: %s ended during the start" % s.name)
                    return 1
            hear(now() + 0.5)
        print("soak: %d instances follow %.0f s after the first start; the show begins" % (len(instances), now() - t_start))
        sys.stdout.flush()

        # ---- the show, the samples and the kills
        t0 = now()
        steps, cycle = show_steps(a.media)
        step_index, cycle_start = 0, t0
        next_sample = t0 + 1
        next_kill = t0 + kill_every
        victim = 0
        restarts = []  # (when, instance)
        crashes = []
        while now() < t0 + run_s and not stopping:
            t = now()
            while step_index < len(steps) and cycle_start + steps[step_index][0] <= t:
                _, address, args = steps[step_index]
                show.sendto(osc_message(address, *args), (master.address, a.osc_port))
                step_index += 1
            if step_index >= len(steps):
                step_index, cycle_start = 0, cycle_start + cycle
            if t >= next_sample:
                sample(t0)
                next_sample += 1
            if t >= next_kill and slaves and next_kill + 45 < t0 + run_s:
                s = slaves[victim % len(slaves)]
                victim += 1
                s.kill(t)
                restarts.append((t + 1.0, s))
                next_kill += kill_every
            for when, s in list(restarts):
                if t >= when:
                    restarts.remove((when, s))
                    s.start(a.program, t)
            for i in instances:
                life = i.life()
                if life.ended is None and not i.alive():
                    when_s = now()
                    life.ended = when_s
                    crashes.append((i.name, life.number, i.process.returncode, when_s - t0))
                    # Started again so that the run goes on; counted as a fault.
                    restarts.append((when_s + 1.0, i))
            upcoming = [next_sample, cycle_start + steps[step_index][0] if step_index < len(steps) else t + 0.05]
            upcoming += [w for w, _ in restarts]
            hear(max(t + 0.005, min(upcoming)))
        t_end = now()
        for i in instances:
            if i.life().ended is None:
                i.life().ended = t_end
        return report(instances, master, clock, t0, t_end, frame_ms, run_s, crashes,
                      p99_bound, rejoin_bound, growth_bound, kill_every, picture_bound)
    finally:
        for i in instances:
            if i.alive():
                i.process.terminate()
        deadline = now() + 10
        for i in instances:
            if i.process is not None:
                try:
                    i.process.wait(max(0.1, deadline - now()))
                except subprocess.TimeoutExpired:
                    i.process.kill()
                    i.process.wait()
        samples.close()
        signs_file.close()


def report(instances, master, clock, t0, t_end, frame_ms, run_s, crashes, p99_bound, rejoin_bound, growth_bound,
           kill_every, picture_bound):
    all_offsets, all_drawn, rejoins, faults = [], [], [], []
    all_pictures = []
    all_gaps = 0
    master_period = "-"
    missed_total = expected_total = 0
    memory_start = memory_end = 0
    worst_growth = (None, None)
    kills = 0
    lines = []
    kill_times = [life.ended for i in instances for life in i.lives if life.killed and life.ended < t_end]
    around_kills = []
    for i in instances:
        offsets, drawn, periods, missed, expected, stalls, gaps = [], [], [], 0, 0, [], 0
        growths = []
        rejoin_text = []
        for life in i.lives:
            kills += 1 if life.killed and life.ended < t_end else 0
            signs = [s for s in life.signs if s[0] >= t0]
            if not i.master:
                if life.number > 1:
                    if life.following is None:
                        rejoin_text.append("never")
                        faults.append("%s did not follow again after its restart" % i.name)
                    else:
                        startup = life.first_sign - life.started if life.first_sign else float("nan")
                        r = life.following - life.first_sign
                        rejoins.append(r)
                        rejoin_text.append("%.1f s (start-up %.1f s)" % (r, startup))
                        if r > rejoin_bound:
                            faults.append("%s followed %.1f s after its first frame" % (i.name, r))
                following = [s for s in signs if life.following is not None and s[0] >= life.following]
                times = [o[0] for o in following]
                for s in following:
                    m = clock.offset_near(s[0])
                    if m is not None:
                        # Both sides as the least delayed of their signs near it.
                        near = following[bisect.bisect_left(times, s[0] - MasterClock.window_s):
                                         bisect.bisect_right(times, s[0] + MasterClock.window_s)]
                        own = max(clock_offset(o) for o in near)
                        offsets.append(abs(own - m) / frame_ms)
                        drawn.append(abs(own - m) / clock.period_near(s[0], frame_ms))
            for (ta, _, ca, _), (tb, _, cb, _) in zip(signs, signs[1:]):
                if cb > ca:
                    periods.append((tb - ta) * 1000.0 / (cb - ca))
                # The live sign is due by frame time, which a time signal may
                # set back: a long gap between signs is no stall while the
                # frame counter went on.
                if cb == ca or (tb - ta) * 1000.0 / (cb - ca) > 1000.0:
                    stalls.append("%.1f s at %.0f s" % (tb - ta, ta - t0))
                elif tb - ta > 3.0:
                    gaps += 1
            if len(signs) >= 2:
                e = (signs[-1][0] - signs[0][0]) * 1000.0 / frame_ms
                d = signs[-1][2] - signs[0][2]
                expected += e
                missed += max(0, int(round(e - d)))
            # Memory: from a minute into the run (or into this life) to its end.
            since = max(t0, life.first_sign or life.started) + 60
            mem = [kb for (t, kb) in life.memory if t >= since]
            if mem and life.memory and life.ended - since >= 55:
                start, end = mem[0], life.memory[-1][1]
                g = (end - start) * 100.0 / start
                growths.append((life.number, start, end, g))
        if i.master:
            master_period = "-" if not periods else "%.1f" % median(periods)
            # Does the master stall when a slave vanishes? Its frames in the
            # 5 s after each kill.
            for k in kill_times:
                for (ta, _, ca, _), (tb, _, cb, _) in zip(signs, signs[1:]):
                    if tb >= k and ta <= k + 5 and cb > ca:
                        around_kills.append((tb - ta) * 1000.0 / (cb - ca))
        if stalls:
            faults.append("%s stopped drawing: %s" % (i.name, ", ".join(stalls[:3])))
        all_offsets += offsets
        all_drawn += drawn
        all_gaps += gaps
        missed_total += missed
        expected_total += expected
        pictures = [d for life in i.lives for d in life.picture_offsets]
        all_pictures += pictures
        picture_p99 = percentile(pictures, 99)
        # A few samples say nothing: a slave that never showed the movie
        # with its master is counted in the summary's sample count.
        if len(pictures) >= 10 and picture_p99 > picture_bound:
            faults.append("%s's picture offset p99 %.0f frames of the master's" % (i.name, picture_p99))
        picture_text = "-" if picture_p99 is None else "p99 %.0f worst %.0f frames of %d samples" % (
            picture_p99, max(pictures), len(pictures))
        p99 = percentile(offsets, 99)
        worst = max(offsets) if offsets else None
        p99_drawn = percentile(drawn, 99)
        # One frame is one of the master's frames as it draws them: the
        # nominal period on a machine that keeps the rate, longer on one that
        # cannot.
        if p99_drawn is not None and p99_drawn > p99_bound:
            faults.append("%s's clock offset p99 %.2f of the master's frames" % (i.name, p99_drawn))
        mem_text = []
        for number, start, end, g in growths:
            mem_text.append("%.1f -> %.1f MiB (%+.1f %%)%s" % (start / 1024.0, end / 1024.0, g,
                                                               "" if len(i.lives) == 1 else " life %d" % number))
            if abs(g) > growth_bound:
                faults.append("%s's memory went %+.1f %% in life %d" % (i.name, g, number))
            if worst_growth[0] is None or g > worst_growth[0]:
                worst_growth = (g, i.name)
        first = i.lives[0].memory
        since = t0 + 60
        m0 = [kb for (t, kb) in first if t >= since]
        memory_start += m0[0] if m0 else (first[0][1] if first else 0)
        last = i.life().memory
        memory_end += last[-1][1] if last else 0
        lines.append(
            "%-8s %s: lives %d, offset p99 %s worst %s frames (p99 %s of the master's frames), "
            "picture offset %s, "
            "frame period median %s worst %s ms, frames missed %d of %d, sign gaps %d, memory %s, rejoin %s" % (
                i.name, i.address, len(i.lives),
                "-" if p99 is None else "%.2f" % p99, "-" if worst is None else "%.2f" % worst,
                "-" if p99_drawn is None else "%.2f" % p99_drawn, "-" if i.master else picture_text,
                "-" if not periods else "%.1f" % median(periods), "-" if not periods else "%.1f" % max(periods),
                missed, int(round(expected)), gaps, "; ".join(mem_text) or "-", "; ".join(rejoin_text) or "-"))
    for name, number, code, at in crashes:
        faults.append("%s (life %d) ended by itself with %s at %.0f s" % (name, number, code, at))
    for line in lines:
        print(line)
    p99 = percentile(all_offsets, 99)
    worst = max(all_offsets) if all_offsets else None
    p99_drawn = percentile(all_drawn, 99)
    picture_p99 = percentile(all_pictures, 99)
    print("summary: %d instances, %.1f min, %d kills (every %.0f s): clock offset p99 %s worst %s frames "
          "of %.0f ms (p99 %s of the master's frames as drawn); picture offset p99 %s worst %s frames of %d samples; "
          "master's frame period median %s ms (worst %s ms within 5 s of a kill); frames missed %d of %d (%.2f %%); sign gaps %d; memory %.1f MiB after a minute, %.1f MiB at the end (worst %s); "
          "rejoin %s; %s" % (
              len(instances), (t_end - t0) / 60.0, kills, kill_every,
              "-" if p99 is None else "%.2f" % p99, "-" if worst is None else "%.2f" % worst, frame_ms,
              "-" if p99_drawn is None else "%.2f" % p99_drawn,
              "-" if picture_p99 is None else "%.0f" % picture_p99, "-" if not all_pictures else "%.0f" % max(all_pictures),
              len(all_pictures),
              master_period, "-" if not around_kills else "%.1f" % max(around_kills), missed_total, int(round(expected_total)),
              100.0 * missed_total / expected_total if expected_total else 0.0, all_gaps,
              memory_start / 1024.0, memory_end / 1024.0,
              "-" if worst_growth[0] is None else "%+.1f %% %s" % worst_growth,
              "-" if not rejoins else "worst %.1f s of %d" % (max(rejoins), len(rejoins)),
              "PASS" if not faults else "FAIL"))
    for f in faults:
        print("FAIL: " + f)
    return 0 if not faults else 1


if __name__ == "__main__":
    sys.exit(main())
