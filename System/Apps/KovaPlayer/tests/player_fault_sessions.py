"""Sessions of the real player on the emulated device for the faults of the player window, the
picture settings, the error boxes and the settings files (src/media/player/tests/
player_fault_session_test.cpp runs each case), the CPU from KOVA_CPU.
   player_fault_sessions.py CASE BUILD_DIR      -> exit 0 when the session shows what it should
(the player from BUILD_DIR, or from the products the test program passes: player_program.py).
Each session's input script waits for what it checks: at a step it takes a snapshot and waits
for a go-file; this driver looks at the snapshot and lets the script take the next one until the
screen shows what the step waits for (at most LOOKS times), so a slow or busy machine only makes
the session longer. KOVA_UPDATE_SNAPSHOTS=1 rewrites the references (a step then takes the screen
once it has stood still for a while: look at every reference before committing it)."""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageStat

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..', '..'))
REFERENCES = os.path.join(ROOT, 'System', 'Apps', 'KovaPlayer', 'src', 'media', 'player', 'tests', 'snapshots')
sys.path.insert(0, HERE)
import e2e_check  # noqa: E402  (ffmpeg's pictures and the PSNR the end-to-end run uses)
import player_program  # noqa: E402

UPDATING = os.environ.get('KOVA_UPDATE_SNAPSHOTS') == '1'
# The waits (ms) before a step's looks, which this driver makes before it lets the script go on:
# quick at first, then once a second, some 45 s in all. The looks a step does not need go by at
# once (a snapshot each).
LOOK_WAITS = [0, 100, 100, 200, 200, 300, 400, 500, 700] + [1000] * 40
LOOKS = len(LOOK_WAITS)
STILL_LOOKS = 10     # updating: the screen stood still for this many looks


def run(command):
    subprocess.check_call(command, shell=True)


def ffmpeg(path, *args):
    subprocess.check_call(['ffmpeg', '-nostdin', '-v', 'error', '-y'] + list(args) + ['-threads', '1', path])


def load(path):
    return Image.open(path).convert('RGB')


def same(a, b):
    return a.size == b.size and ImageChops.difference(a, b).getbbox() is None


def saturated_share(shot):
    """The share of pixels with a strong colour (a video test pattern; not the skin's pale blue,
    black or white)."""
    pixels = shot.getdata()
    return sum(1 for r, g, b in pixels if max(r, g, b) - min(r, g, b) > 120) / float(len(pixels))


class Step:
    """Script lines, then, wait_ms later, looks until the screen shows what `until` (a snapshot
    -> bool) wants; reference: the look must equal this committed picture (rewritten when
    updating); at_once: the first look must show it (the step is about what is on the screen
    at once, before anything else happens); before: what this driver does (on the desktop)
    before the script goes on to the step."""

    def __init__(self, name, lines='', until=None, reference=None, wait_ms=0, at_once=False, before=None):
        self.name, self.lines, self.until, self.reference = name, lines, until, reference
        self.wait_ms, self.at_once, self.before = wait_ms, at_once, before
        self.shot = None

    def satisfied(self, shot, previous):
        if self.reference and UPDATING:
            previous.append(shot)
            tail = previous[-STILL_LOOKS:]
            return len(tail) == STILL_LOOKS and all(same(tail[0], s) for s in tail)
        if self.reference and not (os.path.exists(self.reference) and same(shot, load(self.reference))):
            return False
        return self.until is None or self.until(shot)


