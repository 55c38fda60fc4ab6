#!/usr/bin/env python3
"""Builds the player's resource archive "QMT.dta" (a ZIP archive) from the sources beside this
script: the language files, the bitmap font sheets and the pictures.

    make_qmt.py --out QMT.dta                 the archive (the build runs this)
    make_qmt.py --contact-sheet sheet.png     a picture of the fonts and pictures for reviewers

Members are written with '/' between folders, as ZIP tools do (the player's reader takes '/'
and '\\' alike). Texts and font sheets are deflated, the PNG pictures stored. Dates are fixed so
that the same sources give the same archive.
"""
import argparse
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, HERE)

import qmt_fonts  # noqa: E402
import qmt_pcx  # noqa: E402
import qmt_pictures  # noqa: E402
import qmt_texts  # noqa: E402

DATE = (2024, 1, 1, 0, 0, 0)


def members():
    """[(member name with '\\', bytes, compress)] in archive order."""
    out = []
    for name, src in qmt_texts.languages(os.path.join(HERE, "lang")):
        out.append((name, qmt_texts.encode(qmt_texts.read_source(src)), True))
    for size in qmt_fonts.SIZES:
        w, h, pix = qmt_fonts.render_sheet(size)
        out.append((qmt_fonts.member_name(size), qmt_pcx.encode(w, h, pix, qmt_fonts.PALETTE),
                    True))
    for name, _, data in qmt_pictures.render_all():
        out.append((name, data, False))
    return out


def write_archive(path):
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        for name, data, compress in members():
            info = zipfile.ZipInfo(name.replace("\\", "/"), DATE)
            info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
            info.external_attr = 0o644 << 16
            z.writestr(info, data, compresslevel=9 if compress else None)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", help="archive to write")
    ap.add_argument("--contact-sheet", help="PNG of the fonts and pictures to write")
    args = ap.parse_args()
    if not args.out and not args.contact_sheet:
        ap.error("nothing to do")
    try:
        if args.out:
            write_archive(args.out)
        if args.contact_sheet:
            import qmt_contact
            qmt_contact.write(args.contact_sheet)
    except qmt_texts.TextError as e:
        sys.exit("make_qmt: %s" % e)


if __name__ == "__main__":
    main()
