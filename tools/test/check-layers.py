#!/usr/bin/env python3
"""Fails when a source file under src/ includes a header of a folder above its own.

The folders of src/, from the ground up; each may include only itself and the
folders before it. The reporting DLLs (sdk) stand apart: they link nothing of
the installer, so of its folders they may include only header-only owners
(sys) and the boundary they implement (report).
"""
import pathlib
import re
import sys

LAYERS = ["sys", "report", "core", "net", "server", "download", "ui", "pages", "app"]
STANDALONE = {"sdk": ["sdk", "sys", "report"]}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/', re.MULTILINE)


def allowed(folder):
    if folder in STANDALONE:
        return set(STANDALONE[folder])
    return set(LAYERS[: LAYERS.index(folder) + 1])


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    known = set(LAYERS) | set(STANDALONE)
    errors = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c", ".rc", ".in"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in known:
            continue
        may = allowed(folder)
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            if target in known and target not in may:
                line = text.count("\n", 0, match.start()) + 1
                errors.append(f"{path}:{line}: {folder}/ includes {target}/")
    for error in errors:
        print(error)
    if errors:
        print(f"check-layers: {len(errors)} include(s) against the order {' -> '.join(LAYERS)}")
        return 1
    print(f"check-layers: OK ({' -> '.join(LAYERS)}; {', '.join(STANDALONE)} stand apart)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