class Session:
    def __init__(self, name, screen='240x320', display=None):
        self.screen, self.display = screen, display
        self.base = tempfile.mkdtemp(prefix='kova-fault-%s.' % name)
        self.root = os.path.join(self.base, 'device')
        self.program = os.path.join(self.root, 'Program Files', 'Kova Player')
        self.videos = os.path.join(self.root, 'Videos')
        self.out = os.path.join(self.base, 'out')
        for folder in (os.path.join(self.program, 'Kova'), self.videos, self.out):
            os.makedirs(folder)
        player_program.install(BUILD, self.program)
        self.log = ''

    def state(self, name):
        return os.path.join(self.program, name)

    def config(self, text):
        with open(self.state('Kova/config.txt'), 'w') as f:
            f.write(text)

    def play(self, steps, args=(), sound=None, end='quit\n'):
        """Runs the player through the steps, then the end lines; True when every step saw what
        it waits for and the player ended with 0. Each step's last look is in step.shot."""
        script = []
        for i, step in enumerate(steps):
            script.append(step.lines)
            for k in range(LOOKS):
                shot = os.path.join(self.out, '%d_%s_%d.png' % (i, step.name, k))
                script.append('%ssnapshot %s\nwait-file %s.go\n' % ('' if k else '+%d ' % step.wait_ms, shot, shot))
        script.append(end)
        script_path = os.path.join(self.base, 'script.txt')
        with open(script_path, 'w') as f:
            f.write(''.join(script))
        env = dict(os.environ, KOVA_AUDIO_SINK=('wav:' + sound) if sound else 'none', KOVA_SCREEN_HEADLESS='1')
        if self.display:
            env.update(DISPLAY=self.display, KOVA_SCREEN_HEADLESS='0')
        log = open(os.path.join(self.base, 'log.txt'), 'w')
        player = subprocess.Popen([os.path.join(ROOT, 'scripts', 'device-run'), '--device', self.root, '--screen',
                                   self.screen, '--script', script_path,
                                   os.path.join(self.program, 'KovaPlayer.exe')] + list(args),
                                  stdout=log, stderr=subprocess.STDOUT, env=env)
        ok, started = True, False
        for i, step in enumerate(steps):
            previous, seen = [], False
            for k in range(LOOKS):
                shot = os.path.join(self.out, '%d_%s_%d.png' % (i, step.name, k))
                if not self.wait_for(shot, player):
                    break
                step.shot = shot
                look = load(shot)
                # A look taken while the display is being made (it runs the messages then) finds
                # the screen still blank: the program has not started, nothing is judged.
                if not started and is_blank(look):
                    self.next_look(shot, k)
                    continue
                started = True
                seen = step.satisfied(look, previous)
                if not seen and step.at_once and not UPDATING:
                    print('step %s: the first look does not show it' % step.name)
                    break
                if seen:
                    if i + 1 < len(steps) and steps[i + 1].before:
                        steps[i + 1].before()
                    # The rest of the step's looks go by at once.
                    for rest in range(k, LOOKS):
                        open(os.path.join(self.out, '%d_%s_%d.png.go' % (i, step.name, rest)), 'w').close()
                    break
                self.next_look(shot, k)
            if not seen:
                print('step %s: not seen (last look %s)' % (step.name, step.shot))
                ok = False
                break
            if step.reference and UPDATING:
                shutil.copy(step.shot, step.reference)
        if not ok:
            player.kill()
        try:
            status = player.wait(timeout=1200)  # a guard against a hang only: a slow host must finish
        except subprocess.TimeoutExpired:
            player.kill()
            status = -1
        log.close()
        self.log = open(os.path.join(self.base, 'log.txt')).read()
        if ok and status != 0:
            print('the player ended with %s' % status)
        if not ok or status != 0:
            print(self.log[-3000:])
        return ok and status == 0

    def next_look(self, shot, k):
        time.sleep(LOOK_WAITS[k + 1] / 1000.0 if k + 1 < LOOKS else 0)
        open(shot + '.go', 'w').close()

    def wait_for(self, path, player):
        for _ in range(3000):
            if os.path.exists(path):
                time.sleep(0.05)   # written whole
                return True
            if player.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def close(self, ok):
        if ok and not os.environ.get('KOVA_KEEP_SESSIONS'):
            shutil.rmtree(self.base, ignore_errors=True)
        else:
            print('kept %s' % self.base)

    def logged(self, text):
        """How often cehost's log of the device holds the text."""
        path = os.path.join(self.root, '.cehost', 'messages.log')
        return open(path, errors='replace').read().count(text) if os.path.exists(path) else 0


