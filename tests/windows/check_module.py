#!/usr/bin/python3
"""Reads the Windows VST3 module from outside, as a host or an installer sees it: a 64-bit DLL in
the bundle's x86_64-win folder, the three VST3 entry points and nothing else exported, only
Windows system DLLs imported, and the version resource.

usage: check_module.py "<build>/OruVeranto_artefacts/Release/VST3/ORU Veranto.vst3"
Needs Debian's python3-pefile. Exit status 1 lists every failed check.
"""
import os
import sys

import pefile

PRODUCT = "ORU Veranto"
EXPECTED_EXPORTS = {"GetPluginFactory", "InitDll", "ExitDll"}
EXPECTED_STRINGS = {
    "CompanyName": "Velmorand",
    "ProductName": PRODUCT,
    "FileDescription": PRODUCT,
    "FileVersion": "1.0.0",
    "ProductVersion": "1.0.0",
}
EXPECTED_FIXED_VERSION = (1, 0, 0, 0)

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


def check(bundle):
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

    strings = version_strings(pe)
    for key, value in EXPECTED_STRINGS.items():
        expect(strings.get(key) == value, "version resource %s is %r, expected %r" % (key, strings.get(key), value))

    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if expect(fixed, "no fixed version information"):
        f = fixed[0]
        file_version = split_version(f.FileVersionMS, f.FileVersionLS)
        product_version = split_version(f.ProductVersionMS, f.ProductVersionLS)
        expect(file_version == EXPECTED_FIXED_VERSION, "fixed file version %s" % (file_version,))
        expect(product_version == EXPECTED_FIXED_VERSION, "fixed product version %s" % (product_version,))
        expect(f.FileType == VFT_DLL, "fixed file type %d, expected VFT_DLL" % f.FileType)

    return failures


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    failures = check(sys.argv[1])
    for f in failures:
        print("check_module: FAIL: " + f)
    if failures:
        sys.exit(1)
    print("check_module: ok (PE32+ x64 DLL; exports %s; system imports only; version resource)"
          % ", ".join(sorted(EXPECTED_EXPORTS)))


if __name__ == "__main__":
    main()
