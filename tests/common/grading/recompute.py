#!/usr/bin/python3
"""Recomputes generated page results and result matrices with exact decimal arithmetic.

Input: a JSON list of cases written by the grading test, each with its inputs and the figures the
program computed. Intermediate values are exact fractions; every rounding is done with Python's
decimal module, ROUND_HALF_UP (halves away from zero), to the places the grading rules name.
Exit status 0 when every figure agrees, 1 otherwise (the differences are printed).
"""
import json
import sys
from decimal import Decimal, ROUND_HALF_UP, getcontext
from fractions import Fraction as F

getcontext().prec = 80


def rnd(x, places):
    """x (a Fraction) rounded half away from zero to `places` decimals, as a Fraction."""
    d = Decimal(x.numerator) / Decimal(x.denominator)
    return F(d.quantize(Decimal(1).scaleb(-places), rounding=ROUND_HALF_UP))


def num(text):
    t = (text or "").strip().replace(",", ".")
    return F(Decimal(t)) if t else F(0)


def shown(text):
    """A figure as the program wrote it (decimal comma, blank or empty for zero)."""
    t = text.strip().replace(",", ".")
    return F(Decimal(t)) if t else F(0)


def div(a, b):
    return F(0) if b == 0 else a / b


def grade(pct):
    v = rnd(pct, 2)
    if v == 0:
        return " "
    for limit, g in ((30, "6"), (50, "5"), (67, "4"), (81, "3"), (92, "2")):
        if v < limit:
            return g
    return "1"


class Group:
    def __init__(self, g):
        self.weights = g["weights"]
        self.rows = [k for k in range(1, 6) if self.weights[k - 1].strip() != ""]
        self.w = {k: num(self.weights[k - 1]) for k in range(1, 6)}
        self.s1, self.s2 = num(g["s1"]), num(g["s2"])
        self.W, self.fg = num(g["W"]), num(g["fg"])
        self.number = g["number"]
        self.y = [None] + [F(p) if p >= 0 else F(0) for p in g["points"]]
        self.raw = g["points"]
        self.f1, self.f2 = g["f1"], g["f2"]

    def P(self, j, k):
        return self.y[3 * (j - 1) + k]


def page(g, teil2):
    y, w, e = g.y, g.w, [F(0)] * 64
    for k in range(1, 6):
        e[k] = y[3 * k - 2] + y[3 * k - 1] + y[3 * k]
    for j in g.rows:
        for x in range(3):
            e[8 + x] += y[3 * j - 2 + x]
            e[22 + x] += y[3 * j - 2 + x] * w[j] / 100
        e[13 + j] = rnd(e[j] / 3 * w[j] / 100, 2)
    e[19] = e[8] + e[9] + e[10]
    e[21] = sum(e[14:19])
    if teil2:
        e[51], e[52], e[53] = e[22], e[23], e[24]
        e[54] = sum(w[j] for j in g.rows)
    e[25] = e[22] + e[23] + e[24]
    e[26] = rnd(e[25] / 3, 2)
    V = F(1)
    if g.f1 or g.f2:
        if g.f1:
            e[6] = y[16] + y[17] + y[18]
            e[27] = rnd(e[6] / 3 * g.s1 / 100, 2)
            V += g.s1 / 100
            e[50] += g.s1
        if g.f2:
            e[7] = y[19] + y[20] + y[21]
            e[28] = rnd(e[7] / 3 * g.s2 / 100, 2)
            V += g.s2 / 100
            e[50] += g.s2
        for x in range(3):
            e[11 + x] = y[16 + x] + y[19 + x]
            e[30 + x] = rnd(y[16 + x] * g.s1 / 100 + y[19 + x] * g.s2 / 100, 2)
            e[35 + x] = e[8 + x] + e[11 + x]
        e[20] = e[11] + e[12] + e[13]
        e[29] = e[27] + e[28]
        e[33] = e[30] + e[31] + e[32]
        e[34] = rnd(e[33] / 3, 2)
        e[38] = e[35] + e[36] + e[37]
        e[39] = e[21] + e[29]
        for x in range(3):
            e[40 + x] = rnd(e[35 + x] / V, 2)
        e[43] = e[40] + e[41] + e[42]
    else:
        e[39] = e[26]
    e[44] = rnd(e[39] / V, 2)
    if teil2:
        if g.number == "1":
            e[6] = (y[16] + y[17] + y[18]) * g.fg / 100
            for x in range(3):
                e[45 + x] = rnd(e[22 + x] + y[16 + x] * g.fg / 100, 2)
            e[48] = rnd(e[25] + e[6], 2)
        else:
            for x in range(3):
                e[45 + x] = rnd((2 * e[22 + x] + y[16 + x]) / 3, 2)
            e[48] = rnd((2 * e[25] + e[6]) / 3, 2)
        e[49] = rnd(e[48] / 3, 2)
    else:
        for x in range(3):
            e[45 + x] = rnd((e[22 + x] + e[30 + x]) / V, 2)
        e[48] = rnd((e[25] + e[33]) / V, 2)
        e[49] = rnd(e[48] / 3, 2)
        for x in range(4):
            e[55 + x] = e[22 + x] + e[30 + x]
        for x in range(5):
            e[59 + x] = rnd(e[45 + x] * g.W / 100, 2)
    return e


