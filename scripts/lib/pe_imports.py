#!/usr/bin/env python3
"""Lists what a 32-bit Windows program imports, as the loader reads it: the
import table and the delay-import table, one "dll function" line each (DLL
names in lower case; an import by ordinal as "#N"), sorted.

    pe_imports.py PROGRAM.exe
"""
import struct
import sys


def read_image(path):
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit(f"{path}: not a PE image")
    sections_count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x10B:
        raise SystemExit(f"{path}: not a 32-bit image")
    directories = optional + 96
    sections = []
    for i in range(sections_count):
        at = optional + optional_size + 40 * i
        vsize, vaddr, rsize, raddr = struct.unpack_from("<IIII", data, at + 8)
        sections.append((vaddr, max(vsize, rsize), raddr))

    def offset(rva):
        for vaddr, size, raddr in sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raddr
        raise SystemExit(f"{path}: address {rva:#x} lies in no section")

    def directory(index):
        return struct.unpack_from("<II", data, directories + 8 * index)

    def text(rva):
        at = offset(rva)
        return data[at:data.index(b"\0", at)].decode("ascii")

    return data, offset, directory, text


def names(data, offset, text, thunks_rva):
    at = offset(thunks_rva)
    while True:
        thunk = struct.unpack_from("<I", data, at)[0]
        if thunk == 0:
            return
        yield f"#{thunk & 0xFFFF}" if thunk & 0x80000000 else text(thunk + 2)
        at += 4


def imports(path):
    data, offset, directory, text = read_image(path)
    found = set()
    rva, size = directory(1)  # the import table
    at = offset(rva) if size else None
    while at is not None:
        lookup, _, _, name, first = struct.unpack_from("<IIIII", data, at)
        if name == 0:
            break
        dll = text(name).lower()
        found.update(f"{dll} {function}" for function in names(data, offset, text, lookup or first))
        at += 20
    # The delay-import descriptors. The linker does not always enter them in
    # the header's directory (GNU ld leaves it empty for dlltool's
    # delay-import libraries), so they are also looked for where they lie:
    # 32 bytes each, attributes 1 (addresses as RVAs), the RVA of a DLL name,
    # and the RVAs of the module handle, address table and name table.
    rva, size = directory(13)
    starts = set(range(offset(rva), offset(rva) + size, 32)) if size else set()
    for at in range(0, len(data) - 32, 4):
        if struct.unpack_from("<I", data, at)[0] == 1:
            starts.add(at)
    for at in sorted(starts):
        attributes, name, module, table, lookup = struct.unpack_from("<IIIII", data, at)
        try:
            dll = text(name).lower()
            if attributes != 1 or not dll.endswith(".dll") or 0 in (module, table, lookup):
                continue
            found.update(f"{dll} {function}" for function in names(data, offset, text, lookup))
        except (SystemExit, ValueError, UnicodeDecodeError, struct.error):
            continue
    return sorted(found)


if __name__ == "__main__":
    for line in imports(sys.argv[1]):
        print(line)