class Xvfb:
    """A private X server (Debian's Xvfb) for the device's desktop window. It picks a free display
    number itself and tells it once it takes clients, so sessions side by side never share one."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1024x768x24', '-nolisten',
                                        'tcp'], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        self.display = ':' + number if number else None

    def run(self, *command):
        """A desktop tool on this display; its output."""
        return subprocess.run(list(command), env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.PIPE,
                              universal_newlines=True, timeout=60).stdout

    def window(self):
        ids = self.run('xdotool', 'search', '--name', '^Kova Player device screen$').split()
        return ids[0] if ids else '0'

    def screenshot(self, path):
        self.run('import', '-window', self.window(), 'png:' + path)
        return os.path.exists(path)

    def close(self):
        self.server.terminate()
        self.server.wait()


def is_blank(shot):
    return shot.getextrema() == ((0, 0), (0, 0), (0, 0))


def reference(name):
    return os.path.join(REFERENCES, name)


def picture_is_shown(shot):
    return saturated_share(shot) > 0.1


def changed_box(a, b):
    return ImageChops.difference(a, b).getbbox()


# --- the sessions -------------------------------------------------------------------------------

def settings_over_window():
    """Brightness raised in the settings opened with '0' over a paused player window: back in
    the window, its picture is ffmpeg's picture with that brightness (and was the plain one
    before), bit for bit the committed conversion at that brightness, and nothing else of the
    window changed."""
    s = Session('brightness')
    video = os.path.join(s.videos, 'Still.avi')
    ffmpeg(video, '-f', 'lavfi', '-i', 'smptebars=size=176x144:rate=1', '-t', '60', '-c:v', 'mpeg4', '-vtag', 'XVID',
           '-q:v', '2', '-g', '1')
    # Items: thumbnails, time, seek bar, time remaining, rotation, full screen, play mode,
    # language, brightness (the ninth).
    to_brightness = 'key press DOWN\n' * 8
    steps = [Step('start'),
             Step('playing', 'key press ENTER\n', picture_is_shown),
             Step('before', 'key press ENTER\n'),
             Step('after', 'key press 0\n' + to_brightness + 'key press RIGHT\n' * 5 + 'key press SOFT2\n')]
    ok = s.play(steps)
    if ok:
        before, after = load(steps[2].shot), load(steps[3].shot)
        box = changed_box(before, after)
        print('changed: %s' % (box,))
        ok = box is not None
    if ok:
        # The box of what changed is the picture: it is ffmpeg's frame at 150 % after, at 100 % before.
        x0, y0, x1, y1 = box
        inner = (x0 + 2, y0 + 2, x1 - 2, y1 - 2)
        frames = {b: load(e2e_check.decoded_frames(video, b)[0]).resize((x1 - x0, y1 - y0), Image.BILINEAR)
                  for b in (100, 150)}
        frames = {b: f.crop((2, 2, f.size[0] - 2, f.size[1] - 2)) for b, f in frames.items()}
        scores = {(name, b): e2e_check.psnr(shot.crop(inner), frames[b])
                  for name, shot in (('before', before), ('after', after)) for b in (100, 150)}
        print(' '.join('%s@%d %.1f dB' % (n, b, p) for (n, b), p in sorted(scores.items())))
        ok = (scores[('after', 150)] > scores[('after', 100)] + 3 and
              scores[('before', 100)] > scores[('before', 150)] + 3 and scores[('after', 150)] > 20)
        # The window around the picture is as it was.
        outside = ImageChops.difference(before, after)
        outside.paste((0, 0, 0), box)
        ok = ok and outside.getbbox() is None
    if ok:
        # The picture is the player's conversion at 150 %, bit for bit.
        x, y, w, h = e2e_check.video_rect(WINDOW_PICTURE_AREA, (176, 144), 0, True)[:4]
        picture, kept = after.crop((x, y, x + w, y + h)), reference('fault_settings_brighter_picture.png')
        if UPDATING:
            picture.save(kept)
        ok = os.path.exists(kept) and same(picture, load(kept))
        if not ok:
            print('the picture after the settings is not the conversion at 150 %')
    config = open(s.state('Kova/config.txt')).read()
    ok = ok and '\nbrightness=150\n' in config
    s.close(ok)
    return ok


# What cehost logs when the desktop window is hidden and shown again.
HIDDEN = 'the program is switched away'
SHOWN = 'the program is back'


def away_while_playing(desktop=False):
    """The user switches to another program while a file plays in the player window and comes
    back: while away no sound is taken (the capture does not grow) and the picture stands; back,
    the window shows the picture it left, paused, and on Return it plays on from there, picture
    and sound. The switches are the script's, or with desktop the device's X window (under
    Xvfb) unmapped as a desktop does when the user goes to another program, and mapped again:
    back, that window shows the paused picture too."""
    if desktop:
        for tool in ('Xvfb', 'xdotool', 'import'):
            if not shutil.which(tool):
                print('%s is missing (scripts/setup installs it)' % tool)
                return False
        xvfb = Xvfb()
        if not xvfb.display:
            print('Xvfb did not start')
            return False
        try:
            return left_while_playing(xvfb)
        finally:
            xvfb.close()
    return left_while_playing(None)


def left_while_playing(xvfb):
    s = Session('unmapped' if xvfb else 'away', display=xvfb.display if xvfb else None)
    video = os.path.join(s.videos, 'Clip.avi')
    # Each picture in other colours than the one before, so that it is told apart from it.
    ffmpeg(video, '-f', 'lavfi', '-i', 'testsrc=size=160x120:rate=10', '-f', 'lavfi', '-i',
           'sine=frequency=440:sample_rate=22050:duration=30', '-t', '30',
           '-vf', 'hue=h=n*97', '-c:v', 'mpeg4',
           '-vtag', 'XVID', '-q:v', '4', '-c:a', 'libmp3lame', '-ar', '22050', '-ac', '1', '-b:a', '64k')
    sound = os.path.join(s.out, 'sound.wav')
    sizes = {}

    def wav_size(name):
        def look(shot):
            sizes[name] = os.path.getsize(sound) if os.path.exists(sound) else 0
            return True
        return look

    def playing_a_while(shot):
        # Playing, with a second of sound captured.
        return picture_is_shown(shot) and os.path.exists(sound) and os.path.getsize(sound) > 44 + 2 * 22050
    if xvfb:
        # The desktop's switch reaches the program on its own: each step waits until cehost tells
        # it was made, and measures from there.
        def unmap():
            wav_size('unmapping')(None)
            xvfb.run('xdotool', 'windowunmap', xvfb.window())

        def switched(text, then):
            return lambda shot: s.logged(text) == 1 and then(shot)

        def shown_on_the_desktop(shot):
            return xvfb.screenshot(os.path.join(s.out, 'desktop_back.png'))
        leave = Step('left', until=switched(HIDDEN, wav_size('left')), before=unmap)
        def back_on_the_desktop(shot):
            return wav_size('back')(shot) and shown_on_the_desktop(shot)
        come_back = Step('back', until=switched(SHOWN, back_on_the_desktop),
                         before=lambda: xvfb.run('xdotool', 'windowmap', xvfb.window()))
    else:
        leave = Step('left', 'deactivate\n', wav_size('left'))
        come_back = Step('back', 'activate\n', until=wav_size('back'))
    # Away for 3 s, back for 1 s, then playing for 1 s until Escape keeps the position.
    steps = [Step('start'),
             Step('playing', 'key press ENTER\n', playing_a_while),
             leave,
             Step('away', wait_ms=3000, until=wav_size('away')),
             come_back,
             Step('later', wait_ms=1000, until=wav_size('later')),
             Step('resumed', 'key press ENTER\n', wait_ms=1000, until=wav_size('resumed'))]
    ok = s.play(steps, sound=sound, end='key press ESCAPE\n')
    if ok:
        left, back, later = (load(steps[i].shot) for i in (2, 4, 5))
        print('capture while away: %d -> %d bytes, back and a second later: %d -> %d bytes' %
              (sizes['left'], sizes['away'], sizes['back'], sizes['later']))
        if xvfb:
            # How soon the host let the program take the switch: not judged.
            print('capture from the unmapping to the switch: %d bytes' % (sizes['left'] - sizes['unmapping']))
        # At most a buffer in flight: the sound stands while away and, paused, after coming back.
        ok = sizes['away'] - sizes['left'] < 8192 and sizes['later'] - sizes['left'] < 8192
        # The same picture (drawn again, maybe by the other conversion routine: within 22 dB;
        # the next picture of the file lies below 16 dB).
        x, y, w, h = e2e_check.video_rect(WINDOW_PICTURE_AREA, (160, 120), 0, True)[:4]
        place = (x, y, x + w, y + h)
        kept = [full_psnr(left.crop(place), shot.crop(place)) for shot in (back, later)]
        print('the picture left, back and a second later: %.1f dB, %.1f dB' % tuple(kept))
        if min(kept) < 22:
            print('the picture moved on while away or after coming back')
            ok = False
        if same(left, back):
            print('coming back did not show the paused window')
            ok = False
        if xvfb and not same(back, load(os.path.join(s.out, 'desktop_back.png'))):
            print('mapped again, the desktop window does not show the paused window')
            ok = False
        # Played on for a second from the picture it left: some ten pictures on (a busy machine
        # takes the look later), not the 40 and more of a clock that ran while away; and the
        # sound with it.
        first, last = frame_of(steps[2].shot, video), frame_of(steps[6].shot, video)
        print('pictures: left at %d, a second after Return at %d' % (first, last))
        print('capture back: %d, a second after Return: %d bytes' % (sizes['back'], sizes['resumed']))
        ok = ok and first >= 0 and 0 < last - first < 25 and sizes['resumed'] - sizes['back'] > 22050
    if ok:
        # The position kept at Escape lies behind the last picture shown.
        position = read_position(s.state('Kova/SaveFilePos.bin'), '\\videos\\clip.avi')
        print('position kept %d ms' % position)
        ok = position >= last * 100 - 300
    s.close(ok)
    return ok


# The player window's picture area at 240x320 with the archive's fonts (line heights 11 and 13).
WINDOW_PICTURE_AREA = (20, 46, 200, 216)


def full_psnr(a, b):
    mse = sum(v * v for v in ImageStat.Stat(ImageChops.difference(a, b)).rms) / 3
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def frame_of(snapshot, video):
    """The file's picture that the window shows (ffmpeg's decode that matches best)."""
    answer = subprocess.run([sys.executable, os.path.join(HERE, 'e2e_check.py'), 'picture', snapshot, video, '0', '1',
                             'area=%d,%d,%d,%d' % WINDOW_PICTURE_AREA], stdout=subprocess.PIPE,
                            universal_newlines=True).stdout
    return int(answer.split()[1]) if answer.startswith('frame') else -1


def read_position(path, wanted):
    data = open(path, 'rb').read() if os.path.exists(path) else b''
    at, count = 8, struct.unpack('<I', data[4:8])[0] if len(data) >= 8 else 0
    for _ in range(count):
        units = struct.unpack('<I', data[at:at + 4])[0] & 0x7FFF
        name = data[at + 4:at + 4 + 2 * units].decode('utf-16-le')
        at += 4 + 2 * units
        position = struct.unpack('<i', data[at:at + 4])[0]
        at += 4
        if name == wanted:
            return position
    return -1


def h264_box(full_screen):
    """An H.264 file under "h264" (the decoder takes the FourCC and shows nothing of the stream)
    chosen in the browser: the no-decoder box over the browser, full screen and in the window; a
    full-screen screen shows its cleared screen from the first look, never the browser it left.
    The file could not play: it is not among the recent files at the end (the one played before
    it still is), and it keeps no resume position."""
    s = Session('h264-%s' % ('full' if full_screen else 'window'))
    ffmpeg(os.path.join(s.videos, 'Film.avi'), '-f', 'lavfi', '-i', 'testsrc2=size=160x120:rate=25', '-t', '4',
           '-c:v', 'libx264', '-g', '5', '-bf', '0', '-vtag', 'h264', '-an')
    s.config('start_in_fullscreen=%d\n' % full_screen)
    # A file played earlier, in a folder the device scan does not enter (the browser lists Film
    # alone).
    earlier = '\\.kept\\Earlier.avi'
    os.makedirs(os.path.join(s.root, '.kept'))
    shutil.copy(os.path.join(s.videos, 'Film.avi'), os.path.join(s.root, '.kept', 'Earlier.avi'))
    write_recent(s.state('recent.txt'), [earlier])
    box = reference('fault_h264_box.png')

    def black_or_box(shot):
        return is_blank(shot) or (os.path.exists(box) and same(shot, load(box)))
    steps = [Step('start'),
             Step('first', 'key press ENTER\n', black_or_box if full_screen else None, at_once=True),
             Step('box', reference=box),
             Step('closed', 'key press ENTER\n')]
    ok = s.play(steps)
    # Closed, the box leaves the browser.
    ok = ok and not same(load(steps[2].shot), load(steps[3].shot))
    if ok:
        recent = read_recent(s.state('recent.txt'))
        print('recent files at the end: %s' % recent)
        ok = recent == [earlier]
        position = read_position(s.state('Kova/SaveFilePos.bin'), '\\videos\\film.avi')
        if position != -1:
            print('a resume position was kept: %d ms' % position)
            ok = False
    s.close(ok)
    return ok


def write_recent(path, entries):
    """recent.txt: UTF-16 little-endian paths, each followed by a line feed."""
    with open(path, 'wb') as f:
        f.write(''.join(e + '\n' for e in entries).encode('utf-16-le'))


def read_recent(path):
    if not os.path.exists(path):
        return []
    return [line for line in open(path, 'rb').read().decode('utf-16-le').split('\n') if line]


def command_line_box(kind):
    """A file named on the command line that cannot play: its error box over the browser is on
    the screen from the first snapshot."""
    s = Session('cmdline-%s' % kind)
    path = os.path.join(s.videos, 'Named.avi')
    if kind == 'not_avi':
        with open(path, 'wb') as f:
            f.write(b'RIFF\x10\x00\x00\x00WAVEjunk this is no AVI')
    else:
        silent = os.path.join(s.base, 'silent.avi')
        ffmpeg(silent, '-f', 'lavfi', '-i', 'testsrc2=size=160x120:rate=25', '-t', '1', '-c:v', 'mpeg4', '-vtag',
               'XVID', '-an')
        with open(silent, 'rb') as f:
            data = f.read().replace(b'XVID', b'QQQQ')
        with open(path, 'wb') as f:
            f.write(data)
    steps = [Step('first', reference=reference('fault_cmdline_%s.png' % kind), at_once=True)]
    ok = s.play(steps, args=['\\Videos\\Named.avi'])
    s.close(ok)
    return ok


def settings_files():
    """Settings files that ask for fonts the system font cannot give (config.txt, and once the
    older config.bin): each starts the player on its browser and the player ends cleanly."""
    cases = [('txt', 80), ('txt', 60), ('bin', 47232)]
    ok = True
    for kind, index in cases:
        s = Session('fonts-%s-%d' % (kind, index))
        ffmpeg(os.path.join(s.videos, 'Clip.avi'), '-f', 'lavfi', '-i', 'testsrc2=size=160x120:rate=25', '-t', '1',
               '-c:v', 'mpeg4', '-vtag', 'XVID', '-an')
        if kind == 'txt':
            s.config('flags=%d\nui_font_index=%d\n' % (0x2081, index))
        else:
            record = bytearray(1396)
            struct.pack_into('<HHiH', record, 0, 14, 1396, 0x2081, index)
            record[20:27] = b'English'
            struct.pack_into('<i', record, 840, 15)
            struct.pack_into('<iii', record, 852, 100, 100, 100)
            record[913] = 1   # show_thumbnails
            with open(s.state('Kova/config.bin'), 'wb') as f:
                f.write(record)
        # The browser stands once its thumbnail is made (the picture shows in it).
        steps = [Step('browser', until=picture_is_shown_small)]
        one = s.play(steps)
        for fault in ('Failed to alloc', 'Fatal error', 'runtime error', 'Sanitizer'):
            if fault in s.log:
                print('%s %d: %s' % (kind, index, fault))
                one = False
        print('%s ui_font_index=%d: %s' % (kind, index, 'ok' if one else 'FAILED'))
        s.close(one)
        ok = ok and one
    return ok


def picture_is_shown_small(shot):
    return saturated_share(shot) > 0.005


CASES = {
    'settings_over_window': settings_over_window,
    'away_while_playing': away_while_playing,
    'unmapped_while_playing': lambda: away_while_playing(desktop=True),
    'h264_window': lambda: h264_box(False),
    'h264_full_screen': lambda: h264_box(True),
    'command_line_not_avi': lambda: command_line_box('not_avi'),
    'command_line_no_decoder': lambda: command_line_box('no_decoder'),
    'settings_files': settings_files,
}

if __name__ == '__main__':
    BUILD = sys.argv[2]
    result = CASES[sys.argv[1]]()
    print('%s %s: %s' % (sys.argv[1], os.environ.get('KOVA_CPU', 'pxa270'), 'ok' if result else 'FAILED'))
    sys.exit(0 if result else 1)
