#!/usr/bin/python3
"""Checks the program in the built Debian package with readelf: hardened as Debian's own packages.

The program is read from the package file, as it is installed. It must be a position-independent
executable, with full RELRO (the GNU_RELRO segment and BIND_NOW), with the stack protector
(it calls __stack_chk_fail). Where this release's dpkg-buildflags asks for CET (-fcf-protection;
Debian 13 on), the functions its start-up calls through .init_array must begin with endbr64, and
its notes must carry the IBT and SHSTK properties if the start files it links carry them (the
linker marks a program only then; Debian's glibc marks none of its start files). It must have no
library search path (RUNPATH or RPATH): installed in /usr/bin, it needs none. It must be
stripped as dh_strip strips a program: no symbol table, no debugging sections, no .comment.
Each check is reported; the test fails if any does.
"""

import argparse
import os
import subprocess
import sys
import tarfile
import tempfile

PROGRAM = "usr/bin/radix-convert"
ENDBR64 = bytes.fromhex("f30f1efa")  # the instruction that marks an indirect-branch target
# What a position-independent C++ program links besides its own objects.
START_FILES = ("Scrt1.o", "crti.o", "crtbeginS.o", "crtendS.o", "crtn.o")


def extract_program(deb, folder):
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True)
    with tempfile.TemporaryFile() as f:
        f.write(tar.stdout)
        f.seek(0)
        with tarfile.open(fileobj=f) as archive:
            content = archive.extractfile("./" + PROGRAM).read()
    path = os.path.join(folder, os.path.basename(PROGRAM))
    with open(path, "wb") as f:
        f.write(content)
    return path


def readelf(readelf_program, option, path):
    return subprocess.run([readelf_program, "--wide", option, path], capture_output=True,
                          text=True, check=True).stdout


def section_table(readelf_program, program):
    """{name: (address, file offset, size)} from readelf -S."""
    table = {}
    for line in readelf(readelf_program, "--section-headers", program).splitlines():
        if line.lstrip().startswith("[") and "]" in line:
            fields = line.split("]", 1)[1].split()
            if len(fields) >= 5 and fields[0] != "Name":
                table[fields[0]] = tuple(int(field, 16) for field in fields[2:5])
    return table


def init_array_targets(readelf_program, program):
    """The addresses of the functions that .init_array lists, from their relative relocations."""
    address, _, size = section_table(readelf_program, program)[".init_array"]
    targets = []
    for line in readelf(readelf_program, "--relocs", program).splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] == "R_X86_64_RELATIVE":
            if address <= int(fields[0], 16) < address + size:
                targets.append(int(fields[3], 16))
    return targets


def code_at(readelf_program, program, address, length):
    """The bytes at an address of the program's code."""
    for start, offset, size in section_table(readelf_program, program).values():
        if start <= address < start + size and start != 0:
            with open(program, "rb") as f:
                f.seek(offset + address - start)
                return f.read(length)
    return b""


def start_files_without_cet(readelf_program, compiler):
    """The C library's and compiler's start files that lack the IBT and SHSTK properties."""
    lacking = []
    for name in START_FILES:
        path = subprocess.run([compiler, f"-print-file-name={name}"], capture_output=True,
                              text=True, check=True).stdout.strip()
        notes = readelf(readelf_program, "--notes", path) if os.path.isfile(path) else ""
        if "IBT" not in notes or "SHSTK" not in notes:
            lacking.append(name)
    return lacking


def dynamic_flags(dynamic):
    """The words of the FLAGS and FLAGS_1 entries of readelf -d."""
    words = set()
    for line in dynamic.splitlines():
        if "(FLAGS)" in line or "(FLAGS_1)" in line:
            words.update(line.split(")", 1)[1].replace("Flags:", "").split())
    return words


def section_names(sections):
    """The section names of readelf -S, e.g. '.text'."""
    names = []
    for line in sections.splitlines():
        if line.lstrip().startswith("[") and "]" in line:
            fields = line.split("]", 1)[1].split()
            if fields and fields[0] != "Name":
                names.append(fields[0])
    return names


