# SPDX-License-Identifier: MIT
"""Exact least squares in rational arithmetic, for the scripts that hold the
program's fits against it (tests/log, tests/nist)."""

from fractions import Fraction


def solve(a, b):
    """The exact solution of the square system a x = b (Fractions)."""
    n = len(a)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = next(r for r in range(c, n) if m[r][c] != 0)
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [x - f * y for x, y in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def normal_equations(xs, ys, order):
    """The normal equations V'V c = V'y of the points, exactly (constant first)."""
    n = order + 1
    g = [[sum(x ** (i + j) for x in xs) for j in range(n)] for i in range(n)]
    r = [sum(y * x ** i for x, y in zip(xs, ys)) for i in range(n)]
    return g, r


def exact_fit(xs, ys, order):
    """The exact least-squares coefficients (constant first) and the diagonal
    of (V'V)^-1."""
    g, r = normal_equations(xs, ys, order)
    coef = solve(g, r)
    n = order + 1
    diag = [solve(g, [Fraction(int(i == k)) for i in range(n)])[k] for k in range(n)]
    return coef, diag
