#!/usr/bin/env python3
"""The player's libraries see the headers of the libraries they are built on and no others: for
every pair of libraries, a file of one that includes a header of the other is compiled with the
first one's own flags (from the build's compile_commands.json). It must compile exactly when the
second is the first or lies below it.
    layering_test.py <build folder>"""
import json, os, pathlib, shlex, subprocess, sys, tempfile

SRC = 'System/Apps/KovaPlayer/src/'
# Each library's folder, a header of it, and the libraries it is built on (directly).
LIBRARIES = {
    'net':            ('net', 'url.h', []),
    'ui/draw':        ('ui/draw', 'canvas.h', []),
    'ui/text':        ('ui/text', 'text_layout.h', ['ui/draw', 'net']),
    'ui/window':      ('ui/window', 'ui_application.h', ['ui/text', 'net']),
    'media/settings': ('media/settings', 'player_settings.h', ['ui/window']),
    'media/audio':    ('media/audio', 'mp3_decoder.h', ['media/settings']),
    'media/video':    ('media/video', 'video_output.h', ['media/settings']),
    'media/screen':   ('media/screen', 'media_screen.h', ['media/audio', 'media/video']),
    'media/avi':      ('media/avi', 'avi_seek.h', ['media/screen']),
    'media/playback': ('media/playback', 'playback_rules.h', ['media/screen']),
    'media/player':   ('media/player', 'player_application.h', ['media/avi', 'media/playback']),
}


def below(name):
    seen, todo = set(), [name]
    while todo:
        n = todo.pop()
        if n not in seen:
            seen.add(n)
            todo += LIBRARIES[n][2]
    return seen


def main():
    build = pathlib.Path(sys.argv[1])
    entries = json.loads((build / 'compile_commands.json').read_text())
    commands = {}
    for name, (folder, _, _) in LIBRARIES.items():
        prefix = '/' + SRC + folder + '/'
        for e in entries:
            f = e['file']
            if prefix in f and '/tests/' not in f[f.index(prefix):] and f.endswith('.cpp') and \
                    os.path.dirname(f).endswith(SRC + folder):
                commands[name] = e
                break
        if name not in commands:
            print('no compile command for a file of', folder)
            return 1
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, entry in commands.items():
            allowed = below(name)
            args = shlex.split(entry['command']) if 'command' in entry else entry['arguments']
            for target, (folder, header, _) in LIBRARIES.items():
                probe = pathlib.Path(tmp) / 'probe.cpp'
                probe.write_text('#include "%s"\n' % header)
                cmd, skip = [], False
                for a in args:
                    if skip:
                        skip = False
                        continue
                    if a in ('-o', '-MF', '-MT', '-MQ'):
                        skip = True
                        continue
                    if a in ('-c', '-MD', '-MMD') or a == entry['file'] or a.endswith(entry['file']):
                        continue
                    cmd.append(a)
                cmd += ['-fsyntax-only', str(probe)]
                ok = subprocess.run(cmd, cwd=entry['directory'], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL).returncode == 0
                want = target in allowed
                if ok != want:
                    failures += 1
                    print('%s including %s (%s): %s, should %s' % (
                        name, header, target, 'compiles' if ok else 'does not compile',
                        'compile' if want else 'not compile'))
    print('%d libraries, %d pairs, %d wrong' % (len(commands), len(commands) ** 2, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
