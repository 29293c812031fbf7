#!/usr/bin/env python3
"""Writes a large script set for timing the compiler, and a Lua file with the
same number of lines for comparison.

usage: gen.py OUTDIR [--functions N] [--lines N] [--globals N] [--files N]

OUTDIR receives s000.pe ... (the script set), files.txt (their names in
order) and same.lua. Functions nest if/for/do structures up to 40 deep,
use locals (so every function has a fixup table), globals of every kind,
members, arrays, strings and calls to functions of other files.
"""
import argparse
import os
import random

ap = argparse.ArgumentParser()
ap.add_argument("outdir")
ap.add_argument("--functions", type=int, default=2000)
ap.add_argument("--lines", type=int, default=200000)
ap.add_argument("--globals", type=int, default=5000)
ap.add_argument("--files", type=int, default=20)
args = ap.parse_args()
rnd = random.Random(1)
os.makedirs(args.outdir, exist_ok=True)

nfiles = args.files
per_file = [[] for _ in range(nfiles)]

# Globals, spread over the files: integers, objects, arrays, strings.
globals_int = []
for g in range(args.globals):
    f = g % nfiles
    kind = g % 10
    if kind < 6:
        name = "gi%d" % g
        per_file[f].append("integer %s = %d" % (name, g))
        globals_int.append(name)
    elif kind < 8:
        per_file[f].append("object go%d" % g)
    elif kind == 8:
        per_file[f].append("int_array ga%d[8]" % g)
    else:
        per_file[f].append("string gs%d" % g)
ints = globals_int

body_lines = args.lines - args.globals
per_function = max(8, body_lines // args.functions)


def function(n, budget):
    out = ["function fn%d" % n, "  integer i", "  integer t = %d" % n, "  object who"]
    depth = 0
    opened = []
    used = len(out) + 1
    while used < budget - depth - 1:
        r = rnd.random()
        ind = "  " * (depth + 1)
        g = rnd.choice(ints)
        if r < 0.12 and depth < 40:
            out.append(ind + "if %s > %d" % (g, rnd.randint(0, 100)))
            opened.append("endif")
            depth += 1
        elif r < 0.16 and depth < 40:
            out.append(ind + "for i = 1 to %d" % rnd.randint(2, 9))
            opened.append("next")
            depth += 1
        elif r < 0.19 and depth < 40:
            out.append(ind + "do")
            opened.append("while t < %d" % rnd.randint(1, 50))
            depth += 1
        elif r < 0.30 and opened:
            out.append("  " * depth + opened.pop())
            depth -= 1
        elif r < 0.45:
            out.append(ind + "let %s = %s + %d" % (g, rnd.choice(ints), rnd.randint(1, 9)))
        elif r < 0.55:
            out.append(ind + "let t = t * %d" % rnd.randint(2, 5))
        elif r < 0.62:
            out.append(ind + "let me.stats.hp = %s" % g)
        elif r < 0.70:
            out.append(ind + 'print "line %d of function %d"' % (used, n))
        elif r < 0.76:
            out.append(ind + "let who = player")
        elif r < 0.82:
            out.append(ind + "call fn%d" % rnd.randrange(args.functions))
        elif r < 0.88:
            out.append(ind + "move_object who to i t")
        elif r < 0.94:
            out.append(ind + "let party[i].user.user3 = %d" % rnd.randint(0, 9))
        else:
            out.append(ind + "print i")
        used += 1
    while opened:
        out.append("  " * depth + opened.pop())
        depth -= 1
    out.append("  print who.name")
    out.append("end")
    return out


for n in range(args.functions):
    per_file[n % nfiles].extend(function(n, per_function))

total = 0
names = []
for f in range(nfiles):
    name = "s%03d.pe" % f
    names.append(name)
    with open(os.path.join(args.outdir, name), "w") as fp:
        fp.write("\n".join(per_file[f]) + "\n")
    total += len(per_file[f])
with open(os.path.join(args.outdir, "files.txt"), "w") as fp:
    fp.write("\n".join(names) + "\n")

# The Lua file: the same number of lines of comparable statements.
lua = ["local g = {}", "local me = {stats = {hp = 0}}"]
fn = 0
while len(lua) < total:
    lua.append("function fn%d(t)" % fn)
    lua.append("  local i = 0")
    for k in range(min(per_function - 4, total - len(lua) - 1)):
        r = k % 6
        if r == 0:
            lua.append("  if (g[%d] or 0) > %d then g[%d] = (g[%d] or 0) + 1 end" % (k, k, k, k))
        elif r == 1:
            lua.append("  for j = 1, %d do i = i + j end" % (k % 9 + 2))
        elif r == 2:
            lua.append("  me.stats.hp = (g[%d] or 0) * %d" % (k, k % 5 + 2))
        elif r == 3:
            lua.append('  print("line %d of function %d")' % (k, fn))
        elif r == 4:
            lua.append("  t = t * %d" % (k % 4 + 2))
        else:
            lua.append("  i = i + t")
    lua.append("end")
    fn += 1
lua = lua[:total]
if not lua[-1].startswith("end"):
    # Close a possibly cut function so that the file stays valid Lua.
    depth = sum(1 for l in lua if l.startswith("function")) - sum(1 for l in lua if l == "end")
    lua = lua[: total - depth] + ["end"] * depth
with open(os.path.join(args.outdir, "same.lua"), "w") as fp:
    fp.write("\n".join(lua) + "\n")
print(total)
