"""The end-to-end checker's own oracles: the decoded pictures it keeps belong to the file they
are taken for, also when another file takes that file's name; a capture that is the soundtrack
sample for sample, starting anywhere in it, is found where it lies and matches (a window of a
few tone periods fits as well one period off, which gave a few dB for a perfect capture).
   e2e_check_test.py"""
import array
import contextlib
import importlib.util
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave

from PIL import Image, ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location('e2e_check', os.path.join(HERE, 'e2e_check.py'))
e2e_check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(e2e_check)

RATE = 22050


def ffmpeg(*args):
    subprocess.check_call(['ffmpeg', '-nostdin', '-v', 'error', '-y'] + list(args))


def run(function, *args):
    """What the checker's command prints, and its exit status."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        status = function(*args)
    return out.getvalue(), status


class Check(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='kova-e2e-check.')

    def tearDown(self):
        shutil.rmtree(self.work)

    def test_decoded_pictures_belong_to_the_file_of_that_name_now(self):
        clip = os.path.join(self.work, 'clip.avi')
        sources = ['testsrc2=size=176x144:rate=15:duration=0.4', 'smptebars=size=176x144:rate=15:duration=0.6']
        for source in sources:
            ffmpeg('-f', 'lavfi', '-i', source, '-c:v', 'mpeg4', '-threads', '1', '-vtag', 'XVID', clip)
            own = os.path.join(self.work, 'own')
            os.makedirs(own)
            ffmpeg('-i', clip, '-an', os.path.join(own, '%04d.png'))
            expected = sorted(os.listdir(own))
            for brightness in (100, 150):
                frames = e2e_check.decoded_frames(clip, brightness)
                self.assertEqual(len(frames), len(expected), '%s at %d' % (source, brightness))
                if brightness == 100:
                    for got, want in zip(frames, expected):
                        a = Image.open(got).convert('RGB')
                        b = Image.open(os.path.join(own, want)).convert('RGB')
                        self.assertIsNone(ImageChops.difference(a, b).getbbox(), '%s: %s' % (source, got))
            shutil.rmtree(own)

    def test_a_perfect_capture_is_aligned_over_the_whole_sound(self):
        avi = os.path.join(self.work, 'tone.avi')
        # The falling tone of the end-to-end run's second file, stereo.
        ffmpeg('-f', 'lavfi', '-i', 'testsrc2=size=160x120:rate=25:duration=4', '-f', 'lavfi', '-i',
               'aevalsrc=0.4*sin(2*PI*(800-25*t)*t):s=22050:d=4', '-c:v', 'mpeg4', '-threads', '1', '-vtag', 'XVID',
               '-c:a', 'libmp3lame', '-ar', str(RATE), '-ac', '2', '-b:a', '64k', avi)
        decoded = os.path.join(self.work, 'decoded.wav')
        ffmpeg('-i', avi, '-vn', '-ar', str(RATE), '-ac', '2', '-c:a', 'pcm_s16le', decoded)
        _, _, reference = e2e_check.samples(decoded)
        gain = 31982 / 65536   # the player's default volume
        # Where the capture starts in the soundtrack (in samples): the output opened late. These
        # starts fit a tone period off in a window of the sound.
        for start in (247, 283, 319, 391, 2000):
            capture = os.path.join(self.work, 'capture.wav')
            # Digital silence before the sound (the output's start) and after it.
            played = array.array('h', [0] * 2 * 3000)
            played.extend(int(round(v * gain)) for v in reference[2 * start:])
            played.extend([0] * 2 * 3000)
            with wave.open(capture, 'wb') as w:
                w.setnchannels(2)
                w.setsampwidth(2)
                w.setframerate(RATE)
                w.writeframes(played.tobytes())
            out, status = run(e2e_check.sound, capture, avi, '3')
            self.assertEqual(status, 0, out)
            words = out.split()
            self.assertEqual(int(words[3]), -start, out)
            self.assertGreater(float(words[1]), 60, out)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
