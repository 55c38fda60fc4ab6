"""The player's program folder as the session scripts install it: the program, "QMT.dta" and the
decoder library. A test program passes the products it was built with (KOVA_PRODUCT_<target>,
cmake/kova.cmake's KOVA_TEST_USES); run by hand, they come from the build folder."""
import os
import shutil

# The target that makes each part, its path in the build folder, its name in the program folder.
PARTS = (('KovaPlayer', ('KovaPlayer',), 'KovaPlayer.exe'),
         ('kova_resources', ('QMT.dta',), 'QMT.dta'),
         ('Codec_Kova_PPC', ('Decoder', 'Codec_Kova_PPC.dll'), 'Codec_Kova_PPC.dll'))


def install(build, program):
    app = os.path.join(build, 'System', 'Apps', 'KovaPlayer')
    for target, built, name in PARTS:
        path = os.environ.get('KOVA_PRODUCT_' + target) or os.path.join(app, *built)
        shutil.copy(path, os.path.join(program, name))