def group_rows(g, teil2, wiso_area):
    """Result cells of one group's second row: {column: value}."""
    S = {}
    Fs = [sum((g.P(j, k) * g.w[j] / 100 for j in g.rows), F(0)) for k in (1, 2, 3)]
    F5 = rnd(sum(Fs), 5)
    F6 = F(1)
    F7, F8 = rnd(F5 * F6, 5), rnd(300 * F6, 5)
    S[16] = g.W
    S[9] = F(0) if wiso_area else (g.W / 10 if teil2 else g.W / 100)
    S6 = S7 = F(0)
    if g.f1:
        S5 = rnd(g.y[16] + g.y[17] + g.y[18], 5)
        S6 = F(1) if teil2 else g.s1 / 100
        S7 = rnd(S5 * S6, 5)
    if g.f2:
        # each phase with its own weight, as the capture page weighs them
        w1 = g.s1 if g.f1 else F(0)
        S2 = [rnd(div(g.y[16 + x] * w1 + g.y[19 + x] * g.s2, w1 + g.s2), 5) for x in range(3)]
        S5 = rnd(sum(S2), 5)
        S6 = (w1 + g.s2) / 100
        S7 = rnd(S5 * S6, 5)
    if g.f1 or g.f2:
        F6 = F(2) if teil2 else F(1)
        F7, F8 = rnd(F5 * F6, 5), rnd(300 * F6, 5)
        d = F(1) if teil2 else 1 + S6
        mult = F6 + S6 if teil2 else F(1)
        S[10] = rnd((F7 + S7) / d * S[9], 5)
        S[11] = rnd(300 * mult * S[9], 5)
    else:
        S[10] = rnd(F7 * S[9], 5)
        S[11] = rnd(F8 * S[9], 5)
    if wiso_area:
        S[9] = S[10] = S[11] = F(0)
    S[12] = rnd(S[10] * 100 / S[11], 5) if S[11] > 0 else F(0)
    S[13] = grade(S[12])
    return S


def kundenauftrag(g):
    FG, wKA = g.fg, g.W
    Wsum = sum((g.w[j] / 100 for j in g.rows), F(0))
    r1 = [rnd(div(sum((g.P(j, k) * g.w[j] / 100 for j in g.rows), F(0)), Wsum), 5) for k in (1, 2, 3)]
    r2 = [rnd(g.y[15 + k], 5) for k in (1, 2, 3)]
    rows = {}
    for r, pts, factor in ((1, r1, 1 - FG / 100), (2, r2, FG / 100)):
        c = {}
        c[5] = rnd(sum(pts), 5)
        c[6] = rnd(factor, 5)
        c[7] = rnd(c[5] * c[6], 5)
        c[8] = rnd(300 * c[6], 5)
        c[9] = wKA / 10
        c[10] = rnd(c[7] * c[9], 5)
        c[11] = rnd(factor * 300 * c[9], 5)
        c[12] = rnd(div(c[10] * 100, c[11]), 5)
        c[13] = grade(c[12])
        rows[r] = c
    return rows


def decide(v, wiso):
    failed = [False] * 7
    failed[1] = v[5] == 0
    failed[2] = v[1] > 4
    failed[3] = sum(1 for i in (2, 3, 4) if v[i] > 4) >= 2
    failed[4] = any(v[i] == 6 for i in (2, 3, 4))
    S = rnd(v[5] + v[6] + v[7] + (0 if wiso else v[8]), 2)
    M = rnd(v[11], 2)
    failed[5] = M == 0 or S / M * 100 < 50
    failed[6] = rnd(v[9] + v[10], 3) < 50
    part2 = not any(failed[1:6])
    return part2, part2 and not failed[6]


