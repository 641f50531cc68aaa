#!/usr/bin/env bash
# Installs the app's desktop entry for the current user, with the URL scheme
# that Google sign-in redirects to (derived from the configured OAuth client
# id), so the desktop hands the redirect to the app.
#   scripts/install-desktop-entry.sh [PATH_TO_BINARY]
# Without a path: the installed program (`mirvon` on PATH beside its install's
# share/applications/mirvon.desktop) when there is one, else build/bin/mirvon.
# Run it again after changing oauthClientId in ~/.config/mirvon/mirvon-config.json.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# A desktop entry is one line per key: a path with a line break cannot be
# written. The path is checked as given too, since $(...) drops a trailing one.
refuse_line_breaks() {
  if [[ "$1" == *$'\n'* || "$1" == *$'\r'* ]]; then
    echo "The program's path $(printf '%q' "$1") holds a line break, which a desktop entry cannot carry;" \
         "move the program to a folder without one." >&2
    exit 1
  fi
}
installed_program() {
  local found
  found=$(command -v mirvon) || return 1
  [[ -f "$(dirname "$found")/../share/applications/mirvon.desktop" ]] && printf '%s' "$found"
}
if (($#)); then
  given="$1"
else
  given="$(installed_program || printf '%s' "$here/build/bin/mirvon")"
fi
refuse_line_breaks "$given"
binary="$(realpath -m "$given")"
refuse_line_breaks "$binary"
config_home="${XDG_CONFIG_HOME:-$HOME/.config}"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"

# The scheme as the app derives it: the configured prefix, a dot, and the
# client id up to its first dot. The user's override file wins over the
# built-in configuration.
scheme=$(node - "$here/resources/mirvon-config.json" "$config_home/mirvon/mirvon-config.json" <<'JS'
const fs = require("fs");
const read = (p) => { try { const o = JSON.parse(fs.readFileSync(p, "utf8")); return o && typeof o === "object" ? o : {}; } catch { return {}; } };
const config = Object.assign(read(process.argv[2]), read(process.argv[3]));
const id = typeof config.oauthClientId === "string" ? config.oauthClientId : "";
const prefix = typeof config.oauthRedirectSchemePrefix === "string" ? config.oauthRedirectSchemePrefix : "";
const piece = id.split(".").find((p) => p.length > 0);
if (piece && prefix) process.stdout.write((prefix.endsWith(".") ? prefix : prefix + ".") + piece);
JS
)

mimetype=""
if [[ -z "$scheme" ]]; then
  echo "No oauthClientId configured: Google sign-in stays off; installing the entry without a URL scheme." >&2
elif [[ ! "$scheme" =~ ^[A-Za-z][A-Za-z0-9.+-]*$ ]]; then
  echo "The configured client id gives no valid URL scheme ('$scheme'); fix oauthClientId." >&2
  exit 1
else
  mimetype="MimeType=x-scheme-handler/$scheme;"
fi

# Desktop-entry quoting: "%" starts a field code, so a literal one is "%%";
# the path goes in double quotes, escaped by the quoting rule and then by the
# string rule: a backslash becomes four, and ", ` and $ take two before them.
quoted=$(printf '%s' "$binary" | sed -e 's/%/%%/g' -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g')
# ... and once more for the sed replacement below.
replacement=$(printf '%s' "$quoted" | sed -e 's/[\\|&]/\\&/g')
mkdir -p "$apps"
sed -e "s|@EXEC@|\"$replacement\"|" -e "s|@MIMETYPE@|$mimetype|" \
  "$here/resources/mirvon.desktop.in" >"$apps/mirvon.desktop"
echo "Installed $apps/mirvon.desktop${scheme:+ for the scheme $scheme}"

command -v update-desktop-database >/dev/null && update-desktop-database "$apps" || true
if [[ -n "$scheme" ]] && command -v xdg-mime >/dev/null; then
  xdg-mime default mirvon.desktop "x-scheme-handler/$scheme" || true
fi
