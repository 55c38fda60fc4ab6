"""Checks of the player's end-to-end runs against real oracles: ffmpeg's decode of the pictures
and of the soundtrack, committed snapshot references, and the state files the player leaves.
   e2e_check.py picture SNAPSHOT AVI ROTATION ZOOM [OPTION...]
                                   -> prints "frame N psnr P rotation R box WxH+X+Y place WxH+X+Y"
                                      (options: picture() below)
   e2e_check.py sound WAV AVI SECONDS                -> prints "snr S lag L"
   e2e_check.py same A B                             -> exit 0 when both pictures are equal
   e2e_check.py text16 FILE                          -> the UTF-16 text of a state file (the file
                                                        list's index first)
No numpy here: Pillow does the image work in C, the sound work is plain Python."""
import array
import cmath
import hashlib
import math
import os
import shutil
import subprocess
import sys
import tempfile
import wave

from PIL import Image, ImageChops, ImageStat


def content_key(path):
    """A short digest of the file's bytes: what is kept for a file is found again only for the
    same content, never for another file that took its name."""
    digest = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            digest.update(block)
    return digest.hexdigest()[:16]


def decoded_frames(avi, brightness=100):
    """Every picture of the file as ffmpeg decodes it (kept beside the file, under its content's
    digest), its luma scaled as the player's brightness setting does (percent, 100 = unchanged)."""
    folder = '%s.frames-%s%s' % (avi, content_key(avi), '' if brightness == 100 else '-%d' % brightness)
    if not os.path.isdir(folder):
        part = tempfile.mkdtemp(prefix=os.path.basename(folder) + '.part', dir=os.path.dirname(folder) or '.')
        luma = [] if brightness == 100 else ['-vf', 'lutyuv=y=trunc(val*%d/200)+trunc(val/2)' % brightness]
        subprocess.check_call(['ffmpeg', '-nostdin', '-v', 'error', '-i', avi, '-an'] + luma +
                              [os.path.join(part, '%04d.png')])
        try:
            os.rename(part, folder)
        except OSError:   # another check of the same file got there first
            shutil.rmtree(part)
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


