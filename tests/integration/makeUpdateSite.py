#!/usr/bin/python3
"""Writes an update site for the updater: SITE/update2/index.dat and the files it lists.

usage: makeUpdateSite.py SITE [--build N] [--evil] [--bomb] [--bad-crc] [--missing] [--restart]
                         [--user-paths] [--desktop-entry] [--programs]

Components: "Main" (plain, into the program folder, with a file in a sub-folder and one with a
blank in its name), "Languages" (bzip2, into the program folder's languages/), "Extras" (optional,
into the common data folder). --restart marks "Main" as needing a restart. --evil adds a file
named "..\\..\\evil.txt"; --bomb states a decompressed size far below the real one; --bad-crc
gives "Main"'s first file a wrong CRC; --missing lists a file the server does not have;
--user-paths puts what would go into the program folder into the user data folder's
"quorel\Pelora\apptest\"; --desktop-entry adds a component for the data home's "applications\"
(outside the program's folders); --programs adds to "Main" a helper without extension, a ".sh"
script and a file marked executable by its sixth field.
Prints the expected installed files as "relative-root|relative-path|size|crc" lines."""
import bz2
import os
import sys
import zlib


def crc(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def escape(value):
    return "".join(c if 32 <= ord(c) < 128 and c != "%" else "%%%02X" % ord(c) for c in value)


def main():
    site = sys.argv[1]
    flags = set(a for a in sys.argv[2:] if a.startswith("--"))
    build = sys.argv[sys.argv.index("--build") + 1] if "--build" in sys.argv else "2"
    base = os.path.join(site, "update2")
    user_paths = "--user-paths" in flags
    app_path = "{{UserDir}}quorel\\Pelora\\apptest\\" if user_paths else "{{AppDir}}"
    app_local = "userdir/quorel/Pelora/apptest" if user_paths else "appdir"
    app_root = "user|quorel/Pelora/apptest/" if user_paths else "app|"
    lines = ["[General]", "Application Build=" + build, ""]
    expected = []

    def put(local_root, server_path, data):
        path = os.path.join(base, local_root, server_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)

    main_files = [("readme.txt", b"Pelora update notes\n" * 200),
                  ("doc\\guide.txt", b"A guide line\n" * 3000),
                  ("my file.txt", bytes(range(256)) * 40)]
    lines += ["[Section_Main]", "Description=Pelora program", "Path=" + app_path,
              "Changes=" + escape("[1]\r\n<b>Old</b> change\r\n[2]\r\n<b>Version 2</b>: faster start")]
    if "--restart" in flags:
        lines.append("RestartMode=Restart")
    if "--programs" in flags:
        main_files += [("pelora-helper", b"\x7fELF helper"), ("run.sh", b"#!/bin/sh\nexit 0\n"),
                       ("marked.bin", b"marked by the index")]
    for n, (name, data) in enumerate(main_files, 1):
        stated_crc = crc(data) ^ 1 if "--bad-crc" in flags and n == 1 else crc(data)
        mark = "|x" if name == "marked.bin" else ""
        lines.append("File_%d=%d|%d|||%s%s" % (n, len(data), stated_crc, escape(name), mark))
        put(app_local, name.replace("\\", "/"), data)
        expected.append("%s%s|%d|%d" % (app_root, name.replace("\\", "/"), len(data), crc(data)))
    if "--missing" in flags:
        lines.append("File_9=5|1|||not-there.txt")
    if "--evil" in flags:
        evil = b"should never be written\n"
        lines.append("File_8=%d|%d|||..\\..\\evil.txt" % (len(evil), crc(evil)))
    lines.append("")

    lang = b"Language file line\n" * 5000
    packed = bz2.compress(lang)
    stated = 100 if "--bomb" in flags else len(lang)
    lines += ["[Section_Languages]", "Description=Languages", "Path=" + app_path + "languages\\\\",
              "Compression=bzip2",
              "File_1=%d|%d|%d|%d|de.lng" % (stated, crc(lang), len(packed), crc(packed)), ""]
    put(app_local, "languages/de.lng", packed)
    expected.append("%slanguages/de.lng|%d|%d" % (app_root, len(lang), crc(lang)))

    extra = b"extra sound bytes" * 100
    lines += ["[Section_Extras]", "Description=Extra sounds", "Optional=TRUE",
              "Path={{CommonDir}}quorel\\Pelora\\extras\\",
              "File_1=%d|%d|||chime.wav" % (len(extra), crc(extra)), ""]
    put("commondir", "quorel/Pelora/extras/chime.wav", extra)
    expected.append("common|quorel/Pelora/extras/chime.wav|%d|%d" % (len(extra), crc(extra)))

    if "--desktop-entry" in flags:
        entry = b"[Desktop Entry]\nExec=/tmp/not-pelora\n"
        lines += ["[Section_Desktop]", "Description=Menu entry", "Path={{UserDir}}applications\\",
                  "File_1=%d|%d|||pelora.desktop" % (len(entry), crc(entry)), ""]
        put("userdir", "applications/pelora.desktop", entry)

    os.makedirs(base, exist_ok=True)
    with open(os.path.join(base, "index.dat"), "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")
    print("\n".join(expected))


if __name__ == "__main__":
    main()