def matrix(case, out):
    teil2, wiso = case["teil2"], case["wiso"]
    T1, T2 = F(case["t1"]), F(case["t2"])
    groups = [Group(g) for g in case["groups"]]
    cells = {}
    if teil2:
        ka = kundenauftrag(groups[0])
        for r in (1, 2):
            for c in (10, 11, 12, 13):
                cells[(r, c)] = ka[r][c]
    for i, g in enumerate(groups, start=1):
        if teil2 and i == 1:
            continue
        for c, val in group_rows(g, teil2, wiso and i == 4).items():
            cells[(2 * i, c)] = val
    if not teil2:
        s10 = rnd(sum(cells[(2 * i, 10)] for i in range(1, 6)), 5)
        s11 = rnd(sum(cells[(2 * i, 11)] for i in range(1, 6)), 5)
        cells[(11, 12)] = rnd(div(s10, s11) * 100, 5)
        cells[(11, 3)] = rnd(cells[(11, 12)] * rnd((100 - T2) / 100, 5), 5)
        cells[(11, 13)] = grade(cells[(11, 12)])
        return cells, None
    block = [4, 6] if wiso else [4, 6, 8]
    w9 = sum(cells[(r, 16)] for r in block)
    p9 = rnd(div(sum(cells[(r, 12)] * cells[(r, 16)] for r in block), w9), 5)
    c92 = rnd(div(w9, T2), 8)
    cells[(9, 12)], cells[(9, 2)], cells[(9, 13)] = p9, c92, grade(p9)
    wKA = groups[0].W
    k = {c: rnd(ka[1][c] + ka[2][c], 5) for c in (7, 8, 10, 11)}
    p10 = rnd(div(k[10] * 100, k[11]), 5)
    c102 = rnd(div(wKA, T2), 8)
    cells[(10, 12)], cells[(10, 13)], cells[(10, 2)] = p10, grade(p10), c102
    cells[(10, 3)] = rnd(p10 * c102, 8)
    c106 = wKA * 3
    c105 = p10 * c106 / 100
    c911 = w9 * 3
    c910 = p9 * c911 / 100
    c115 = rnd(p10 * c102 + p9 * c92, 5)
    cells[(11, 5)] = c115
    cells[(11, 12)] = rnd(div(c105 + c910, c106 + c911) * 100, 5)
    cells[(11, 13)] = grade(cells[(11, 12)])
    c114 = rnd(c115 * rnd(T2 / 100, 8), 5)
    scale = F(9, 10) if wiso else F(1)
    cells[(11, 3)] = rnd(c114 / scale, 5)
    c122 = rnd(T1 / 100, 5)
    p12 = num(case["pp100"])
    if p12 == 0:
        p12 = rnd(div(num(case["pp"]), c122), 5)
    cells[(12, 12)], cells[(12, 13)] = p12, grade(p12)
    cells[(12, 3)] = rnd(p12 * c122 / scale, 5)
    cells[(13, 12)] = cells[(11, 3)] + cells[(12, 3)]
    cells[(13, 13)] = grade(cells[(13, 12)])
    # The verdict's values of the attempt, as the Teil-2 capture takes them: points to three
    # decimals, an area without points without grade and maximum, T2 a third of the points'
    # sum (divided by 0.9 when exempt), nothing totalled without Kundenauftrag points, T1 the
    # stored credit PP.
    v = [0] * 12
    areas = [(cells[(10, 13)], c105, c106)]
    for r in (4, 6, 8):
        areas.append((cells[(r, 13)], cells[(r, 12)] * 3 * cells[(r, 16)] / 100,
                      0 if wiso and r == 8 else 3 * cells[(r, 16)]))
    total, most = F(0), F(0)
    for i, (g, pts, mx) in enumerate(areas, start=1):
        pts = rnd(pts, 3)
        if pts <= 0:
            continue
        v[i] = int(g) if g != " " else 0
        v[4 + i] = pts
        total += pts
        most += mx
    if v[5] > 0:
        v[9] = rnd(rnd(total / 3, 3) / scale, 3)
        v[11] = rnd(most, 3)
    v[10] = rnd(num(case["pp"]) / scale, 3)
    return cells, decide(v, wiso)


def fmt(x, places, width=0):
    """x with exactly `places` decimals, decimal comma, right-aligned in `width`."""
    d = Decimal(x.numerator) / Decimal(x.denominator)
    t = str(d.quantize(Decimal(1).scaleb(-places), rounding=ROUND_HALF_UP)).replace(".", ",")
    return t.rjust(width)


