#!/usr/bin/env bash
# Gives a Wine prefix the fonts Sarvelo's windows want: scripts/wine-fonts.sh [PREFIX]
# (default $WINEPREFIX, else ~/.wine). Makes the prefix first when it is not there yet, as Wine
# makes the Fonts folder with it; links Wine's own fonts into that folder, the only one Debian's
# Wine loads them from; and puts in Tahoma without the bitmaps Wine's copy embeds for 8 to 16
# pixels. Wine measures a glyph by its outline but draws those bitmaps, which can lie a pixel
# beside the outline, and Qt draws each glyph into the box it measured: at the list's size the
# minus sign fell wholly outside it, and the tops of brackets in message boxes.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/deps.sh" wine

prefix=$(realpath -m "${1:-${WINEPREFIX:-$HOME/.wine}}")
if [ ! -f "$prefix/system.reg" ]; then
    WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
fi
fonts=$prefix/drive_c/windows/Fonts
[ -d "$fonts" ] || { echo "wine-fonts.sh: wineboot made no $fonts" >&2; exit 1; }

for font in /usr/share/wine/fonts/*.ttf; do
    case ${font##*/} in
    tahoma.ttf | tahomabd.ttf) ;;
    *) ln -sf "$font" "$fonts/" ;;
    esac
done
for font in tahoma tahomabd; do
    # Written beside and moved over, never through the link an earlier run may have left.
    /usr/bin/python3 - "/usr/share/wine/fonts/$font.ttf" "$fonts/$font.ttf.new" <<'PYTHON'
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
for table in ("EBDT", "EBLC"):
    del font[table]
font.save(sys.argv[2])
PYTHON
    mv -f "$fonts/$font.ttf.new" "$fonts/$font.ttf"
done
