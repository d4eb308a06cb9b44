#!/usr/bin/env python3
"""Pictures of two bundles' editors, compared pixel by pixel.

    tools/compare-editor-shots.py --old <old build>/GrundmoorRumbleKick.vst3 [--new <bundle>] [--build DIR]
                                  [--zoom Z]... [--out DIR]

Takes the same pictures of each bundle with grundmoor-editor-shot (one harness, this build's) at
zoom 0.65, 1 and 2: idle, after playing, on each page of the effects workspace and with each dialog
and the preset menu open, then compares each pair with grundmoor-shot-compare. Playing goes through
--step-play, so that the pictures after playing depend on the sound alone, not on the machine's
timing; a pair that differs is taken a second time. The save dialog's suggested name holds the time
of day, so its pictures differ when the two shots fall in different seconds. Prints one line per picture; pictures and, where they differ, a diff (the differing pixels
in red) are kept in --out. Exit status 0 when every pair is identical.
"""

import argparse
import os
import subprocess
import sys
import tempfile

# Editor coordinates at zoom 1 (resource/editor.uidesc): the wave area's buttons at the left of the
# waveform, the header's preset row, the brand lockup.
WAVE_MENU = "77,887"  # WaveAuto: the workspace instead of the waveform (EXTENDED FX first)
WAVE_1S = "77,917"  # 1 s, or SUB GENERATOR in menu mode
WAVE_4S = "77,947"  # 4 s, or EXTENDED MIX
WAVE_16S = "77,977"  # 16 s, or EXTENDED FX
FREEZE = "77,1007"
BRAND = "170,40"  # the about box
SAVE = "936,48"
DELETE = "1023,48"
PRESET_MENU = "698,48"
PLAY = ["--step-play", "2"]

CASES = [
    ("idle", []),
    ("played", PLAY),
    ("played-4s", PLAY + ["--click", WAVE_4S]),
    ("played-16s", PLAY + ["--click", WAVE_16S]),
    ("played-frozen", PLAY + ["--click", FREEZE]),
    ("played-page-fx", PLAY + ["--click", WAVE_MENU]),
    ("page-sub", ["--click", WAVE_MENU, "--click", WAVE_1S]),
    ("page-mix", ["--click", WAVE_MENU, "--click", WAVE_4S]),
    ("page-fx", ["--click", WAVE_MENU, "--click", WAVE_16S]),
    ("about", ["--click", BRAND]),
    ("save", ["--click", SAVE]),
    ("delete", ["--click", DELETE]),
    ("preset-menu", ["--click", PRESET_MENU]),
]


def shot(tool, bundle, zoom, options, out):
    command = [tool, "--bundle", bundle, "--zoom", str(zoom), "--wait", "100", "--out", out] + options
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise RuntimeError(" ".join(command) + "\n" + result.stdout)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--old", required=True, help="the bundle the pictures should equal")
    parser.add_argument("--new", help="the bundle to check (default: this build's)")
    parser.add_argument("--build", default=os.path.join(here, "..", "build"), help="build folder of the tools")
    parser.add_argument("--zoom", type=float, action="append", help="zoom (repeatable; default 0.65, 1 and 2)")
    parser.add_argument("--case", action="append", help="only these pictures (repeatable): " +
                        ", ".join(name for name, _ in CASES))
    parser.add_argument("--out", help="folder for the pictures (default: a new temporary one)")
    args = parser.parse_args()

    tool = os.path.join(args.build, "host", "grundmoor-editor-shot")
    compare = os.path.join(args.build, "host", "grundmoor-shot-compare")
    new = args.new or os.path.join(args.build, "GrundmoorRumbleKick.vst3")
    zooms = args.zoom or [0.65, 1.0, 2.0]
    cases = [c for c in CASES if not args.case or c[0] in args.case]
    out = args.out or tempfile.mkdtemp(prefix="editor-shots-")
    os.makedirs(out, exist_ok=True)
    print(f"old {args.old}\nnew {new}\npictures in {out}")

    differing = 0
    for zoom in zooms:
        for name, options in cases:
            stem = os.path.join(out, f"{name}-{zoom:g}")
            old_png, new_png, diff_png = stem + "-old.png", stem + "-new.png", stem + "-diff.png"
            verdicts = []
            # A pair that differs is taken once more: a machine busy enough to hold the editor's
            # timer back longer than a step can still change a picture after playing.
            for take in range(2):
                shot(tool, args.old, zoom, options, old_png)
                shot(tool, new, zoom, options, new_png)
                result = subprocess.run([compare, old_png, new_png, "--diff", diff_png], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
                if result.returncode not in (0, 1):
                    raise RuntimeError(result.stdout)
                verdicts.append(result.stdout.strip())
                if result.returncode == 0:
                    break
            differing += result.returncode
            line = verdicts[-1] + (f" (second take; the first: {verdicts[0]})" if len(verdicts) > 1 else "")
            print(f"{name:16} zoom {zoom:<5g} {line}", flush=True)
    print("all identical" if differing == 0 else f"{differing} pictures differ")
    return 0 if differing == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
