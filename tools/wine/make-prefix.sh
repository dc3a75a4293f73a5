#!/usr/bin/env bash
# Creates the private Wine prefix of one build tree, once, and makes the build
# tree's test root (cmake/TarvelSigning.cmake) a trusted root there.
#   make-prefix.sh <prefix> <repository root> [root certificate, DER]
# Drive C: is the prefix's own drive_c and R: the repository; the usual Z: (the
# whole Linux file system) is removed. R: is declared a network drive, which
# has no free space for the installer, so "the best volume" is always C: and
# nothing the installer creates there lands outside the build tree.
set -euo pipefail
prefix=$1
repo=$2
root=${3:-}
stamp="$prefix/.tarvel-prefix-3"

# A certificate in the machine's Root store, as Windows keeps it in the
# registry: the serialized certificate property (id 32) under its SHA-1.
trust_root() {
  [ -n "$root" ] && [ -f "$root" ] || return 0
  local sha1 trusted
  sha1=$(openssl x509 -inform DER -in "$root" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
  trusted="$prefix/.tarvel-root-$sha1"
  [ -f "$trusted" ] && return 0
  local blob
  blob=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(); print((struct.pack("<III",32,1,len(d))+d).hex())' "$root")
  WINEPREFIX=$prefix WINEDEBUG=-all wine reg add "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$sha1" \
    /v Blob /t REG_BINARY /d "$blob" /f >/dev/null 2>&1 </dev/null
  WINEPREFIX=$prefix wineserver -k || true
  touch "$trusted"
}

if [ -f "$stamp" ]; then
  trust_root
  exit 0
fi

export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono and no Gecko: Wine must never try to download its add-ons.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
rm -rf "$prefix"
mkdir -p "$prefix"
echo "wine: creating prefix $prefix"
wineboot --init >/dev/null 2>&1 </dev/null
wineserver -w

rm -f "$prefix/dosdevices/z:"
ln -sfn "$repo" "$prefix/dosdevices/r:"

# Pages ask for "Microsoft Yahei"; the CJK font installed here stands in for it.
cat >"$prefix/drive_c/fonts.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Microsoft Yahei"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"

[HKEY_LOCAL_MACHINE\Software\Wine\Drives]
"r:"="network"
REG
wine regedit /S 'C:\fonts.reg' >/dev/null 2>&1 </dev/null
rm -f "$prefix/drive_c/fonts.reg"
# System dialogs (the installer's message boxes) draw with Wine's dialog font,
# which has no Chinese glyphs; a Chinese Windows links one in, and so does this.
for face in Tahoma "MS Shell Dlg"; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
    /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null 2>&1 </dev/null
done
wineserver -k || true
touch "$stamp"
trust_root