def video_rect(area, frame_size, turn, zoom):
    """Where the picture of a frame_size file lands in the area, turned by turn degrees (odd
    quarter turns swap its sides), cropped to the area or zoomed to fit it: (x, y, w, h, crop x,
    crop y, zoomed)."""
    ax, ay, aw, ah = area
    w, h = frame_size if turn in (0, 180) else frame_size[::-1]
    down4 = lambda v: v & ~3
    dw, dh, cx, cy, zoomed = w, h, 0, 0, zoom
    if not zoom:
        if w > aw:
            cx, dw = down4((w - aw) // 2), aw
        if h > ah:
            cy, dh = down4((h - ah) // 2), ah
    elif (w == aw and h <= ah) or (h == ah and w <= aw):
        zoomed = False
    else:
        xs, ys = (w << 16) // aw, (h << 16) // ah
        if xs >= ys:
            dw, dh = aw, down4(min(ah, ((h << 16) // xs) + 2))
        else:
            dw, dh = down4(min(aw, ((w << 16) // ys) + 2)), ah
    x, y = down4((aw - dw) // 2 + ax), (ah - dh) // 2 + ay
    if not zoomed:
        dw, dh = down4(dw), down4(dh)
    return x, y, dw, dh, cx, cy, zoomed


def picture(snapshot, avi, rotation, zoom, *options):
    """The snapshot's picture against every decoded picture of the file, turned by each rotation
    and cropped or zoomed into the area as that turn would place it: the best match. The
    snapshot's non-black pixels must fill the place of the expected rotation, and nothing may
    stand outside it (in a smaller area: the picture matches best in its place). Options: area=X,Y,W,H (the whole snapshot by default);
    lines=L0,L1 (the line heights of fonts 0 and 1: the full-screen overlays' areas are blacked
    out in the snapshot and in each reference first); brightness=PERCENT (the luma scaled, as the
    plain and zoomed conversions do); lift=PERCENT (the brightness as the Wireless MMX conversion
    applies it: one amount added to every channel)."""
    shot = Image.open(snapshot).convert('RGB')
    options = dict(o.split('=', 1) for o in options)
    area = tuple(int(v) for v in options['area'].split(',')) if 'area' in options else (0, 0) + shot.size
    mask, panel = None, None
    if 'lines' in options:
        player_rotation = {'0': 0, '90': 1, '270': -1, '180': 2}[rotation]
        areas = overlay_areas(shot.size, player_rotation, [int(v) for v in options['lines'].split(',')])
        panel = areas[0]
        mask = Image.new('L', shot.size, 255)
        for overlay in areas:
            mask.paste(0, overlay)
        shot = Image.composite(shot, Image.new('RGB', shot.size), mask)
    frames = decoded_frames(avi, int(options.get('brightness', 100)))
    lift = int(options.get('lift', 100)) - 100
    lift = int(lift * 2 / 3) * 76608 / 65536.0
    lift_table = [min(255, max(0, int(v + lift + 0.5))) for v in range(256)] * 3
    first = Image.open(frames[0])
    places = {turn: video_rect(area, first.size, turn, zoom != '0') for turn in {0, 90, 270, int(rotation)}}
    crops, masks, kept = {}, {}, {}
    for turn, (x, y, w, h, _, _, _) in places.items():
        crops[turn] = shot.crop((x, y, x + w, y + h))
        masks[turn] = mask.crop((x, y, x + w, y + h)) if mask else None
        kept[turn] = ImageStat.Stat(masks[turn]).mean[0] / 255 if mask else 1.0
    black = {turn: Image.new('RGB', crop.size) for turn, crop in crops.items()}
    best = None
    for i, path in enumerate(frames):
        frame = Image.open(path).convert('RGB')
        if lift:
            frame = frame.point(lift_table)
        for turn, (_, _, w, h, cx, cy, zoomed) in places.items():
            ref = frame.rotate(turn, expand=True)
            ref = ref.resize((w, h), Image.BILINEAR) if zoomed else ref.crop((cx, cy, cx + w, cy + h))
            if masks[turn]:
                ref = Image.composite(ref, black[turn], masks[turn])
            p = psnr(crops[turn], ref, kept[turn])
            if best is None or p > best[0]:
                best = (p, i, turn, ref)
    x, y, w, h = places[int(rotation)][:4]
    ax, ay, aw, ah = area
    if area != (0, 0) + shot.size:
        # In a window the picture stands on the window's background, not on black: it must
        # match best in its place, not moved by 4 pixels any way.
        turn, ref = best[2], best[3]
        px, py = places[turn][:2]
        moved = max(psnr(shot.crop((px + dx, py + dy, px + dx + ref.size[0], py + dy + ref.size[1])), ref)
                    for dx, dy in ((4, 0), (-4, 0), (0, 4), (0, -4)))
        print('frame %d psnr %.1f rotation %d moved %.1f place %dx%d+%d+%d' % (
            best[1], best[0], best[2], moved, w, h, x, y))
        return 0 if best[0] > moved + 1 else 1
    box = picture_box(shot, panel) or (0, 0, 0, 0)
    print('frame %d psnr %.1f rotation %d box %dx%d+%d+%d place %dx%d+%d+%d' % (
        best[1], best[0], best[2], box[2] - box[0], box[3] - box[1], box[0], box[1], w, h, x, y))
    # Inside the place, with at most two dark lines or columns at its edges.
    inside = box[0] >= x and box[1] >= y and box[2] <= x + w and box[3] <= y + h
    filled = box[0] <= x + 2 and box[1] <= y + 2 and box[2] >= x + w - 2 and box[3] >= y + h - 2
    return 0 if inside and filled else 1


def samples(path):
    w = wave.open(path)
    data = array.array('h', w.readframes(w.getnframes()))
    return w.getframerate(), w.getnchannels(), data


def without_silence(values, min_run=32):
    """The samples without their runs of digital silence (at least min_run zeros): what the output
    plays while its source has nothing for it, before the sound, after it, and where a busy host
    starved it."""
    out, run = array.array('h'), 0
    for i, v in enumerate(values):
        if v == 0:
            run += 1
            continue
        if 0 < run < min_run:
            out.extend(values[i - run:i])
        run = 0
        out.append(v)
    if 0 < run < min_run:
        out.extend(values[len(values) - run:])
    return out


def fft(values, inverse=False):
    """The discrete Fourier transform of a list of complex values whose length is a power of two
    (iterative radix 2; the inverse without the 1/N)."""
    n = len(values)
    out = list(values)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            out[i], out[j] = out[j], out[i]
    sign = 1 if inverse else -1
    size = 2
    while size <= n:
        half = size // 2
        twiddles = [cmath.exp(sign * 2j * math.pi * k / size) for k in range(half)]
        for start in range(0, n, size):
            for k in range(half):
                a, b = start + k, start + k + half
                t = twiddles[k] * out[b]
                out[b] = out[a] - t
                out[a] += t
        size *= 2
    return out


def align(ref, got, n, reach):
    """The lag of got against the first n samples of ref (got[i + lag] plays ref[i]) within reach
    either way: the best normalised cross-correlation over the whole length at once, so that a
    tone's period cannot stand in for the true lag (a window of a few periods fits as well one
    period off). Returns (lag, correlation)."""
    length = n + 2 * reach
    size = 1
    while size < length:
        size *= 2
    x = [complex(v) for v in ref[:n]] + [0j] * (size - min(n, len(ref)))
    # got shifted by reach, so that the lags -reach..reach are the circular lags 0..2 reach.
    shifted = [0.0] * length
    for k in range(reach, min(length, reach + len(got))):
        shifted[k] = float(got[k - reach])
    y = [complex(v) for v in shifted] + [0j] * (size - length)
    product = [a.conjugate() * b for a, b in zip(fft(x), fft(y))]
    cross = [v.real / size for v in fft(product, True)]
    squares = [0.0]
    for v in shifted:
        squares.append(squares[-1] + v * v)
    ref_energy = math.sqrt(sum(float(v) * v for v in ref[:n])) or 1.0
    best = None
    for m in range(2 * reach + 1):
        energy = math.sqrt(max(squares[min(m + n, length)] - squares[m], 0.0)) or 1.0
        score = cross[m] / (ref_energy * energy)
        if best is None or score > best[1]:
            best = (m - reach, score)
    return best


def sound(wav, avi, seconds):
    """The capture, without its silence, against ffmpeg's decode of the soundtrack at the capture's
    rate and channels: the lag by cross-correlation over the given length, then the SNR over it."""
    rate, channels, got = samples(wav)
    with tempfile.NamedTemporaryFile(suffix='.wav') as ref_file:
        subprocess.check_call(['ffmpeg', '-nostdin', '-v', 'error', '-y', '-i', avi, '-vn', '-ar', str(rate),
                               '-ac', str(channels), '-c:a', 'pcm_s16le', ref_file.name])
        _, _, ref = samples(ref_file.name)
    got = without_silence(got[::channels])
    ref = ref[::channels]
    n = min(int(float(seconds) * rate), len(ref))
    # The capture may begin later (the output's start) or earlier (a decoder without the
    # encoder's delay): up to half a second each way.
    best_lag, best = align(ref, got, n, rate // 2)
    lo = max(0, -best_lag)
    pairs = list(zip(ref[lo:n], got[lo + best_lag:lo + best_lag + n]))
    if len(pairs) < n - rate // 2:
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
