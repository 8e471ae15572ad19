#!/usr/bin/env python3
"""Make one relocatable object holding musl's elementary functions under torvek's own names.

The WebAssembly page's C library is musl, so taking the same functions from musl's static library
for the native builds gives the same bits for exp, log, sin, ... in both, and with them the same
elastic spectra, measures, filters and period grids. The functions named on the command line and
every member of libc.a they need are linked into one object (ld -r); the named functions are
renamed torvek_musl_NAME and every other symbol is made local, so nothing clashes with the system
C library the program is otherwise linked with.

usage: musl_math_object.py LIBC_A OUTPUT_OBJECT FUNCTION...
"""
import os
import subprocess
import sys
import tempfile

# A symbol a member may leave undefined: the global offset table, which the final link makes.
LINKER_MADE = {"_GLOBAL_OFFSET_TABLE_"}


def fail(message):
    sys.stderr.write(f"musl_math_object.py: {message}\n")
    sys.exit(1)


def run(*args, cwd=None):
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"{' '.join(args)} failed: {done.stderr.strip()}")
    return done.stdout


def symbol_table(libc):
    """Defined and undefined global symbols of each member of the archive."""
    defined_by, needs = {}, {}
    for line in run("nm", "-A", "-g", libc).splitlines():
        # libc.a:exp.lo:0000000000000000 T exp   or   libc.a:exp.lo:                 U __exp_data
        where, _, rest = line.rpartition(":")
        member = where.split(":")[-1]
        fields = rest.split()
        if len(fields) == 2 and fields[0] == "U":
            needs.setdefault(member, set()).add(fields[1])
        elif len(fields) == 3:
            needs.setdefault(member, set())
            defined_by.setdefault(fields[2], member)
    return defined_by, needs


def main():
    if len(sys.argv) < 4:
        fail(__doc__.strip().splitlines()[-1])
    libc, output, functions = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3:]
    defined_by, needs = symbol_table(libc)
    members, pending = [], []
    for name in functions:
        if name not in defined_by:
            fail(f"{libc} defines no function {name}")
        pending.append(name)
    while pending:
        name = pending.pop()
        member = defined_by.get(name)
        if member is None:
            if name in LINKER_MADE:
                continue
            fail(f"{name}, needed by the functions asked for, is not in {libc}")
        if member in members:
            continue
        members.append(member)
        pending.extend(needs[member])
    with tempfile.TemporaryDirectory() as work:
        run("ar", "x", os.path.abspath(libc), *members, cwd=work)
        merged = os.path.join(work, "merged.o")
        run("ld", "-r", "-o", merged, *members, cwd=work)
        renames = os.path.join(work, "renames")
        with open(renames, "w") as f:
            for name in functions:
                f.write(f"{name} torvek_musl_{name}\n")
        keep = os.path.join(work, "keep")
        with open(keep, "w") as f:
            for name in functions:
                f.write(f"torvek_musl_{name}\n")
        renamed = os.path.join(work, "renamed.o")
        run("objcopy", f"--redefine-syms={renames}", merged, renamed)
        # Everything but the renamed functions becomes local: the object's own references bind to
        # its own definitions, and no musl-internal name reaches the program's symbol table.
        run("objcopy", f"--keep-global-symbols={keep}", renamed, output)


if __name__ == "__main__":
    main()