def checks(program, cf_protection, compiler, readelf_program):
    """Yields (what, fault): fault is None where the program has what it should."""
    dynamic = readelf(readelf_program, "--dynamic", program)
    flags = dynamic_flags(dynamic)
    header = readelf(readelf_program, "--file-header", program)
    yield ("a position-independent executable (PIE)",
           None if " DYN " in header and "PIE" in flags else
           f"not a position-independent executable (dynamic flags: {sorted(flags)})")

    segments = readelf(readelf_program, "--segments", program)
    yield ("full RELRO: a GNU_RELRO segment",
           None if "GNU_RELRO" in segments else "no GNU_RELRO segment")
    yield (f"full RELRO: BIND_NOW ({' '.join(sorted(flags))})",
           None if "BIND_NOW" in flags or "NOW" in flags else
           f"no BIND_NOW: relocations are resolved lazily (dynamic flags: {sorted(flags)}), "
           "so RELRO is partial")

    search_paths = [line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines()
                    if "(RUNPATH)" in line or "(RPATH)" in line]
    yield ("no library search path (RUNPATH, RPATH): it finds its libraries where the system's are",
           f"a library search path {search_paths}: libraries would be looked for there first"
           if search_paths else None)

    symbols = readelf(readelf_program, "--dyn-syms", program)
    yield ("the stack protector: it calls __stack_chk_fail",
           None if "__stack_chk_fail" in symbols else
           "no call of __stack_chk_fail: built without the stack protector")

    if cf_protection:
        targets = init_array_targets(readelf_program, program)
        unmarked = [f"{target:#x}" for target in targets
                    if code_at(readelf_program, program, target, len(ENDBR64)) != ENDBR64]
        fault = None
        if not targets:
            fault = "no start-up functions found through .init_array's relocations"
        elif unmarked:
            fault = (f"start-up functions without endbr64, at {unmarked}: not built with "
                     "-fcf-protection, which this release's dpkg-buildflags gives")
        yield (f"CET's indirect-branch tracking: each of the {len(targets)} start-up functions "
               ".init_array calls begins with endbr64", fault)
        notes = readelf(readelf_program, "--notes", program)
        properties = "; ".join(line.split("Properties:", 1)[1].strip()
                               for line in notes.splitlines() if "Properties:" in line)
        unmarked_start_files = start_files_without_cet(readelf_program, compiler)
        if unmarked_start_files:
            # The linker marks a program only if every object it links in is marked.
            print("# IBT and SHSTK not expected in the program's notes: the C library's start "
                  f"files it links lack them ({', '.join(unmarked_start_files)}); "
                  f"its properties: {properties}")
        else:
            yield (f"CET: {properties}",
                   None if "IBT" in properties and "SHSTK" in properties else
                   f"no IBT and SHSTK in the program's properties ({properties}), though it is "
                   "built with -fcf-protection and the start files it links carry them")
    else:
        print("# no CET asked for: this release's dpkg-buildflags gives no -fcf-protection")

    names = section_names(readelf(readelf_program, "--section-headers", program))
    left = [n for n in names if n in (".symtab", ".comment", ".note") or n.startswith(".debug")]
    yield (f"stripped as dh_strip strips: none of .symtab, .debug_*, .comment, .note among its "
           f"{len(names)} sections",
           f"not stripped as dh_strip strips: it still has {left}" if left else None)



def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--deb", required=True, help="the built package file")
    parser.add_argument("--cf-protection", choices=("yes", "no"), required=True,
                        help="whether the build's flags ask for CET (-fcf-protection)")
    parser.add_argument("--compiler", required=True, help="the C++ compiler that linked it")
    parser.add_argument("--readelf", default="readelf")
    options = parser.parse_args()
    try:
        with tempfile.TemporaryDirectory(prefix="radix-hardening-") as folder:
            program = extract_program(options.deb, folder)
            faults = []
            for what, fault in checks(program, options.cf_protection == "yes", options.compiler,
                                      options.readelf):
                print(f"not ok - {fault}" if fault else f"ok - {what}")
                faults += [fault] if fault else []
    except (OSError, KeyError, subprocess.CalledProcessError) as e:
        print(f"FAIL: {e}")
        return 1
    if faults:
        print(f"FAIL: {len(faults)} of the program's hardening checks")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