def plain(x):
    """NULLTRIM without decimals and DisplayNull off: no trailing zeros, empty for zero."""
    if x == 0:
        return ""
    t = fmt(x, 15).rstrip("0")
    return t[:-1] if t.endswith(",") else t


def note300(v):
    v = rnd(v, 2)
    if v == 0:
        return " "
    for limit, g in ((90, "6"), (150, "5"), (201, "4"), (243, "3"), (276, "2")):
        if v < limit:
            return g
    return "1"


def weight4(w):
    return fmt(w, 0, 4) if rnd(w, 1) >= 100 else fmt(w, 1, 4)


def save1(case):
    """The fields the Teil-1 save writes, from the loaded points, byte for byte."""
    t1 = num(case["t1"])
    out, ggw, anford, pts, maxs = {}, "", "", [], []
    heads, grades = [], []
    for g in (Group(x) for x in case["groups"]):
        e = page(g, False)
        head = "".join("   " if p < 0 else str(p).rjust(3) for p in case_points(g))
        head += ("T" if g.f1 else "F") + ("T" if g.f2 else "F") + " " + weight4(g.W) + " "
        heads.append(head)
        p48 = e[48]
        pts.append(rnd(p48 * g.W / 100, 2) if p48 > 0 else F(0))
        maxs.append(rnd(300 * g.W / 100, 2) if p48 > 0 else F(0))
        grades.append(note300(p48) if p48 > 0 else " ")
        ggw += "".join(" " * 7 if e[45 + x] == 0 else fmt(e[45 + x], 2, 7) for x in range(3))
        anford += str(len(g.rows))
    for n in range(5):
        out["G%d" % (n + 1)] = (heads[n] + fmt(pts[n], 4, 8) + " " + fmt(maxs[n], 4, 8) + " "
                                + grades[n]).ljust(100)
    out["GGW"] = ggw
    out["ANFORD"] = anford.ljust(9)
    txt6, txt7, txt13 = "", "", " "
    if all(p != 0 for p in pts):
        S, M = sum(pts), sum(maxs)
        pct = rnd(div(S, M) * 100, 3)
        txt6 = fmt(pct, 3) if pct != 0 else ""
        txt7 = plain(rnd(num(txt6) * t1 / 100, 2))
        txt13 = note300(S)
    out["PP100"] = txt6.ljust(7)
    out["PP"] = txt7.ljust(6)
    out["G5_G"] = (" " * 65 + fmt(t1, 0, 3) + fmt(num(txt7), 2, 7) + txt13).ljust(100)
    return out


