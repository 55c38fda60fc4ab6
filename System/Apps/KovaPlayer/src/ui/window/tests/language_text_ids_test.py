#!/usr/bin/env python3
"""The language-text numbers of language_text_ids.h against the language files of res/lang: each
number is a text of every language (not an empty line), and each name follows its English text,
so that a number off by one or two names swapped fail here instead of showing the wrong words.
    language_text_ids_test.py <source folder of the repository>"""
import pathlib, re, sys

APP = 'System/Apps/KovaPlayer/'
HEADER = APP + 'src/ui/window/language_text_ids.h'


def words(text):
    return [w.upper() for w in re.findall(r'[A-Za-z0-9]+', text)]


def in_order(part, whole):
    """True when the words of part stand in whole in the same order (others between them)."""
    rest = iter(whole)
    return all(any(w == v for v in rest) for w in part)


def name_follows_text(name, text):
    """The name begins as the text does (a leading article aside) and leaves words out, or it
    is the text's words with a word that tells two texts of the same words apart
    (TEXT_SETTINGS_TITLE, TEXT_ROTATION_NONE)."""
    n, t = name.split('_'), words(text)
    opening = t[1:] if t[:1] in (['THE'], ['A']) else t
    return (opening[:1] == n[:1] and in_order(n, opening)) or in_order(t, n)


def read_ids(source):
    body = (source / HEADER).read_text(encoding='utf-8')
    block = re.search(r'enum E_text_id \{(.*?)\};', body, re.S)
    if not block:
        raise SystemExit('%s: no enum E_text_id' % HEADER)
    body = re.sub(r'//[^\n]*', '', block.group(1))
    ids = re.findall(r'\bTEXT_([A-Z0-9_]+) = (\d+),', body)
    return [(name, int(number)) for name, number in ids]


def check(ids, languages):
    """The faults found, one line each."""
    faults = []
    names, numbers = [n for n, _ in ids], [i for _, i in ids]
    for n in sorted({n for n in names if names.count(n) > 1}):
        faults.append('TEXT_%s given twice' % n)
    for i in sorted({i for i in numbers if numbers.count(i) > 1}):
        faults.append('number %d given twice' % i)
    for name, number in ids:
        for language, texts in sorted(languages.items()):
            if number >= len(texts):
                faults.append('TEXT_%s = %d: %s has no such text' % (name, number, language))
            elif not texts[number].strip():
                faults.append('TEXT_%s = %d: empty in %s' % (name, number, language))
        english = languages['english']
        # A text of several lines (the about text) is named by what it is.
        if number < len(english) and '|' not in english[number] and not name_follows_text(name, english[number]):
            faults.append('TEXT_%s = %d: the English text is "%s"' % (name, number, english[number]))
    return faults


def main():
    source = pathlib.Path(sys.argv[1])
    sys.path.insert(0, str(source / APP / 'res'))
    import qmt_texts
    languages = {p.stem: qmt_texts.read_source(str(p)) for p in sorted((source / APP / 'res/lang').glob('*.tsv'))}
    if 'english' not in languages or len(languages) < 2:
        raise SystemExit('the language files were not found')
    ids = read_ids(source)
    if len(ids) < 40:
        raise SystemExit('%s: only %d ids read' % (HEADER, len(ids)))
    faults = check(ids, languages)
    for f in faults:
        print(f)
    print('%d ids, %d languages: %s' % (len(ids), len(languages), 'fine' if not faults else '%d faults' % len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
