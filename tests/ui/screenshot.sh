#!/usr/bin/env bash
# Starts the editor under Xvfb on examples/sample.ent, waits for its window,
# selects the root node and the first property, and saves a picture of the
# screen so a person can look at the window.
#   tests/ui/screenshot.sh [OUT.png] [BUILD_DIR] [VIEW]
# VIEW is what the picture shows besides:
#   window  the window as it starts (the default)
#   find    the find bar, after finding $FIND_TEXT (default "damage")
#   filter  the row filter, narrowed by $FILTER_TEXT (default "damage")
#   compare the compare dock, against a copy of the file with $COMPARE_SET
#           (default "Minimum Damage=35") set by kivee-ent
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-build/kivee-window.png}")
build=${2:-build}
view=${3:-window}
case $view in
  window|find|filter|compare) ;;
  *) echo "unknown view '$view' (window, find, filter or compare)" >&2; exit 2 ;;
esac
kivee=$(realpath -m "$build/src/ui/kivee")
[ -x "$kivee" ] || { echo "no editor at $kivee; build first (bash scripts/build.sh)" >&2; exit 1; }
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: bash scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample=$(realpath -m examples/sample.ent)
if [ ! -f "$sample" ]; then
  # A small file of our own when the shipped sample is not there: an entity
  # "Sample Item" with a few properties, one of them a nested block.
  sample=$work/sample.ent
  python3 - "$sample" <<'PY'
import struct, sys
i32 = lambda v: struct.pack('<i', v)
def prop(name, typ, value): return i32(len(name)) + name + i32(typ) + i32(len(value)) + value
def strprop(name, text, typ=4): return prop(name, typ, i32(len(text)) + text)
esh = lambda recs: b'<esh>\x001\x00' + i32(len(recs)) + b''.join(recs)
entity = lambda payload: b'<entity>\x002\x00' + i32(len(payload)) + payload
inner = esh([prop(b'Count', 3, i32(7))])
data = entity(b'Sample Item') + esh([
    prop(b'Weight', 3, i32(12)), prop(b'Useable', 1, b'\x01'),
    strprop(b'Name', b'Rusty Sword'), prop(b'Value', 3, i32(250)),
    strprop(b'Contents', inner)])
open(sys.argv[1], 'wb').write(data)
PY
fi

# The other file of the compare view: the sample with one value changed.
other=$work/other.ent
if [ "$view" = compare ]; then
  cp "$sample" "$other"
  "$build/src/cli/kivee-ent" set -e "${COMPARE_SET:-Minimum Damage=35}" "$other" >/dev/null
fi

# The steps inside the X server; the program is ended by its process id.
cat > "$work/inside.sh" <<'STEPS'
#!/usr/bin/env bash
set -eu
kivee=$1 sample=$2 out=$3 view=$4 other=$5
"$kivee" "$sample" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(timeout 20 xdotool search --sync --onlyvisible --name 'Entities Editor' | head -n1)
# The splash is a window of its own; a click on it closes it, else its timer does.
splash=$(timeout 5 xdotool search --sync --onlyvisible --class 'kivee' | grep -v "^$win\$" | head -n1 || true)
[ -n "$splash" ] && xdotool mousemove --window "$splash" 250 150 click 1
timeout 10 xdotool search --sync --onlyvisible --name ' - Orv: KIV Entities Editor' >/dev/null
win=$(xdotool search --onlyvisible --name ' - Orv: KIV Entities Editor' | head -n1)
sleep 0.3
# No window manager: give the window the keyboard, then select the root node
# and the first property row with clicks.
xdotool windowfocus --sync "$win" || true
xdotool mousemove --window "$win" 60 25 click 1
sleep 0.3
xdotool mousemove --window "$win" 300 48 click 1
sleep 0.5
# Each view is reached by the keys a user would press.
case $view in
  find)
    xdotool key --clearmodifiers ctrl+f
    sleep 0.3
    xdotool type --delay 30 "${FIND_TEXT:-damage}"
    xdotool key Return
    ;;
  filter)
    xdotool key --clearmodifiers ctrl+shift+f
    sleep 0.3
    xdotool type --delay 30 "${FILTER_TEXT:-damage}"
    ;;
  compare)
    # File > Compare With..., the other file's name typed into the dialog.
    xdotool key --clearmodifiers alt+f
    sleep 0.3
    xdotool key c
    sleep 1
    xdotool type --delay 20 "$other"
    xdotool key Return
    ;;
esac
sleep 0.5
import -window root "$out"
STEPS
chmod +x "$work/inside.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/inside.sh" "$kivee" "$sample" "$out" "$view" "$other"
echo "saved $out"
