#!/usr/bin/env python3
"""The pages in docs/ name only what exists: every back-quoted name is a file or folder of the tree
(a path, matched at the end of a path, '*' as a wildcard) or a word of the code (an identifier,
each part of A::B). Placeholders in angle brackets, commands and settings (a space or '=' in
them) and host paths (from '/') are left alone.
    doc_names_test.py <source folder>"""
import fnmatch, os, pathlib, re, sys

CODE_SUFFIXES = {'.cpp', '.h', '.cmake', '.py', '.sh'}
SKIP_DIRS = {'.git', '_deps', 'docs', '__pycache__'}


def tree(root):
    paths, words = [], set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith('build')]
        rel = os.path.relpath(folder, root)
        if rel != '.':
            paths.append(rel + '/')
        for f in files:
            p = os.path.join(rel, f) if rel != '.' else f
            paths.append(p)
            full = os.path.join(folder, f)
            if pathlib.Path(f).suffix in CODE_SUFFIXES or f == 'CMakeLists.txt' or os.access(full, os.X_OK):
                try:
                    words.update(re.findall(r'\w+', open(full, errors='replace').read()))
                except OSError:
                    pass
    return paths, words


def exists(name, paths, words):
    if '<' in name or ' ' in name or '=' in name or name.startswith('/'):
        return True
    if '/' in name or re.search(r'\.(cpp|h|py|md|txt|dta|dll)$|\.\*$', name):
        pattern = name if name.endswith('/') else name
        return any(p == pattern or fnmatch.fnmatch(p, '*/' + pattern) or fnmatch.fnmatch(p, pattern)
                   for p in paths) or (name.endswith('.dll') and name[:-4] in words)
    return all(part in words for part in name.split('::'))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else str(pathlib.Path(__file__).resolve().parents[4])
    paths, words = tree(root)
    missing = []
    for page in sorted(pathlib.Path(root, 'docs').glob('*.md')):
        for name in sorted(set(re.findall(r'`([^`\n]+)`', page.read_text()))):
            if not exists(name, paths, words):
                missing.append(f'{page.name}: `{name}`')
    for m in missing:
        print('not in the tree:', m)
    print(f'{0 if missing else 1} passed, {1 if missing else 0} failed')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
