#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The session log's figures against an independent computation.

Runs the program with --log over known point sets and holds every figure of
every fit record against exact rational arithmetic (the least-squares
coefficients, the residuals of the logged equation, the covariance) and, on
well-conditioned data, against numpy's polyfit to 12 significant digits.

usage: check_figures.py TRENDLN_BINARY
"""
import hashlib
import json
import math
import os
import subprocess
import sys
import tempfile
from fractions import Fraction

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from exact_fit import exact_fit  # noqa: E402

FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)


def close(a, b, rel, what, scale=None):
    """a and b agree to `rel` relative to max(|a|, |b|) (or to `scale`)."""
    size = scale if scale is not None else max(abs(a), abs(b))
    check(abs(a - b) <= rel * size, f"{what}: {a!r} against {b!r}")


def run_session(binary, points_text, orders_and_answers):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "TRENDLN.INP"), "w") as f:
            f.write(points_text)
        keys = "\n\n" + "".join(orders_and_answers)
        env = {"PATH": "/usr/bin:/bin", "TRENDLN_DISPLAY": "none", "LANG": "C"}
        done = subprocess.run([binary, "--log", "run.jsonl"], cwd=d, input=keys.encode(),
                              capture_output=True, env=env, timeout=60)
        check(done.returncode == 0, f"exit status {done.returncode}")
        check(done.stderr == b"", f"stderr {done.stderr!r}")
        with open(os.path.join(d, "run.jsonl"), encoding="utf-8") as f:
            return [json.loads(line) for line in f]


def check_session(binary, name, points, answers, numpy_too):
    text = "".join(f"{x} {y}\n" for x, y in points)
    xf = [float(x) for x, _ in points]
    yf = [float(y) for _, y in points]
    xs = [Fraction(v) for v in xf]
    ys = [Fraction(v) for v in yf]
    n_points = len(points)
    records = run_session(binary, text, answers)
    start, fits, end = records[0], records[1:-1], records[-1]
    check(start["record"] == "start" and start["points"] == n_points, f"{name}: start {start}")
    check(start["point_file"]["sha256"] == hashlib.sha256(text.encode()).hexdigest(),
          f"{name}: sha256")
    check(start["point_file"]["size"] == len(text.encode()), f"{name}: size")
    check(end == {"record": "end", "how": "normal", "status": 0}, f"{name}: end {end}")
    outcomes = []
    for fit in fits:
        m = fit["order"]
        what = f"{name} order {m}"
        outcomes.append(fit["outcome"])
        exact, cdiag = exact_fit(xs, ys, m)
        if "intervals" in fit:
            for k, (lo, hi) in enumerate(fit["intervals"]):
                check(Fraction(lo) <= exact[k] <= Fraction(hi),
                      f"{what}: x^{k} interval [{lo}, {hi}] misses {float(exact[k])}")
        # The condition number of the scaled Vandermonde matrix, t in [-1, 1].
        lo_x, hi_x = min(xf), max(xf)
        c = float((Fraction(lo_x) + Fraction(hi_x)) / 2)
        half = max(hi_x - c, c - lo_x)
        e = math.frexp(half)[1] if half > 0 else 0
        t = np.array([(v - c) / 2.0 ** e for v in xf])
        v = np.vander(t, m + 1, increasing=True)
        sv = np.linalg.svd(v, compute_uv=False)
        cond = math.sqrt(np.sum(sv ** 2) * np.sum(sv ** -2.0))
        close(fit["condition_number"], cond, 1e-11, f"{what}: condition")
        if fit["outcome"] != "equation":
            check("rss" not in fit and fit["shown"] is None, f"{what}: no equation")
            continue
        coef = [Fraction(a) for a in fit["coefficients"]]
        # The logged coefficients are the least-squares fit to 12 digits,
        # relative to the size of its term over the x range, and each is the
        # double nearest to the exact one where its interval is that narrow.
        xmax = max(abs(v) for v in xs)
        terms = sum(abs(exact[k]) * xmax ** k for k in range(m + 1))
        for k in range(m + 1):
            close(float(coef[k]), float(exact[k]), 1e-12, f"{what}: coefficient of x^{k}",
                  scale=float(terms / xmax ** k))
            lo, hi = fit["intervals"][k]
            if float(exact[k]) != 0 and hi - lo <= abs(float(exact[k])) * 2.0 ** -60:
                check(coef[k] == Fraction(float(exact[k])), f"{what}: x^{k} not the nearest double")
        # The statistics of the least-squares fit, exactly.
        res = [y - sum(a * x ** k for k, a in enumerate(exact)) for x, y in zip(xs, ys)]
        rss = sum(r * r for r in res)
        mean = sum(ys) / n_points
        tss = sum((y - mean) ** 2 for y in ys)
        dof = n_points - m - 1
        check(fit["dof"] == dof, f"{what}: dof")
        tiny = 1e-300
        close(fit["rss"], float(rss), 1e-14, f"{what}: rss", scale=max(float(rss), tiny))
        close(fit["r2"], float(1 - rss / tss), 1e-14, f"{what}: r2", scale=1)
        close(fit["adjusted_r2"], float(1 - (rss / dof) / (tss / (n_points - 1))), 1e-14,
              f"{what}: adjusted r2", scale=1)
        close(fit["rms_error"], math.sqrt(rss / n_points), 1e-14, f"{what}: rms")
        big = max(range(n_points), key=lambda i: abs(res[i]))
        close(fit["max_abs_residual"], float(abs(res[big])), 1e-14, f"{what}: largest residual")
        check(fit["max_residual_x"] == xf[big], f"{what}: x of the largest residual")
        for k in range(m + 1):
            se = math.sqrt(rss / dof * cdiag[k])
            close(fit["standard_errors"][k], se, 1e-12 if numpy_too else 1e-6,
                  f"{what}: standard error of x^{k}")
        if numpy_too:
            p, (resid,), *_ = np.polyfit(xf, yf, m, full=True)
            for k in range(m + 1):
                close(fit["coefficients"][k], p[m - k], 1e-12, f"{what}: numpy's x^{k}",
                      scale=float(terms / xmax ** k))
            close(fit["rss"], resid, 1e-12, f"{what}: numpy's rss")
            _, cov = np.polyfit(xf, yf, m, cov=True)
            for k in range(m + 1):
                close(fit["standard_errors"][k], math.sqrt(cov[m - k][m - k]), 1e-12,
                      f"{what}: numpy's standard error of x^{k}")
    return outcomes


def main():
    binary = sys.argv[1]
    # Well-conditioned: x from 0 to 11, noisy y; orders 0 to 4.
    small = [(i, y) for i, y in enumerate(
        ["1.3", "2.9", "5.2", "6.8", "9.4", "10.7", "13.1", "14.8", "17.5", "18.9", "21.4", "22.6"])]
    answers = [f"{m}\nn\ny\n" for m in (2, 0, 1, 3)] + ["4\nn\nn\n"]
    outcomes = check_session(binary, "small x", small, answers, numpy_too=True)
    check(outcomes == ["equation"] * 5, f"small x: outcomes {outcomes}")
    # Years: the normal equations lose digits at order 2 (the stable fit is
    # shown); at order 7 no equation in powers of x can be held.
    years = [(1980 + 2 * i, y) for i, y in enumerate(
        ["340.29", "343.39", "346.21", "350.26", "353.87", "356.91", "361.16", "365.26",
         "368.57", "372.99", "377.57", "381.20", "385.76", "390.79", "394.79", "399.47",
         "404.90", "409.33", "414.13", "419.93", "424.82"])]
    answers = ["2\nn\ny\n", "1\nn\ny\n", "7\nn\n"]
    outcomes = check_session(binary, "years", years, answers, numpy_too=False)
    check(outcomes == ["equation", "equation", "not representable"], f"years: outcomes {outcomes}")
    for f in FAILURES:
        print("FAIL", f)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
