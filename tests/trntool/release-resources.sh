#!/usr/bin/env bash
# A release with its own name, version and icon, read back by readers that are
# not ours: wrestool and icotool (Debian's icoutils) take the icon and the
# version block out of the release, and the image in front of the payload must
# pass the check the build applies to the stub (cmake/check-image-size.cmake).
#   release-resources.sh WORK STUB SOURCE TRNTOOL...
# WORK is emptied and used; TRNTOOL... is the command that runs trntool. Exits
# with 77 (skipped) when icoutils is missing.
set -euo pipefail
work=$1 stub=$2 source=$3
shift 3

for tool in wrestool icotool python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)"; exit 77; }
done

rm -rf "$work"
mkdir -p "$work"
cd "$work"
cp "$source"/examples/{tournament.json,wallpaper.jpg,banner.bmp,suits.gif,terms.rtf} .
cp "$source/tests/fixtures/pictures/ico-sizes.ico" cup.ico
python3 - <<'EOF'
import json
with open("tournament.json", encoding="utf-8") as f:
    description = json.load(f)
description.update({"version": "2.5.0.17", "icon": "cup.ico"})
with open("tournament.json", "w", encoding="utf-8") as f:
    json.dump(description, f, ensure_ascii=False)
EOF

"$@" build tournament.json -o cup2026.exe --stub "$stub" >build.txt 2>build-warnings.txt
"$@" pack tournament.json -o cup.trn >/dev/null 2>&1
grep -q "^icon: its own (3 images: 16×16, 32×32, 24×24)" build.txt || { cat build.txt; echo "check did not see the icon"; exit 1; }

fail() { echo "release-resources: $*" >&2; exit 1; }

# The image in front of the payload keeps the rule the stub keeps.
image=$(( $(stat -c %s cup2026.exe) - $(stat -c %s cup.trn) ))
head -c "$image" cup2026.exe >image.exe
cmp -s <(tail -c +"$((image + 1))" cup2026.exe) cup.trn || fail "the payload is not the tournament file"
cmake -DEXE=image.exe -P "$source/cmake/check-image-size.cmake" || fail "the release's image breaks the image-size rule"

# The icon: wrestool puts the group and its images together as an .ico file,
# which must be the one given, image for image. (wrestool 0.32 writes as many
# bytes again as the group has behind the file, for the stub's own icon too.)
wrestool -x -t 14 cup2026.exe >extracted.ico
[ "$(icotool -l extracted.ico 2>/dev/null)" = "$(icotool -l cup.ico 2>/dev/null)" ] || fail "the icon's images differ"
cmp -n "$(stat -c %s cup.ico)" extracted.ico cup.ico || fail "the extracted icon differs from cup.ico"
[ "$(wrestool -l -t 3 cup2026.exe | wc -l)" = 3 ] || fail "the release has other icon images than the icon's three"
wrestool -l -t 24 cup2026.exe | grep -q . || fail "the manifest is gone"

# The version block: the strings in UTF-16, the fixed part's numbers, the
# Russian table and its translation.
wrestool -x --raw -t 16 cup2026.exe >version.bin
python3 - version.bin <<'EOF' || fail "the version block lacks what it should hold"
import struct, sys
block = open(sys.argv[1], "rb").read()
def text(s):
    return (s + "\0").encode("utf-16-le")
problems = []
for key, value in [("CompanyName", "Kordalia"), ("FileDescription", "Кубок Кордалии 2026"),
                   ("FileVersion", "2.5.0.17"), ("InternalName", "cup2026"), ("OriginalFilename", "cup2026.exe"),
                   ("ProductName", "Кубок Кордалии 2026"), ("ProductVersion", "2.5.0.17")]:
    at = block.find(text(key))
    # The value follows its key on the next 4-byte boundary.
    start = (at + len(text(key)) + 3) // 4 * 4
    if at < 0 or block[start:start + len(text(value))] != text(value):
        problems.append("%s is not %s" % (key, value))
if text("041904E3") not in block:
    problems.append("no string table 041904E3")
fixed = block.find(struct.pack("<I", 0xFEEF04BD))
if fixed < 0 or struct.unpack_from("<4H", block, fixed + 8) != (5, 2, 17, 0):
    problems.append("the fixed part's file version is not 2.5.0.17")
if not block.endswith(struct.pack("<HH", 0x0419, 1251)):
    problems.append("the translation is not 0419, 1251")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
EOF
echo "release-resources: $(stat -c %s cup2026.exe) bytes, image $image bytes; icon and version read back"
