#!/usr/bin/python3
"""Checks the Windows program file: a GUI-subsystem program that carries the program icon.

Reads the PE headers and the resource directory of radix-convert.exe itself, and asks
x86_64-w64-mingw32-objdump -p for the subsystem as a second reader. The icon must be group 1 in
U.S. English (1033), and the .ico rebuilt from that group and its images must equal, byte for
byte, the .ico file in resources/.
"""

import argparse
import struct
import subprocess
import sys

RT_ICON, RT_GROUP_ICON = 3, 14
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
LANGUAGE_US_ENGLISH = 1033


class Failure(Exception):
    pass


class PortableExecutable:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise Failure("not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        if magic != 0x20B:
            raise Failure(f"not a 64-bit (PE32+) program: optional header magic {magic:#x}")
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        self.sections = []
        for i in range(sections):
            header = optional + optional_size + 40 * i
            name = data[header:header + 8].rstrip(b"\0").decode()
            virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from(
                "<4I", data, header + 8)
            self.sections.append((name, virtual_address, max(virtual_size, raw_size), raw_offset))

    def rsrc(self):
        for name, address, size, offset in self.sections:
            if name == ".rsrc":
                return address, offset
        raise Failure("the program file has no .rsrc section: no resources at all")

    def resources(self):
        """{(type, name, language): bytes} for every resource with numeric ids."""
        rva, base = self.rsrc()
        found = {}

        def walk(offset, path):
            named, numbered = struct.unpack_from("<12xHH", self.data, base + offset)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, base + offset + 16 + 8 * i)
                if ident & 0x80000000:
                    continue  # resources named by strings: not ours
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, path + (ident,))
                else:
                    data_rva, size = struct.unpack_from("<II", self.data, base + target)
                    start = base + data_rva - rva
                    found[path + (ident,)] = self.data[start:start + size]

        walk(0, ())
        return found


def rebuilt_ico(resources, group):
    """The .ico file that the icon group and its images make up."""
    reserved, kind, count = struct.unpack_from("<3H", group, 0)
    if (reserved, kind) != (0, 1):
        raise Failure(f"icon group header is {reserved}, {kind}: not an icon group")
    entries, images = [], []
    offset = 6 + 16 * count
    for i in range(count):
        fields = struct.unpack_from("<4B2HIH", group, 6 + 14 * i)
        width, height, colours, zero, planes, bits, size, ident = fields
        image = resources.get((RT_ICON, ident, LANGUAGE_US_ENGLISH))
        if image is None:
            raise Failure(f"icon group 1 names image {ident}, which the file lacks")
        if len(image) != size:
            raise Failure(f"icon image {ident} holds {len(image)} bytes, its group says {size}")
        entries.append(struct.pack("<4B2H2I", width, height, colours, zero, planes, bits, size,
                                   offset))
        images.append(image)
        offset += size
    return struct.pack("<3H", 0, 1, count) + b"".join(entries) + b"".join(images)


def objdump_subsystem(objdump, path):
    output = subprocess.run([objdump, "-p", path], check=True, capture_output=True,
                            text=True).stdout
    for line in output.splitlines():
        if line.startswith("Subsystem"):
            return line.split(None, 1)[1].strip()
    raise Failure("objdump -p printed no Subsystem line")


def check(program, ico_path, objdump):
    with open(program, "rb") as f:
        exe = PortableExecutable(f.read())
    if exe.subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI:
        raise Failure(f"subsystem {exe.subsystem}, not 2 (Windows GUI): it would open a console")
    reported = objdump_subsystem(objdump, program)
    if "Windows GUI" not in reported:
        raise Failure(f"objdump reads the subsystem as {reported!r}")
    print(f"ok - GUI subsystem (objdump: {reported})")

    resources = exe.resources()
    groups = sorted(key for key in resources if key[0] == RT_GROUP_ICON)
    if groups != [(RT_GROUP_ICON, 1, LANGUAGE_US_ENGLISH)]:
        raise Failure(f"icon groups (type, id, language): {groups}; want only group 1 in 1033")
    with open(ico_path, "rb") as f:
        expected = f.read()
    ico = rebuilt_ico(resources, resources[groups[0]])
    if ico != expected:
        raise Failure(f"the icon rebuilt from group 1 ({len(ico)} bytes) differs from "
                      f"{ico_path} ({len(expected)} bytes)")
    print(f"ok - icon group 1 (language 1033) rebuilds {ico_path} exactly, {len(ico)} bytes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="radix-convert.exe")
    parser.add_argument("--ico", required=True,
                        help="the program icon, resources/radix-convert.ico")
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    options = parser.parse_args()
    try:
        check(options.program, options.ico, options.objdump)
    except (Failure, OSError, struct.error, subprocess.CalledProcessError) as e:
        print(f"FAIL: {e}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
