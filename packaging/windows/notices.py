#!/usr/bin/python3
"""Takes the licence notices of what the Windows packages ship besides the program: of the MinGW-w64
runtime DLLs from the copyright files of the Debian packages that provide those DLLs
(/usr/share/doc/PACKAGE/copyright), and of the libraries Qt bundles from Qt's own source.

  notices.py gcc-exception COPYRIGHT OUT    the GCC Runtime Library Exception, whole
  notices.py files COPYRIGHT FOLDER OUT     the notices of FOLDER's files in a machine-readable
                                            (DEP-5) copyright file, with the licences they name
  notices.py keep-qt-attributions SOURCE OUT
                                            copies every src/3rdparty/*/qt_attribution.json of the
                                            Qt source SOURCE, with the files it names, to OUT
  notices.py qt-bundled REPORT              the libraries Qt's configure report (config.summary)
                                            lists as Qt's own copies, one a line
  notices.py qt-notice LIBRARY KEPT OUT     the notice of one of them, from the attributions kept
"""

import json
import os
import re
import shutil
import sys
import textwrap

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


# The src/3rdparty folder of each library by the name Qt's configure report gives it ("Using system
# NAME ... no"); a name missing here stops the build rather than ship a library without its notice.
QT_BUNDLED_FOLDERS = {"zlib": "zlib", "DoubleConversion": "double-conversion", "libb2": "blake2",
                      "PCRE2": "pcre2", "FreeType": "freetype", "HarfBuzz": "harfbuzz-ng",
                      "libpng": "libpng", "libjpeg": "libjpeg", "libmd4c": "md4c"}
REPORT_LINE = re.compile(r"(?P<label>.*?)(?: \.+)? +(?P<value>\S+)")  # "label ..... value"


def qt_bundled(report):
    """The names of the libraries that the configure report says Qt uses its own copy of: each
    "Using system NAME ... no" whose feature, the line it is indented under, is not off. A line
    ending in a colon heads a group and has no value."""
    bundled, outer = [], []  # (indent, value) of the lines the current one is indented under
    for line in report.splitlines():
        if not line.strip():
            continue
        indent = len(line) - len(line.lstrip())
        match = None if line.rstrip().endswith(":") else REPORT_LINE.fullmatch(line.strip())
        while outer and outer[-1][0] >= indent:
            outer.pop()
        system = match and re.fullmatch(r"Using system (\S+)", match["label"])
        if system and match["value"] == "no" and (not outer or outer[-1][1] != "no"):
            bundled.append(system[1])
        outer.append((indent, match and match["value"]))
    return bundled


def attribution_entries(path):
    """The entries of a qt_attribution.json, which holds one object or a list of them."""
    with open(path, encoding="utf-8") as f:
        found = json.loads(f.read(), strict=False)  # some have tabs in their strings
    return found if isinstance(found, list) else [found]


def named_files(entry):
    files = entry.get("LicenseFiles", [entry["LicenseFile"]] if "LicenseFile" in entry else [])
    return files + ([entry["CopyrightFile"]] if "CopyrightFile" in entry else [])


def keep_qt_attributions(source, out):
    """Copies each library's qt_attribution.json and the licence and copyright files it names, in
    the same folders as in the source, so that the packages can take notices without the source."""
    third_party = os.path.join(source, "src", "3rdparty")
    for folder in sorted(os.listdir(third_party)):
        attribution = os.path.join(third_party, folder, "qt_attribution.json")
        if not os.path.isfile(attribution):
            continue
        names = ["qt_attribution.json"]
        for entry in attribution_entries(attribution):
            names += named_files(entry)
        for name in dict.fromkeys(names):
            os.makedirs(os.path.dirname(os.path.join(out, folder, name)), exist_ok=True)
            shutil.copyfile(os.path.join(third_party, folder, name),
                            os.path.join(out, folder, name))


def as_lines(value):
    return value if isinstance(value, list) else [value]


def qt_notice(library, kept):
    """What Qt's source says of a library it bundles: for each part its attribution names, the
    name, version, licence and copyright, then the text of the licence files, unchanged."""
    folder = QT_BUNDLED_FOLDERS.get(library)
    if folder is None:
        raise SystemExit(f"notices.py: Qt's configure report lists {library} as bundled; add the "
                         f"src/3rdparty folder that holds it to QT_BUNDLED_FOLDERS")
    entries = attribution_entries(os.path.join(kept, folder, "qt_attribution.json"))
    parts = [textwrap.fill(
        f"Radix Convert for Windows is based in part on the work of the {entries[0]['Name']}"
        f" project: the Qt libraries shipped with it contain Qt's own copy of it, from"
        f" src/3rdparty/{folder} of Qt's source (see Qt-source.txt). Its attribution and"
        f" licence, as that source gives them:", width=79, break_on_hyphens=False)]
    for entry in entries:
        fields = [f"Name: {entry['Name']}"]
        fields += [f"{key}: {entry[key]}" for key in ("Version", "Path", "Homepage")
                   if key in entry]
        fields.append(f"License: {entry['License']} ({entry['LicenseId']})")
        fields += [f"Copyright: {line}" for line in as_lines(entry.get("Copyright", []))]
        parts.append("\n".join(fields))
        for name in named_files(entry):
            with open(os.path.join(kept, folder, name), encoding="utf-8") as f:
                text = f.read().strip("\n")  # blank lines only: a first line may be indented
            parts.append(f"--- {name} ---\n\n{text}")
    return "\n\n".join(parts) + "\n"


def main():
    kind, *arguments = sys.argv[1:]
    if kind == "keep-qt-attributions":
        keep_qt_attributions(*arguments)
        return
    if kind == "qt-bundled":
        with open(arguments[0], encoding="utf-8") as f:
            print("\n".join(qt_bundled(f.read())))
        return
    if kind == "qt-notice":
        library, kept, out = arguments
        with open(out, "w", encoding="utf-8") as f:
            f.write(qt_notice(library, kept))
        return
    copyright_file, *rest = arguments
    with open(copyright_file, encoding="utf-8") as f:
        text = f.read()
    notice = gcc_exception(text) if kind == "gcc-exception" else folder_notices(text, rest[0])
    with open(rest[-1], "w", encoding="utf-8") as f:
        f.write(f"From Debian's {copyright_file}:\n\n{notice}")


if __name__ == "__main__":
    main()
