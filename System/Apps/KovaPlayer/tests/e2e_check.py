"""Checks of the player's end-to-end runs against real oracles: ffmpeg's decode of the pictures
and of the soundtrack, committed snapshot references, and the state files the player leaves.
   e2e_check.py picture SNAPSHOT AVI ROTATION ZOOM [LINES]
                                                     -> prints "frame N psnr P rotation R box WxH";
                                                        LINES "L0,L1": the line heights of fonts 0
                                                        and 1, to leave out the overlays
   e2e_check.py sound WAV AVI SECONDS                -> prints "snr S lag L"
   e2e_check.py same A B                             -> exit 0 when both pictures are equal
   e2e_check.py text16 FILE                          -> the UTF-16 text of a state file (the file
                                                        list's index first)
No numpy here: Pillow does the image work in C, the sound work is plain Python over a window."""
import array
import math
import os
import subprocess
import sys
import tempfile
import wave

from PIL import Image, ImageChops, ImageStat


def decoded_frames(avi):
    """Every picture of the file as ffmpeg decodes it (cached beside the file)."""
    folder = avi + '.frames'
    if not os.path.isdir(folder):
        os.makedirs(folder + '.part', exist_ok=True)
        subprocess.check_call(['ffmpeg', '-nostdin', '-v', 'error', '-i', avi, '-an',
                               os.path.join(folder + '.part', '%04d.png')])
        os.rename(folder + '.part', folder)
    return [os.path.join(folder, n) for n in sorted(os.listdir(folder))]


