#!/usr/bin/python3
"""Renders the same input with the same settings through the Windows module (veranto-render.exe
under Wine) and through the Linux module (veranto-render), and compares the two 32-bit float
renders sample by sample.

usage: render_compare.py --linux RENDERER --windows RENDERER.exe --out-dir DIR --name NAME
                         --tolerance T [-- RENDERER ARGUMENTS...]
Exit status 1 when a render fails, the formats or lengths differ, a sample is not finite, the
render is silent, or the largest absolute sample difference exceeds T.
"""
import argparse
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "common"))
import wavfile  # noqa: E402


def read_float_wav(path):
    return wavfile.read_float_wav(path)


def render(label, command, out):
    if os.path.exists(out):
        os.remove(out)
    result = subprocess.run(command + ["--quiet", "--float", "--out", out], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("the %s render failed (%d): %s" % (label, result.returncode, result.stderr.strip()))


def compare(a_path, b_path, tolerance):
    ch_a, rate_a, a = read_float_wav(a_path)
    ch_b, rate_b, b = read_float_wav(b_path)
    problems = []
    if (ch_a, rate_a, len(a)) != (ch_b, rate_b, len(b)):
        problems.append("formats differ: %d ch %d Hz %d samples vs %d ch %d Hz %d samples"
                        % (ch_a, rate_a, len(a), ch_b, rate_b, len(b)))
    if not all(math.isfinite(x) for x in a) or not all(math.isfinite(x) for x in b):
        problems.append("non-finite samples")
    if not any(b):
        problems.append("the render is silent")

    worst, worst_at, identical = 0.0, 0, 0
    for i, (x, y) in enumerate(zip(a, b)):
        d = abs(x - y)
        identical += d == 0.0
        if d > worst:
            worst, worst_at = d, i
    n = min(len(a), len(b))
    print("%d samples, max |difference| %.3g (%.1f dBFS) at frame %d, %.2f%% bit-identical, peak %.3f"
          % (n, worst, 20 * math.log10(worst) if worst > 0 else -math.inf, worst_at // max(ch_a, 1),
             100.0 * identical / max(n, 1), max((abs(x) for x in b), default=0.0)))
    if worst > tolerance:
        problems.append("max difference %.3g exceeds the tolerance %.3g" % (worst, tolerance))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--tolerance", type=float, required=True)
    parser.add_argument("arguments", nargs="*")
    args = parser.parse_args()

    os.makedirs(args.out_dir, exist_ok=True)
    linux_wav = os.path.join(args.out_dir, args.name + "-linux.wav")
    windows_wav = os.path.join(args.out_dir, args.name + "-windows.wav")
    try:
        render("Linux", [args.linux] + args.arguments, linux_wav)
        render("Windows", ["wine", args.windows] + args.arguments, windows_wav)
        problems = compare(windows_wav, linux_wav, args.tolerance)
    except (RuntimeError, ValueError, OSError) as e:
        problems = [str(e)]
    for p in problems:
        print("FAIL: " + p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
