#!/usr/bin/python3
"""Reads the Windows VST3 module from outside, as a host or an installer sees it: a 64-bit DLL in
the bundle's x86_64-win folder, the three VST3 entry points and nothing else exported, only
Windows system DLLs imported, and the version resource. With --installer, the installer too: a
64-bit program carrying the same version resource.

usage: check_module.py --version 1.0.0 "<build>/OruVeranto_artefacts/Release/VST3/ORU Veranto.vst3"
                       [--installer ORU-Veranto-1.0.0-win64-setup.exe]
Needs Debian's python3-pefile. Exit status 1 lists every failed check.
"""
import argparse
import os
import sys

import pefile

PRODUCT = "ORU Veranto"
EXPECTED_EXPORTS = {"GetPluginFactory", "InitDll", "ExitDll"}

# DLLs every 64-bit Windows installation has. A MinGW runtime (libstdc++-6, libgcc_s_seh-1,
# libwinpthread-1) or a codec DLL (zlib1, libpng16) here means a musician's machine cannot load it.
SYSTEM_DLLS = {
    "advapi32", "bcrypt", "comctl32", "comdlg32", "crypt32", "d2d1", "d3d11", "dwmapi", "dwrite",
    "dxgi", "gdi32", "imm32", "kernel32", "msvcrt", "ole32", "oleaut32", "opengl32", "rpcrt4",
    "secur32", "setupapi", "shell32", "shlwapi", "user32", "uxtheme", "version", "winhttp",
    "wininet", "winmm", "ws2_32", "wsock32",
}

IMAGE_FILE_MACHINE_AMD64 = 0x8664
PE32_PLUS_MAGIC = 0x20B
VFT_APP = 1
VFT_DLL = 2


def dll_is_system(name):
    base = name.lower()
    if base.endswith(".dll"):
        base = base[:-4]
    return base in SYSTEM_DLLS or base.startswith("api-ms-win-")


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode()] = value.decode()
    return strings


def split_version(ms, ls):
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def expected_strings(version):
    return {
        "CompanyName": "Velmorand",
        "ProductName": PRODUCT,
        "FileDescription": PRODUCT,
        "FileVersion": version,
        "ProductVersion": version,
    }


def fixed_version(version):
    parts = [int(p) for p in version.split(".")]
    return tuple(parts + [0] * (4 - len(parts)))


def check_version_resource(pe, version, file_type, expect):
    strings = version_strings(pe)
    for key, value in expected_strings(version).items():
        expect(strings.get(key) == value, "version resource %s is %r, expected %r" % (key, strings.get(key), value))

    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if expect(fixed, "no fixed version information"):
        f = fixed[0]
        file_version = split_version(f.FileVersionMS, f.FileVersionLS)
        product_version = split_version(f.ProductVersionMS, f.ProductVersionLS)
        expect(file_version == fixed_version(version), "fixed file version %s" % (file_version,))
        expect(product_version == fixed_version(version), "fixed product version %s" % (product_version,))
        expect(f.FileType == file_type, "fixed file type %d, expected %d" % (f.FileType, file_type))


def check_installer(installer, version, expect):
    pe = pefile.PE(installer)
    expect(pe.FILE_HEADER.Machine == IMAGE_FILE_MACHINE_AMD64, "installer: machine is 0x%x, not x64" % pe.FILE_HEADER.Machine)
    expect(pe.OPTIONAL_HEADER.Magic == PE32_PLUS_MAGIC, "installer: not a PE32+ image")
    expect(pe.is_exe(), "installer: not a program")
    expect(os.path.basename(installer) == "ORU-Veranto-%s-win64-setup.exe" % version,
           "installer named %s" % os.path.basename(installer))
    check_version_resource(pe, version, VFT_APP, lambda ok, message: expect(ok, "installer: " + message))


def check(bundle, version, installer):
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)
        return condition

    module = os.path.join(bundle, "Contents", "x86_64-win", PRODUCT + ".vst3")
    if not expect(os.path.basename(bundle.rstrip("/")) == PRODUCT + ".vst3", "bundle is not named \"%s.vst3\"" % PRODUCT) \
            or not expect(os.path.isfile(module), "no module at " + module):
        return failures

    pe = pefile.PE(module)
    expect(pe.FILE_HEADER.Machine == IMAGE_FILE_MACHINE_AMD64, "machine is 0x%x, not x64" % pe.FILE_HEADER.Machine)
    expect(pe.OPTIONAL_HEADER.Magic == PE32_PLUS_MAGIC, "not a PE32+ image")
    expect(pe.is_dll(), "not a DLL")

    exports = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    names = {s.name.decode() for s in exports.symbols if s.name} if exports else set()
    unnamed = [s.ordinal for s in exports.symbols if not s.name] if exports else []
    forwarded = [s.name.decode() for s in exports.symbols if s.forwarder] if exports else []
    expect(names == EXPECTED_EXPORTS, "exports %s, expected exactly %s" % (sorted(names), sorted(EXPECTED_EXPORTS)))
    expect(not unnamed, "exports by ordinal only: %s" % unnamed)
    expect(not forwarded, "forwarded exports: %s" % forwarded)

    imported = [i.dll.decode() for i in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    imported += [i.dll.decode() for i in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
    foreign = sorted({d for d in imported if not dll_is_system(d)})
    expect(imported, "imports nothing (import table not parsed?)")
    expect(not foreign, "imports non-system DLLs: %s" % foreign)

    check_version_resource(pe, version, VFT_DLL, expect)
    if installer:
        check_installer(installer, version, expect)
    return failures


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("bundle")
    parser.add_argument("--version", required=True)
    parser.add_argument("--installer")
    args = parser.parse_args()
    failures = check(args.bundle, args.version, args.installer)
    for f in failures:
        print("check_module: FAIL: " + f)
    if failures:
        sys.exit(1)
    print("check_module: ok (PE32+ x64 DLL; exports %s; system imports only; version resource%s)"
          % (", ".join(sorted(EXPECTED_EXPORTS)), "; the installer's the same" if args.installer else ""))


if __name__ == "__main__":
    main()
