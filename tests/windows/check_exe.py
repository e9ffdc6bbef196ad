#!/usr/bin/python3
"""Checks the Windows program file: a GUI-subsystem program with the program icon and a version
resource that names the product, its version and its licence, hardened where MinGW-w64 can.

Reads radix-convert.exe with pefile, and asks x86_64-w64-mingw32-objdump -p for the subsystem as
a second reader. The icon must be group 1 in U.S. English (1033), and the .ico rebuilt from that
group and its images must equal, byte for byte, the .ico file in resources/. The version resource
must carry the project's version both as numbers (what Explorer sorts by) and as text. The
program must keep ASLR (DYNAMIC_BASE with HIGH_ENTROPY_VA, and its base relocations) and DEP
(NX_COMPAT), and be built with the stack protector: in objdump -d of the unstripped build
output the program's main calls __stack_chk_fail, which MinGW-w64 links in (not GCC's DLL).
"""

import argparse
import re
import struct
import subprocess
import sys

import pefile

LANGUAGE_US_ENGLISH = 1033
RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]


class Failure(Exception):
    pass


def read(path):
    try:
        return pefile.PE(path)
    except pefile.PEFormatError as e:
        raise Failure(f"{path}: not a PE file ({e})")


def resources(pe):
    """{(type, id, language): bytes} for every resource with numeric ids."""
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        raise Failure("the program file has no resources at all")
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                if kind.id is None or name.id is None:
                    continue  # resources named by strings: not ours
                data = language.data.struct
                found[(kind.id, name.id, language.id)] = pe.get_data(data.OffsetToData, data.Size)
    return found


def rebuilt_ico(found, group):
    """The .ico file that the icon group and its images make up."""
    reserved, kind, count = struct.unpack_from("<3H", group, 0)
    if (reserved, kind) != (0, 1):
        raise Failure(f"icon group header is {reserved}, {kind}: not an icon group")
    entries, images = [], []
    offset = 6 + 16 * count
    for i in range(count):
        fields = struct.unpack_from("<4B2HIH", group, 6 + 14 * i)
        width, height, colours, zero, planes, bits, size, ident = fields
        image = found.get((RT_ICON, ident, LANGUAGE_US_ENGLISH))
        if image is None:
            raise Failure(f"icon group 1 names image {ident}, which the file lacks")
        if len(image) != size:
            raise Failure(f"icon image {ident} holds {len(image)} bytes, its group says {size}")
        entries.append(struct.pack("<4B2H2I", width, height, colours, zero, planes, bits, size,
                                   offset))
        images.append(image)
        offset += size
    return struct.pack("<3H", 0, 1, count) + b"".join(entries) + b"".join(images)


