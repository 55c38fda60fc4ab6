"""The real player killed during its exit's writes of the state files (FileList.ini, recent.txt,
config.txt, SaveFilePos.bin), then started again: every file is the old run's or the new run's,
whole, and the settings are kept.
   player_state_kills.py chosen BUILD_DIR          -> exit 0 when every chosen kill keeps them
   player_state_kills.py starts BUILD_DIR          -> exit 0 when a start finishes every layout
                                                      that a stopped replacement leaves
   player_state_kills.py random BUILD_DIR RUNS     -> the figures of RUNS random kills
(the player from BUILD_DIR, or from the products the test program passes: player_program.py).
The old state comes from a first run that plays one video, with a settings file written by hand
(no thumbnails, a volume and a brightness that are not the defaults); the new run plays the other video and quits
when told. "chosen" holds the program at every delete and move (cehost's file-step-pause=hold
switch names the step in .cehost/file-step) and kills it at the chosen step, the moments between
the two renames of each file among them: no host timing decides where the kill lands. "random"
kills at a random moment after the quit, half the runs with each step made 30 ms long
(file-step-pause=30), so that many kills fall between two steps. The CPU comes from KOVA_CPU."""
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..', '..'))
sys.path.insert(0, HERE)
import player_program  # noqa: E402
STATE_FILES = ('Kova/FileList.ini', 'recent.txt', 'Kova/config.txt', 'Kova/SaveFilePos.bin')
# Settings that are not the defaults; without thumbnails the browser saves no settings of its
# own before the exit, so the exit's settings file is the first new one.
HAND_CONFIG = 'show_thumbnails=0\nvolume=7\nbrightness=120\n'
VIDEOS = ('one.avi', 'two.avi')   # the browser's first and second
STEP_MARKER = '.cehost/file-step'


def ffmpeg(path, *args):
    subprocess.check_call(['ffmpeg', '-nostdin', '-v', 'error', '-y'] + list(args) + ['-threads', '1', path])


class Device:
    def __init__(self, build):
        self.base = tempfile.mkdtemp(prefix='kova-state-kills.')
        self.root = os.path.join(self.base, 'device')
        self.program = os.path.join(self.root, 'Program Files', 'Kova Player')
        os.makedirs(os.path.join(self.program, 'Kova'))
        os.makedirs(os.path.join(self.root, 'Videos'))
        player_program.install(build, self.program)
        for i, name in enumerate(VIDEOS):
            ffmpeg(os.path.join(self.root, 'Videos', name), '-f', 'lavfi', '-i',
                   'testsrc=size=176x144:rate=15', '-f', 'lavfi', '-i', 'sine=f=%d:r=22050' % (440 + 110 * i),
                   '-t', '20', '-c:v', 'mpeg4', '-vtag', 'XVID', '-q:v', '8', '-c:a', 'libmp3lame', '-ar', '22050')
        self.runs = 0

    def path(self, name):
        return os.path.join(self.program, name)

    def start(self, lines, faults=None):
        """The player with the input script (lines)."""
        self.runs += 1
        script = os.path.join(self.base, 'script%d.txt' % self.runs)
        with open(script, 'w') as f:
            f.write(lines)
        env = dict(os.environ, KOVA_AUDIO_SINK='none', KOVA_SCREEN_HEADLESS='1')
        env.pop('KOVA_FAULTS', None)
        if faults:
            env['KOVA_FAULTS'] = faults
        args = [os.path.join(ROOT, 'scripts', 'device-run'), '--device', self.root, '--script', script,
                self.path('KovaPlayer.exe')]
        self.log = open(os.path.join(self.base, 'log%d.txt' % self.runs), 'w')
        return subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT, env=env)

    def finish(self, player, timeout=120):
        try:
            status = player.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            player.kill()
            status = player.wait()
        self.log.close()
        return status

    def read(self, name):
        try:
            with open(self.path(name), 'rb') as f:
                return f.read()
        except IOError:
            return None

    def put_state(self, state):
        for name in STATE_FILES:
            for side in ('', '.tmp', '.old'):
                if os.path.exists(self.path(name + side)):
                    os.remove(self.path(name + side))
            if state.get(name) is not None:
                with open(self.path(name), 'wb') as f:
                    f.write(state[name])
        marker = os.path.join(self.root, STEP_MARKER)
        if os.path.exists(marker):
            os.remove(marker)

    def state(self):
        return dict((name, self.read(name)) for name in STATE_FILES)