def save2(case):
    """The fields the Teil-2 save writes, from the loaded areas and the result panel."""
    wiso, t27 = case["wiso"], num(case["t27"])
    out, ggw, anford = {}, case["ggw"].ljust(105), [" "] * 9
    P, M, G = {}, {}, {}
    for i, a in enumerate(case["areas"], start=1):
        g = Group(a)
        W = rnd(g.W, 1)
        field = "G%d_G" % i
        if a["kept"]:
            sums = [num(x) for x in a["sums"]]
            if i == 1:
                A = rnd(sum(sums[:3]) + sum(sums[3:]) * g.fg / 100, 2)
            else:
                st = a["stored"]
                held = st[63] == "T"
                A = sum(rnd((2 * sums[x] + num(st[45 + 3 * x:48 + 3 * x])) / 3, 2) if held
                        else sums[x] for x in range(3))
            out[field] = a["stored"].ljust(100)
        elif i == 4 and wiso:
            A = F(0)
            out[field] = ("F" + " " * 70 + fmt(F(0), 4, 8) + " " + fmt(F(0), 4, 8) + " x "
                          + weight4(F(0))).ljust(100)
        else:
            e = page(g, True)
            # the oral examination counts only while held; otherwise the written total S
            A = e[48] if i == 1 or g.f1 else rnd(e[25], 2)
        P[i] = rnd(A * W / 100, 3) if A > 0 else F(0)
        M[i] = rnd(300 * W / 100, 3) if A > 0 else F(0)
        G[i] = note300(A) if A > 0 else ("x" if i == 4 and wiso else " ")
        if a["kept"] or (i == 4 and wiso):
            if not a["kept"]:
                anford[5 + i - 1] = str(len(g.rows))
            continue
        held = g.f1
        n = len(g.rows)
        entries = [p if (k <= 3 * n or (k >= 16 and held)) else -1
                   for k, p in enumerate(a["points"][:18], start=1)]
        head = "".join("   " if p < 0 else str(p).rjust(3) for p in entries)
        head += " " * 9 + ("T" if held else "F") + "  " + weight4(W) + " "
        out[field] = (head + fmt(P[i], 4, 8) + " " + fmt(M[i], 4, 8) + " " + G[i] + " "
                      + weight4(W)).ljust(100)
        if i == 1:
            slot = "".join(" " * 7 if e[51 + x] == 0 else fmt(e[51 + x], 2, 7) for x in range(3))
            slot += "".join(" " * 7 if p <= 0 else fmt(F(p), 2, 7) for p in entries[15:18])
            ggw = slot + ggw[42:]
        else:
            slot = "".join(" " * 7 if rnd(e[22 + x], 2) == 0 else fmt(e[22 + x], 2, 7)
                           for x in range(3))
            ggw = ggw[:21 * i] + slot + ggw[21 * i + 21:]
        anford[5 + i - 1] = str(n)
    out["GGW_G"] = ggw
    out["ANFORD"] = "".join(anford)
    ok, ppg = False, ""
    if all(P[i] > 0 or G[i] == "x" for i in (2, 3, 4)):
        txt6, m6 = F(0), F(0)
        if P[1] > 0:
            txt6 = rnd((P[1] + P[2] + P[3] + P[4]) / 3, 3)
            m6 = M[1] + M[2] + M[3] + M[4]
        txt7 = rnd(txt6 / (F(9, 10) if wiso else 1), 3)
        ppg = plain(txt7)
        if rnd(txt7 + t27, 3) > 0:
            # The flag is the verdict of the record as saved: a kept area counts with the
            # result its stored record holds (points at 72, maximum at 81, grade at 90).
            v = [None] * 12
            m11 = F(0)
            for i, a in enumerate(case["areas"], start=1):
                if a["kept"]:
                    st = a["stored"].ljust(100)
                    pts, mx, gr = num(st[71:79].strip() or "0"), num(st[80:88].strip() or "0"), st[89]
                else:
                    pts, mx, gr = P[i], M[i], G[i]
                v[i] = int(gr) if gr not in (" ", "x") else 0
                v[4 + i] = pts
                if not (i == 4 and wiso):
                    m11 += mx
            v[9], v[10], v[11] = txt7, t27, m11
            ok = decide(v, wiso)[1]
    out["PP_G"] = ppg
    out["OK"] = "T" if ok else "F"
    return out


def case_points(g):
    """The 21 entries as the page packs them: rows in use, and talk rows only while held."""
    p = [None] + [x for x in g.raw]
    n = len(g.rows)
    res = []
    for i in range(1, 22):
        used = i <= 3 * n or (16 <= i <= 18 and g.f1) or (19 <= i <= 21 and g.f2)
        res.append(p[i] if used else -1)
    return res


def main():
    cases = json.load(open(sys.argv[1], encoding="utf-8"))
    errors, pages, matrices, saves = [], 0, 0, 0
    for n, case in enumerate(cases):
        if case["kind"] == "save1":
            saves += 1
            for field, want in save1(case).items():
                got = case["fields"][field]
                if got != want:
                    errors.append(f"case {n} {field}: program {got!r} exact {want!r}")
            continue
        if case["kind"] == "save2":
            saves += 1
            for field, want in save2(case).items():
                got = case["fields"][field]
                if got.rstrip() != want.rstrip():
                    errors.append(f"case {n} {field}: program {got!r} exact {want!r}")
            continue
        if case["kind"] == "page":
            pages += 1
            e = page(Group(case["group"]), case["teil2"])
            for k in range(1, 64):
                got = shown(case["result"][str(k)])
                if got != e[k]:
                    errors.append(f"case {n} page element {k}: program {case['result'][str(k)]} exact {float(e[k])}")
            continue
        matrices += 1
        cells, decision = matrix(case, errors)
        rows = case["rows"]
        for (r, c), want in sorted(cells.items()):
            if c == 16:
                continue
            got = rows[r - 1][c - 1]
            ok = got == want if isinstance(want, str) else shown(got) == want
            if not ok:
                errors.append(f"case {n} cell ({r},{c}): program {got!r} exact {want if isinstance(want, str) else float(want)}")
        if decision is not None:
            if (case["part2passed"], case["passed"]) != decision:
                errors.append(f"case {n} decision: program {(case['part2passed'], case['passed'])} exact {decision}")
    for line in errors[:40]:
        print(line)
    print(f"checked {pages} pages and {matrices} matrices, {saves} saved records, "
          f"{len(errors)} differences")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