def version_strings(pe):
    """The StringFileInfo of the version resource, as {name: text}."""
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            if getattr(block, "Key", b"") == b"StringFileInfo":
                for table in block.StringTable:
                    strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def version_numbers(pe):
    """FILEVERSION and PRODUCTVERSION of the version resource, each as four numbers."""
    if not getattr(pe, "VS_FIXEDFILEINFO", None):
        raise Failure("the file has no version resource")
    fixed = pe.VS_FIXEDFILEINFO[0]

    def split(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    return (split(fixed.FileVersionMS, fixed.FileVersionLS),
            split(fixed.ProductVersionMS, fixed.ProductVersionLS))


def objdump_subsystem(objdump, path):
    output = subprocess.run([objdump, "-p", path], check=True, capture_output=True,
                            text=True).stdout
    for line in output.splitlines():
        if line.startswith("Subsystem"):
            return line.split(None, 1)[1].strip()
    raise Failure("objdump -p printed no Subsystem line")


def check_program_kind(pe, program, objdump):
    if pe.OPTIONAL_HEADER.Magic != pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS:
        raise Failure(f"not a 64-bit (PE32+) program: magic {pe.OPTIONAL_HEADER.Magic:#x}")
    subsystem = pe.OPTIONAL_HEADER.Subsystem
    if subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        raise Failure(f"subsystem {subsystem}, not 2 (Windows GUI): it would open a console")
    reported = objdump_subsystem(objdump, program)
    if "Windows GUI" not in reported:
        raise Failure(f"objdump reads the subsystem as {reported!r}")
    print(f"ok - GUI subsystem (objdump: {reported})")


def check_icon(pe, ico_path):
    found = resources(pe)
    groups = sorted(key for key in found if key[0] == RT_GROUP_ICON)
    if groups != [(RT_GROUP_ICON, 1, LANGUAGE_US_ENGLISH)]:
        raise Failure(f"icon groups (type, id, language): {groups}; want only group 1 in 1033")
    with open(ico_path, "rb") as f:
        expected = f.read()
    ico = rebuilt_ico(found, found[groups[0]])
    if ico != expected:
        raise Failure(f"the icon rebuilt from group 1 ({len(ico)} bytes) differs from "
                      f"{ico_path} ({len(expected)} bytes)")
    print(f"ok - icon group 1 (language 1033) rebuilds {ico_path} exactly, {len(ico)} bytes")


def check_version(pe, version, product):
    numbers = tuple(int(part) for part in version.split(".")) + (0,) * (4 - version.count(".") - 1)
    file_numbers, product_numbers = version_numbers(pe)
    if file_numbers != numbers or product_numbers != numbers:
        raise Failure(f"version numbers: file {file_numbers}, product {product_numbers}; "
                      f"want {numbers}")
    strings = version_strings(pe)
    want = {"ProductName": product, "FileVersion": version, "ProductVersion": version}
    wrong = {k: strings.get(k) for k, v in want.items() if strings.get(k) != v}
    if wrong:
        raise Failure(f"version texts {wrong}, want {want}")
    empty = [k for k in ("FileDescription", "CompanyName", "LegalCopyright")
             if not strings.get(k, "").strip()]
    if empty:
        raise Failure(f"version texts without a value: {empty} (all: {strings})")
    if "MIT" not in strings["LegalCopyright"]:
        raise Failure(f"LegalCopyright names no MIT licence: {strings['LegalCopyright']!r}")
    print(f"ok - version resource {numbers}: " +
          ", ".join(f"{k} {strings[k]!r}" for k in sorted(strings)))


def functions_calling(objdump, path, callee):
    """The (demangled) names of the program's functions that call callee, from objdump -d."""
    output = subprocess.run([objdump, "--disassemble", "--demangle", path], check=True,
                            capture_output=True, text=True).stdout
    callers, function = set(), None
    for line in output.splitlines():
        header = re.match(r"[0-9a-f]+ <(.*)>:$", line)
        if header:
            function = header.group(1)
        elif function and "call" in line and f"<{callee}>" in line:
            callers.add(function)
    return callers


def check_hardening(pe, program, objdump):
    header = pe.OPTIONAL_HEADER
    wanted = ("IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE", "IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA",
              "IMAGE_DLLCHARACTERISTICS_NX_COMPAT")
    missing = [flag for flag in wanted if not getattr(header, flag)]
    if missing:
        raise Failure(f"DllCharacteristics {header.DllCharacteristics:#x} lacks {missing}")
    relocations = header.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    if pe.FILE_HEADER.IMAGE_FILE_RELOCS_STRIPPED or relocations.Size == 0:
        raise Failure("no base relocations: Windows cannot load the program at another address")
    print(f"ok - ASLR and DEP: DllCharacteristics {header.DllCharacteristics:#x} "
          f"(DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT), {relocations.Size} bytes of relocations")
    # MinGW-w64's own libmingwex holds the stack protector's functions: linked in, not imported.
    imported = [entry.dll.decode() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    if any(dll.lower() == "libssp-0.dll" for dll in imported):
        raise Failure(f"the program imports GCC's libssp-0.dll, where MinGW-w64's own functions "
                      f"would do: {imported}")
    # Qt's entry point calls the program's main, which Qt's headers rename qMain.
    protected = functions_calling(objdump, program, "__stack_chk_fail")
    if "qMain(int, char**)" not in protected:
        raise Failure("built without the stack protector: the program's main (qMain) does not "
                      f"check its stack guard; {len(protected)} functions do: {sorted(protected)}")
    print(f"ok - the stack protector: main and {len(protected) - 1} other functions check their "
          "stack guard, with MinGW-w64's own __stack_chk_fail (no libssp-0.dll imported)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="radix-convert.exe")
    parser.add_argument("--ico", required=True,
                        help="the program icon, resources/radix-convert.ico")
    parser.add_argument("--version", required=True, help="the project's version, X.Y.Z")
    parser.add_argument("--product", required=True, help="the product name")
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    options = parser.parse_args()
    try:
        pe = read(options.program)
        check_program_kind(pe, options.program, options.objdump)
        check_icon(pe, options.ico)
        check_version(pe, options.version, options.product)
        check_hardening(pe, options.program, options.objdump)
    except (Failure, OSError, struct.error, subprocess.CalledProcessError) as e:
        print(f"FAIL: {e}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