def resume_entries(data):
    """The (path, position) entries of a whole resume file (version 1, a count, then each path
    as a 16-bit string and a position, nothing after), or None when it is not one."""
    try:
        version, count = struct.unpack_from('<II', data, 0)
        at, entries = 8, []
        if version != 1 or count > 10:
            return None
        for _ in range(count):
            (length,) = struct.unpack_from('<I', data, at)
            if not length & 0x80000000:
                return None
            units = length & 0x7FFFFFFF
            path = data[at + 4:at + 4 + 2 * units].decode('utf-16-le')
            at += 4 + 2 * units
            (position,) = struct.unpack_from('<i', data, at)
            at += 4
            entries.append((path, position))
        return entries if at == len(data) else None
    except (struct.error, UnicodeDecodeError):
        return None


def resume_paths(data):
    entries = resume_entries(data)
    return None if entries is None else [path for path, _ in entries]


def resume_file(entries):
    """A resume file of the (path, position) entries, oldest first."""
    data = struct.pack('<II', 1, len(entries))
    for path, position in entries:
        units = path.encode('utf-16-le')
        data += struct.pack('<I', 0x80000000 | len(units) // 2) + units + struct.pack('<i', position)
    return data


class Check:
    def __init__(self, old, new):
        self.old, self.new = old, new
        self.new_resume = sorted(resume_paths(new['Kova/SaveFilePos.bin']) or [])

    def is_new(self, name, data):
        if name == 'Kova/SaveFilePos.bin':
            paths = resume_paths(data) if data is not None else None
            return paths is not None and sorted(paths) == self.new_resume
        return data == self.new[name]

    def whole(self, name, data):
        return data is not None and (data == self.old[name] or self.is_new(name, data))

    def after_kill(self, device):
        """What the kill left: per file "old" or "new" in its place, "aside" (no file, the old
        one and the whole new one beside it: the next read takes the new one), or a fault."""
        seen = {}
        for name in STATE_FILES:
            data = device.read(name)
            if data is not None:
                seen[name] = 'old' if data == self.old[name] else 'new' if self.is_new(name, data) else 'torn'
            elif self.whole(name, device.read(name + '.old')) and self.is_new(name, device.read(name + '.tmp')):
                seen[name] = 'aside'
            else:
                seen[name] = 'missing'
        return seen

    def next_start(self, device):
        """Starts the player again and lets it end; the faults found in what it kept (none: empty)."""
        player = device.start('quit\n')
        status = device.finish(player)
        faults = []
        if status != 0:
            faults.append('the next start ended with %s' % status)
        config = b'\n' + (device.read('Kova/config.txt') or b'')
        if any(b'\n' + line.encode() not in config for line in HAND_CONFIG.splitlines(True)):
            faults.append('the next start lost the settings')
        for name in ('Kova/FileList.ini', 'recent.txt', 'Kova/config.txt'):
            if not self.whole(name, device.read(name)):
                faults.append('%s after the next start is neither the old one nor the new one' % name)
        return faults


def prepare(build):
    """A device with the old state (and the new run's files as a whole exit writes them)."""
    device = Device(build)
    player = device.start('wait-idle\nkey press ENTER\nwait-sound 300\nquit\n')
    if device.finish(player) != 0:
        raise SystemExit('the first run failed: %s' % open(device.log.name).read()[-2000:])
    with open(device.path('Kova/config.txt'), 'w') as f:
        f.write(HAND_CONFIG)
    old = device.state()
    player, go = new_run(device)
    if device.finish(player) != 0:
        raise SystemExit('the new run failed')
    exit_seconds = time.time() - go
    new = device.state()
    for name in STATE_FILES:
        if old[name] is None or new[name] is None:
            raise SystemExit('%s was not written' % name)
    if new['recent.txt'] == old['recent.txt'] or new['Kova/config.txt'] == old['Kova/config.txt']:
        raise SystemExit('the new run wrote what the old one did')
    return device, old, new, exit_seconds


def new_run(device, faults=None):
    """The new run, up to the quit: from the browser (no thumbnails) it plays the other video
    for a while (its recent entry and position made), shows that it got there by a
    snapshot and quits once the go file is there, which this gives once the snapshot is there.
    The player and the host time of the go; a program held at its file steps (file-step-pause=
    hold) is let go on until then."""
    go = os.path.join(device.base, 'go')
    shot = os.path.join(device.base, 'at_quit.png')
    for path in (go, shot):
        if os.path.exists(path):
            os.remove(path)
    player = device.start('key press DOWN\nkey press ENTER\nwait-sound 300\nsnapshot %s\n'
                          'wait-file %s\nquit\n' % (shot, go), faults)
    marker = os.path.join(device.root, STEP_MARKER)
    while not os.path.exists(shot) and player.poll() is None:
        if os.path.exists(marker):
            release(device)
        time.sleep(0.002)
    open(go, 'w').close()
    return player, time.time()


def wait_for_step(device, player):
    """The step the held program waits at ("move", from, to or "delete", name: a line each), or
    None once it has ended."""
    marker = os.path.join(device.root, STEP_MARKER)
    while True:
        try:
            with open(marker) as f:
                return f.read().strip()
        except IOError:
            pass
        if player.poll() is not None:
            return None
        time.sleep(0.002)


def release(device):
    os.remove(os.path.join(device.root, STEP_MARKER))


# The chosen moments: the step at which the held program is killed (the first name of a move,
# the name of a delete), before that step runs.
CHOSEN = [
    ('move', 'FileList.ini.tmp'),      # the old list aside, the new one not in place
    ('move', 'recent.txt.tmp'),
    ('move', 'config.txt.tmp'),
    ('move', 'SaveFilePos.bin.tmp'),
    ('move', 'config.txt'),            # the new settings whole beside the old ones
    ('delete', 'recent.txt.old'),      # the new recent list in place, the old one not deleted
]


def chosen(build):
    device, old, new, _ = prepare(build)
    check = Check(old, new)
    failures = 0
    for kind, name in CHOSEN:
        device.put_state(old)
        player, _ = new_run(device, 'file-step-pause=hold')
        killed = False
        while True:
            step = wait_for_step(device, player)
            if step is None:
                break
            words = step.split('\n')
            if words[0] == kind and words[1].endswith('\\' + name):
                player.send_signal(signal.SIGKILL)
                killed = True
                break
            release(device)
        device.finish(player)
        seen = check.after_kill(device)
        faults = ['%s %s' % (n, s) for n, s in sorted(seen.items()) if s not in ('old', 'new', 'aside')]
        if not killed:
            faults.append('the program never reached the step')
        faults += check.next_start(device)
        print('%s %s: %s%s' % (kind, name, ', '.join('%s %s' % (n, seen[n]) for n in STATE_FILES),
                               ('; FAULTS: ' + '; '.join(faults)) if faults else ''))
        failures += bool(faults)
    print('%d of %d chosen kills kept the state' % (len(CHOSEN) - failures, len(CHOSEN)))
    if not failures:
        shutil.rmtree(device.base, ignore_errors=True)
    else:
        print('kept %s' % device.base)
    return 1 if failures else 0


# What a stopped replacement leaves of a state file (old and new: the file's two versions): the
# layout of the file and the two beside it, and which version the start must keep.
STOPPED_LAYOUTS = [
    ('between the renames', lambda old, new: {'': None, '.old': old, '.tmp': new}, 'new'),
    ('replaced, the old file left', lambda old, new: {'': new, '.old': old, '.tmp': None}, 'new'),
    ('cut short before the first rename', lambda old, new: {'': old, '.old': None, '.tmp': new[:-3]}, 'old'),
]
# Resume positions far into the 20 s videos, apart in the old and the new file, so that where a
# play resumes tells which file the start kept: a resumed play starts at the key frame before
# the position (the videos have one every 0.8 s) and plays some 300 ms of sound before the quit,
# which keeps it inside its window and outside the others, as a play from the start is.
OLD_POSITIONS = {'one.avi': 3000, 'two.avi': 5000}
NEW_POSITIONS = {'one.avi': 12000, 'two.avi': 15000}
RESUME_SLACK_BEFORE, RESUME_SLACK_AFTER = 1500, 4000


def starts(build):
    """Every state file left in each layout of a stopped replacement (the others as the old run
    left them), then a start that plays nothing: before anything else each file is the version
    the layout keeps, with nothing beside it; then the current entry played, the resume question
    answered yes, continues where the kept resume file says."""
    device, old, new, _ = prepare(build)
    for state, positions in ((old, OLD_POSITIONS), (new, NEW_POSITIONS)):
        state['Kova/SaveFilePos.bin'] = resume_file([('\\videos\\' + name, positions[name]) for name in VIDEOS])
    shot, go = os.path.join(device.base, 'started.png'), os.path.join(device.base, 'go')
    failures = 0
    for name in STATE_FILES:
        for layout, sides, kept in STOPPED_LAYOUTS:
            device.put_state(old)
            for side, data in sides(old[name], new[name]).items():
                if os.path.exists(device.path(name + side)):
                    os.remove(device.path(name + side))
                if data is not None:
                    with open(device.path(name + side), 'wb') as f:
                        f.write(data)
            expected = dict(old)
            expected[name] = new[name] if kept == 'new' else old[name]
            for path in (shot, go):
                if os.path.exists(path):
                    os.remove(path)
            player = device.start('snapshot %s\nwait-file %s\nkey press ENTER\nkey press ENTER\n'
                                  'wait-sound 300\nquit\n' % (shot, go))
            while not os.path.exists(shot) and player.poll() is None:
                time.sleep(0.01)
            faults = []
            for each in STATE_FILES:
                if device.read(each) != expected[each]:
                    faults.append('%s is not the %s one' % (each, kept if each == name else 'old'))
                faults += ['%s%s left beside it' % (each, side) for side in ('.old', '.tmp')
                           if os.path.exists(device.path(each + side))]
            open(go, 'w').close()
            if device.finish(player) != 0:
                faults.append('the start ended badly')
            # The browser's entry played (which one depends on the list and its order), the
            # other's position as it was kept.
            kept_positions = dict(resume_entries(expected['Kova/SaveFilePos.bin']))
            after = dict(resume_entries(device.read('Kova/SaveFilePos.bin') or b'') or [])
            played = [path for path in kept_positions if after.get(path) != kept_positions[path]]
            if len(played) != 1:
                faults.append('the positions after the play are %s, kept were %s' % (after, kept_positions))
            else:
                wanted, position = kept_positions[played[0]], after.get(played[0], 0)
                if not wanted - RESUME_SLACK_BEFORE <= position <= wanted + RESUME_SLACK_AFTER:
                    faults.append('%s played from %d ms on to %d ms' % (played[0], wanted, position))
            print('%s %s: %s' % (name, layout, '; '.join(faults) if faults else 'kept, %s resumed at %d ms' % (played[0], position)))
            failures += bool(faults)
    print('%d of %d starts finished the stopped replacement' % (3 * len(STATE_FILES) - failures,
                                                               3 * len(STATE_FILES)))
    if not failures:
        shutil.rmtree(device.base, ignore_errors=True)
    else:
        print('kept %s' % device.base)
    return 1 if failures else 0


def random_kills(build, runs):
    device, old, new, exit_seconds = prepare(build)
    check = Check(old, new)
    rng = random.Random(int(os.environ.get('KOVA_KILL_SEED', '104')))
    counts = {}
    failures = 0
    for run in range(runs):
        delayed = run % 2 == 1
        device.put_state(old)
        player, start = new_run(device, 'file-step-pause=30' if delayed else None)
        # Some 12 steps at 30 ms each make the delayed exit longer.
        at = rng.uniform(0, exit_seconds + (0.4 if delayed else 0))
        while time.time() - start < at and player.poll() is None:
            time.sleep(0.001)
        ended = player.poll() is not None
        if not ended:
            player.send_signal(signal.SIGKILL)
        device.finish(player)
        seen = check.after_kill(device)
        faults = ['%s %s' % (n, s) for n, s in sorted(seen.items()) if s not in ('old', 'new', 'aside')]
        faults += check.next_start(device)
        key = ('delayed' if delayed else 'plain', 'ended' if ended else 'killed',
               ' '.join(seen[n] for n in STATE_FILES))
        counts[key] = counts.get(key, 0) + 1
        if faults:
            failures += 1
            print('run %d (%s, kill at %.3f s): %s' % (run, key[0], at, '; '.join(faults)))
            device.put_state(old)
    print('runs: %d, failures: %d (files in order %s)' % (runs, failures, ', '.join(STATE_FILES)))
    for key in sorted(counts):
        print('%4d  %-7s %-6s %s' % (counts[key], key[0], key[1], key[2]))
    if not failures:
        shutil.rmtree(device.base, ignore_errors=True)
    else:
        print('kept %s' % device.base)
    return 1 if failures else 0


if __name__ == '__main__':
    if len(sys.argv) >= 3 and sys.argv[1] == 'chosen':
        sys.exit(chosen(sys.argv[2]))
    if len(sys.argv) >= 3 and sys.argv[1] == 'starts':
        sys.exit(starts(sys.argv[2]))
    if len(sys.argv) >= 4 and sys.argv[1] == 'random':
        sys.exit(random_kills(sys.argv[2], int(sys.argv[3])))
    sys.exit(__doc__)
