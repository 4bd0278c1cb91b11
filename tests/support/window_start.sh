# The opening of the window scripts: TORVA (the binary, absolute), a skip
# (exit 77) when a tool of "$@" is missing or this torva has no window
# front-end, and WORK, a scratch directory removed at the end.
# Usage: source window_start.sh TORVA_BINARY TOOL...
TORVA=$(realpath "$1")
shift
for tool in "$@"; do
  command -v "$tool" > /dev/null || { echo "skip: $tool is missing"; exit 77; }
done
if timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$TORVA" --frontend=window < /dev/null 2>&1 | grep -q 'built without the window'; then
  echo "skip: this torva has no window front-end"; exit 77
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