def psnr(a, b, kept=1.0):
    """At a quarter of the size: the player's nearest-sample zoom and the bilinear reference
    differ by a pixel at sharp edges, which says nothing about the picture. kept: the share of
    pixels compared (the rest is blacked out in both)."""
    small = (max(1, a.size[0] // 4), max(1, a.size[1] // 4))
    a, b = a.resize(small, Image.BOX), b.resize(small, Image.BOX)
    rms = ImageStat.Stat(ImageChops.difference(a, b)).rms
    mse = sum(v * v for v in rms) / len(rms) / max(kept, 1e-6)
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def overlay_areas(size, rotation, lines):
    """Where the playback overlays stand at rest, as boxes (left, top, right, bottom): the control
    panel (which holds the seek knob and the time; it only slides off the screen from there)
    along one edge and the volume bar centred on another. rotation: the player's (0, 1 a quarter
    turn, -1 the other way, 2 half a turn); lines: the line heights of fonts 0 and 1."""
    W, H = size
    odd = rotation in (1, -1)
    lh = lines[1 if W == H or (W > H) != odd else 0]   # landscape as displayed: font 1
    pw, ph = (2 * lh, H) if odd else (W, 2 * lh)
    px, py = {0: (0, 0), 2: (0, H - ph), 1: (0, 0), -1: (W - pw, H - ph)}[rotation]
    bw, bh = (3 * W // 8, 3 * lh // 2) if odd else (3 * lh // 2, 3 * H // 8)
    bx, by = {0: (W - bw, (H - bh) // 2), 2: (0, (H - bh) // 2), 1: ((W - bw) // 2, 0),
              -1: ((W - bw) // 2, H - bh)}[rotation]
    return (px, py, px + pw, py + ph), (bx, by, bx + bw, by + bh)


def picture_box(shot, panel):
    """The box of non-black pixels; a side that stops at the panel's inner edge goes on under
    the panel to the screen's edge (the panel runs along a whole edge, the picture is centred)."""
    box = shot.convert('L').point(lambda v: 255 if v > 24 else 0).getbbox()
    if box is None or panel is None:
        return box
    W, H = shot.size
    left, top, right, bottom = box
    if panel[3] - panel[1] == H:
        left = 0 if panel[0] == 0 and left == panel[2] else left
        right = W if panel[2] == W and right == panel[0] else right
    if panel[2] - panel[0] == W:
        top = 0 if panel[1] == 0 and top == panel[3] else top
        bottom = H if panel[3] == H and bottom == panel[1] else bottom
    return left, top, right, bottom


def picture(snapshot, avi, rotation, zoom, lines=None):
    """Finds the video in the snapshot (its box of non-black pixels) and the decoded picture that
    matches it best, turned by each rotation; the box must fit the zoom setting. With the line
    heights the overlays' areas are blacked out in the snapshot and in each reference first."""
    shot = Image.open(snapshot).convert('RGB')
    mask, panel = None, None
    if lines:
        player_rotation = {'0': 0, '90': 1, '270': -1, '180': 2}[rotation]
        areas = overlay_areas(shot.size, player_rotation, [int(v) for v in lines.split(',')])
        panel = areas[0]
        mask = Image.new('L', shot.size, 255)
        for area in areas:
            mask.paste(0, area)
        shot = Image.composite(shot, Image.new('RGB', shot.size), mask)
    box = picture_box(shot, panel)
    if box is None:
        print('no picture')
        return 1
    crop = shot.crop(box)
    kept, black = 1.0, None
    if mask:
        mask = mask.crop(box)
        kept = ImageStat.Stat(mask).mean[0] / 255
        black = Image.new('RGB', crop.size)
    frames = decoded_frames(avi)
    best = None
    for turn in (0, 90, 270):
        for i, path in enumerate(frames):
            ref = Image.open(path).convert('RGB').rotate(turn, expand=True)
            if zoom == '0' and ref.size != crop.size:
                continue
            ref = ref.resize(crop.size, Image.BILINEAR)
            if mask:
                ref = Image.composite(ref, black, mask)
            p = psnr(crop, ref, kept)
            if best is None or p > best[0]:
                best = (p, i, turn)
    if best is None:
        print('no picture of the file\'s size: box %dx%d' % crop.size)
        return 1
    print('frame %d psnr %.1f rotation %d box %dx%d' % (best[1], best[0], best[2], crop.size[0], crop.size[1]))
    return 0


def samples(path):
    w = wave.open(path)
    data = array.array('h', w.readframes(w.getnframes()))
    return w.getframerate(), w.getnchannels(), data


def sound(wav, avi, seconds):
    """The capture against ffmpeg's decode of the soundtrack at the capture's rate and channels:
    the lag by correlation over a window, then the SNR over the given length."""
    rate, channels, got = samples(wav)
    with tempfile.NamedTemporaryFile(suffix='.wav') as ref_file:
        subprocess.check_call(['ffmpeg', '-nostdin', '-v', 'error', '-y', '-i', avi, '-vn', '-ar', str(rate),
                               '-ac', str(channels), '-c:a', 'pcm_s16le', ref_file.name])
        _, _, ref = samples(ref_file.name)
    got = got[::channels]
    ref = ref[::channels]
    # The capture may begin later (the output's start) or earlier (a decoder without the
    # encoder's delay): a coarse search over half a second each way, then the exact lag.
    start, size, reach = rate // 2, 1024, rate // 2
    window = ref[start:start + size]
    energy = math.sqrt(sum(v * v for v in window)) or 1.0

    def correlation(lag):
        part = got[start + lag:start + lag + size]
        if len(part) < size:
            return -2.0
        e = math.sqrt(sum(v * v for v in part)) or 1.0
        return sum(a * b for a, b in zip(window, part)) / (energy * e)
    coarse = max(range(-start, reach, 4), key=correlation)
    best_lag = max(range(coarse - 4, coarse + 5), key=correlation)
    best = correlation(best_lag)
    n = int(float(seconds) * rate)
    lo = max(0, -best_lag)
    pairs = list(zip(ref[lo:n], got[lo + best_lag:lo + best_lag + n]))
    if len(pairs) < n - start:
        print('capture too short: %d of %d samples' % (len(pairs), n))
        return 1
    # The player's volume scales the sound: the SNR is taken after the best gain.
    gain = sum(a * b for a, b in pairs) / (sum(b * b for _, b in pairs) or 1)
    signal = sum(a * a for a, _ in pairs)
    noise = sum((a - gain * b) ** 2 for a, b in pairs) or 1
    print('snr %.1f lag %d correlation %.3f gain %.3f' % (10 * math.log10(signal / noise), best_lag, best, 1 / (gain or 1)))
    return 0


def same(a, b):
    x, y = Image.open(a).convert('RGB'), Image.open(b).convert('RGB')
    if x.size != y.size:
        print('size %s vs %s' % (x.size, y.size))
        return 1
    box = ImageChops.difference(x, y).getbbox()
    print('same' if box is None else 'differs at %s' % (box,))
    return 0 if box is None else 1


def text16(path):
    data = open(path, 'rb').read()
    if data[:2] == b'\xff\xfe':   # the file list: its mark and the index of its current entry
        print('index %d' % int.from_bytes(data[2:6], 'little', signed=True))
        data = data[6:]
    sys.stdout.write(data.decode('utf-16-le', 'replace'))
    return 0


if __name__ == '__main__':
    command, args = sys.argv[1], sys.argv[2:]
    sys.exit({'picture': picture, 'sound': sound, 'same': same, 'text16': text16}[command](*args))
