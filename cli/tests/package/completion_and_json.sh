#!/usr/bin/env bash
# The generated bash completion completes effects, options and field values; the JSON is valid
# and holds every effect the tool lists.
#   completion_and_json.sh PXFX BASH_COMPLETION
set -euo pipefail
pxfx=$1
source "$2"

complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _pxfx
  echo " ${COMPREPLY[*]} "
}
expect() {
  local got=$1 want=$2
  case "$got" in *" $want "*) ;; *) echo "completion lacks '$want': $got"; exit 1;; esac
}
expect "$(complete_words pxfx sw)" swirl
expect "$(complete_words pxfx wave --sh)" --shape
expect "$(complete_words pxfx wave --shape '')" triangle
expect "$(complete_words pxfx spherize --fill)" --fill-color
expect "$(complete_words pxfx swirl --angle 300 then wa)" wave
expect "$(complete_words pxfx swirl then wave --amp)" --amplitude
expect "$(complete_words pxfx swirl --thr)" --threads

json=$(mktemp)
trap 'rm -f "$json" "$json.wave"' EXIT
"$pxfx" list --json > "$json"
"$pxfx" help wave --json > "$json.wave"
python3 - "$json" "$json.wave" "$("$pxfx" list | grep '^  ' | awk '{print $1}' | tr '\n' ' ')" <<'PY'
import json, sys
catalog = json.load(open(sys.argv[1]))
wave = json.load(open(sys.argv[2]))
listed = sys.argv[3].split()
names = [e["name"] for e in catalog["effects"]]
assert names == listed, (names, listed)
for e in catalog["effects"]:
    for p in e["params"]:
        assert p["option"].startswith("--"), p
        if p["type"] in ("int", "uint", "flags", "color"):
            assert p["min"] <= p["default"] <= p["max"] or p["type"] == "flags", (e["name"], p)
        for f in p.get("fields", []):
            assert all((v["value"] & ~f["mask"]) == 0 for v in f["values"]), (e["name"], f)
assert wave == next(e for e in catalog["effects"] if e["name"] == "wave")
shape = next(f for p in wave["params"] for f in p.get("fields", []) if f["name"] == "shape")
assert [v["name"] for v in shape["values"]] == ["sine", "cosine", "square", "triangle"]
assert [v["value"] for v in shape["values"]] == [0, 0x100, 0x200, 0x300]
print("completion and JSON: good,", len(names), "effects")
PY
