#!/usr/bin/python3
"""Takes the licence notices of the MinGW-w64 runtime DLLs that the Windows packages ship from the
copyright files of the Debian packages that provide those DLLs (/usr/share/doc/PACKAGE/copyright).

  notices.py gcc-exception COPYRIGHT OUT    the GCC Runtime Library Exception, whole
  notices.py files COPYRIGHT FOLDER OUT     the notices of FOLDER's files in a machine-readable
                                            (DEP-5) copyright file, with the licences they name
"""

import re
import sys

EXCEPTION_TITLE = "GCC RUNTIME LIBRARY EXCEPTION"
EXCEPTION_END = "requirements of the license of GCC."


def gcc_exception(text):
    start = text.find(EXCEPTION_TITLE + "\n")
    end = text.find(EXCEPTION_END, start)
    if start < 0 or end < 0:
        raise SystemExit(f"notices.py: no {EXCEPTION_TITLE} in the copyright file")
    return text[start:end + len(EXCEPTION_END)] + "\n"


def paragraphs(text):
    """The DEP-5 paragraphs, each as {field: value}, the value's continuation lines kept."""
    found = []
    for block in re.split(r"\n[ \t]*\n", text):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if fields:
            found.append(fields)
    return found


def folder_notices(text, folder):
    """The Files paragraphs of folder's files, then the stand-alone texts of the licences they
    name without giving the text. Test programs are not shipped, so their notices are left out."""
    folder = folder.rstrip("/") + "/"
    chosen, named = [], []
    for fields in paragraphs(text):
        patterns = fields.get("Files", "").split()
        if any(p.startswith(folder) and "/tests" not in p[len(folder) - 1:] for p in patterns):
            chosen.append(fields)
            licence, _, body = fields.get("License", "").partition("\n")
            if not body:
                named.append(licence)
    if not chosen:
        raise SystemExit(f"notices.py: no files of {folder} in the copyright file")
    texts = {fields["License"].partition("\n")[0]: fields for fields in paragraphs(text)
             if "Files" not in fields and "License" in fields}
    out = []
    for fields in chosen + [texts[name] for name in dict.fromkeys(named) if name in texts]:
        out.append("\n".join(f"{key}: {value}" for key, value in fields.items()))
    return "\n\n".join(out) + "\n"


def main():
    kind, copyright_file, *rest = sys.argv[1:]
    with open(copyright_file, encoding="utf-8") as f:
        text = f.read()
    notice = gcc_exception(text) if kind == "gcc-exception" else folder_notices(text, rest[0])
    with open(rest[-1], "w", encoding="utf-8") as f:
        f.write(f"From Debian's {copyright_file}:\n\n{notice}")


if __name__ == "__main__":
    main()
