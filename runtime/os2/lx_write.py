#!/usr/bin/env python3
"""Makes an OS/2 LX executable of a program linked by ld.lld with
runtime/os2/os2.ld (a static 32-bit ELF image at 10000h, its relocations
kept with --emit-relocs):

    lx_write.py --imports doscalls.h PROGRAM.elf PROGRAM.EXE

Each loadable segment becomes an object at its own base, with a stack
object after them. OS/2 loads a program at the bases it names, so the
program's own addresses stand as linked and only the calls of the system
need fixups: each relocation against a DOSCALLS function (the names and
ordinals that doscalls.h declares) becomes an import by ordinal. Anything
else that the image would need at load time (another undefined name, a
relocation that is neither a plain 32-bit address nor a call) cannot be
said in an image loaded at its base, and fails the build.

The file: a DOS stub that says the program needs OS/2, the LX header, the
loader section (object table, page map, resident names, entry table), the
fixup section (fixup page table, fixup records, import modules and
procedures), and the pages.
"""
import argparse
import os
import re
import struct
import sys

PAGE = 4096
BASE = 0x10000
OBJECT_ALIGN = 0x10000
STACK_BYTES = 256 * 1024

R_386_NONE, R_386_32, R_386_PC32, R_386_PLT32 = 0, 1, 2, 4
SHT_SYMTAB, SHT_RELA, SHT_REL = 2, 4, 9
SHF_ALLOC = 2
PT_LOAD = 1
PF_X, PF_W = 1, 2

# Object flags: readable, writable, executable, 32-bit.
OBJ_READ, OBJ_WRITE, OBJ_EXEC, OBJ_BIG = 0x1, 0x2, 0x4, 0x2000
# Module flags: no internal fixups (loaded at its base), a text-mode
# program that runs in a window as well as full screen.
MODULE_FLAGS = 0x10 | 0x200
# Fixup source types and the target flag of an import by ordinal.
SRC_OFFSET32, SRC_SELF_RELATIVE32 = 0x07, 0x08
TARGET_IMPORT_ORDINAL = 0x01


class Failure(Exception):
    pass


def read_imports(header):
    """Name -> ordinal of every function that the header declares with a
    'DOSCALLS.<ordinal>' comment."""
    with open(header, encoding="ascii") as f:
        text = f.read()
    found = re.findall(r"\b(Dos\w+)\s*\([^;]*\);\s*//\s*DOSCALLS\.(\d+)", text)
    if not found:
        raise Failure(f"{header} declares no DOSCALLS function")
    return {name: int(ordinal) for name, ordinal in found}


class Elf:
    def __init__(self, data):
        self.data = data
        if data[:4] != b"\x7fELF" or data[4] != 1 or data[5] != 1:
            raise Failure("not a 32-bit little-endian ELF file")
        (e_type, e_machine, _, self.entry, phoff, shoff, _, _, phentsize, phnum, shentsize,
         shnum, shstrndx) = struct.unpack_from("<HHIIIIIHHHHHH", data, 16)
        if e_type != 2 or e_machine != 3:
            raise Failure("not an i386 executable")
        self.segments = [struct.unpack_from("<8I", data, phoff + i * phentsize)
                         for i in range(phnum)]
        self.sections = [struct.unpack_from("<10I", data, shoff + i * shentsize)
                         for i in range(shnum)]
        names = self.sections[shstrndx]
        self.names = [self.string(names[4], s[0]) for s in self.sections]

    def string(self, table_offset, at):
        start = table_offset + at
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def symbols(self):
        for s in self.sections:
            if s[1] == SHT_SYMTAB:
                strtab = self.sections[s[6]][4]
                return [(self.string(strtab, name), value, shndx)
                        for name, value, _, _, _, shndx in
                        (struct.unpack_from("<IIIBBH", self.data, s[4] + i * 16)
                         for i in range(s[5] // 16))]
        raise Failure("no symbol table")

    def relocations(self):
        """(section name, address, type, symbol index) of every relocation
        of an allocated section."""
        for i, s in enumerate(self.sections):
            if s[1] == SHT_RELA:
                raise Failure(f"{self.names[i]}: RELA relocations, which i386 does not use")
            if s[1] != SHT_REL or not self.sections[s[7]][2] & SHF_ALLOC:
                continue
            target = self.names[s[7]]
            for k in range(s[5] // 8):
                offset, info = struct.unpack_from("<II", self.data, s[4] + k * 8)
                yield target, offset, info & 0xFF, info >> 8


class Image:
    """The objects of the program, with what their addresses hold."""

    def __init__(self, elf):
        self.objects = []  # [base, virtual size, flags, bytes]
        for p_type, offset, vaddr, _, filesz, memsz, flags, _ in elf.segments:
            if p_type != PT_LOAD or memsz == 0:
                continue
            if vaddr % OBJECT_ALIGN != 0 or vaddr < BASE:
                raise Failure(f"a segment at {vaddr:#x}: objects start on 64 KB boundaries "
                              f"from {BASE:#x}")
            obj_flags = OBJ_READ | OBJ_BIG
            obj_flags |= OBJ_EXEC if flags & PF_X else 0
            obj_flags |= OBJ_WRITE if flags & PF_W else 0
            self.objects.append([vaddr, memsz, obj_flags,
                                 bytearray(elf.data[offset:offset + filesz])])
        if not self.objects:
            raise Failure("no loadable segment")
        self.objects.sort()
        for (a, size, _, _), (b, _, _, _) in zip(self.objects, self.objects[1:]):
            if a + size > b:
                raise Failure(f"the objects at {a:#x} and {b:#x} overlap")
        last_base, last_size, _, _ = self.objects[-1]
        stack_base = (last_base + last_size + OBJECT_ALIGN - 1) // OBJECT_ALIGN * OBJECT_ALIGN
        self.objects.append([stack_base, STACK_BYTES, OBJ_READ | OBJ_WRITE | OBJ_BIG, bytearray()])

    def find(self, address, length=1):
        """(object index from 0, offset in it) of an address that file bytes hold."""
        for i, (base, _, _, content) in enumerate(self.objects):
            if base <= address and address + length <= base + len(content):
                return i, address - base
        raise Failure(f"{address:#x} is in no object's bytes")

    def word(self, address):
        i, at = self.find(address, 4)
        return struct.unpack_from("<i", self.objects[i][3], at)[0]


def import_fixups(elf, image, imports):
    """(object index, offset, source type, ordinal) of each call of the system.
    Fails on what the image cannot say."""
    symbols = elf.symbols()
    fixups = []
    for section, address, rtype, index in elf.relocations():
        if rtype == R_386_NONE:
            continue
        name, _, shndx = symbols[index]
        where = f"{section}+{address:#x}"
        if rtype not in (R_386_32, R_386_PC32, R_386_PLT32):
            raise Failure(f"{where}: relocation type {rtype} against {name or 'a section'} "
                          f"cannot be said in an LX image loaded at its base")
        if shndx != 0:
            continue  # the program's own address: it stands as linked
        if name not in imports:
            raise Failure(f"{where}: {name} is defined nowhere and is no DOSCALLS "
                          f"function of the imports")
        # The linker resolved the undefined name to 0: what is left in the
        # field is the addend, less the field's own address for a call.
        stored = image.word(address)
        if rtype == R_386_32:
            addend, src = stored, SRC_OFFSET32
        else:
            # A call's field is relative to its end: the addend is -4.
            addend, src = (stored + address + 2**31) % 2**32 - 2**31, SRC_SELF_RELATIVE32
            addend += 4
        if addend != 0:
            raise Failure(f"{where}: {name} plus {addend}, which an import cannot carry")
        obj, at = image.find(address, 4)
        fixups.append((obj, at, src, imports[name]))
    return fixups


def dos_stub():
    """A DOS program that says the program needs OS/2 and ends with status 1;
    its header points at the LX header, which follows it at 80h."""
    message = b"This program needs OS/2.\r\n$"
    code = bytes([0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21,
                  0xB8, 0x01, 0x4C, 0xCD, 0x21]) + message
    size = 0x80
    header = struct.pack("<2s13H", b"MZ", size % 512, (size + 511) // 512, 0, 4, 0x10, 0xFFFF,
                         4, 0x100, 0, 0, 0, 0x40, 0)
    header = header.ljust(0x3C, b"\0") + struct.pack("<I", size)
    return (header + code).ljust(size, b"\0")


def lx_file(elf, image, fixups, module):
    objects = image.objects
    # The page map: each object's pages that hold bytes, in order; the rest
    # of an object (bss, the stack) OS/2 fills with zeros.
    page_map, pages, first_page = [], [], []
    data_at = 0
    for _, _, _, content in objects:
        first_page.append(len(page_map) + 1)
        for at in range(0, len(content), PAGE):
            chunk = bytes(content[at:at + PAGE])
            page_map.append((data_at, len(chunk), 0))
            pages.append(chunk)
            data_at += len(chunk)
    # The fixup records of each page; a field that crosses into the next page
    # is fixed up from there too, at a negative offset.
    records = [b"" for _ in page_map]
    for obj, at, src, ordinal in fixups:
        first = first_page[obj] - 1
        held = (len(objects[obj][3]) + PAGE - 1) // PAGE
        page, offset = at // PAGE, at % PAGE
        for p, from_page in ((page, offset), (page + 1, offset - PAGE)):
            if p == page or (offset + 4 > PAGE and p < held):
                records[first + p] += struct.pack("<BBhBH", src, TARGET_IMPORT_ORDINAL,
                                                  from_page, 1, ordinal)

    object_table = b"".join(struct.pack("<6I", size, base, flags, first_page[i],
                                        (len(content) + PAGE - 1) // PAGE, 0)
                            for i, (base, size, flags, content) in enumerate(objects))
    page_table = b"".join(struct.pack("<IHH", *entry) for entry in page_map)
    name = module.encode("ascii")
    resident_names = bytes([len(name)]) + name + struct.pack("<H", 0) + b"\0"
    entry_table = b"\0"
    fixup_page_table, record_table = b"", b""
    for r in records:
        fixup_page_table += struct.pack("<I", len(record_table))
        record_table += r
    fixup_page_table += struct.pack("<I", len(record_table))
    import_modules = bytes([len(b"DOSCALLS")]) + b"DOSCALLS"
    import_procedures = b"\0"

    header_size = 0xC4
    # The tables follow the header in this order; the offsets are from the header.
    tables = [object_table, page_table, resident_names, entry_table, fixup_page_table,
              record_table, import_modules, import_procedures]
    offsets = [header_size]
    for t in tables:
        offsets.append(offsets[-1] + len(t))
    (object_table_at, page_table_at, resident_names_at, entry_table_at, fixup_page_table_at,
     record_table_at, import_modules_at, import_procedures_at, at) = offsets
    loader_size = fixup_page_table_at - object_table_at
    fixup_size = at - fixup_page_table_at

    stub = dos_stub()
    data_pages_at = (len(stub) + at + PAGE - 1) // PAGE * PAGE  # pages start on a page
    eip_object, eip = image.find(elf.entry)
    if not objects[eip_object][2] & OBJ_EXEC:
        raise Failure(f"the entry point {elf.entry:#x} is not in code")
    data_object = next((i for i, o in enumerate(objects) if o[2] & OBJ_WRITE), 0)

    header = struct.pack(
        "<2sBBIHHII" "IIIII" "IIIIII" "IIIIIIII" "IIIIIIII" "IIIIIIIII" "III",
        b"LX", 0, 0, 0, 2, 1, 0, MODULE_FLAGS,
        len(page_map), eip_object + 1, eip, len(objects), STACK_BYTES,
        PAGE, 0, fixup_size, 0, loader_size, 0,
        object_table_at, len(objects), page_table_at, 0, resident_names_at, 0, resident_names_at,
        entry_table_at,
        0, 0, fixup_page_table_at, record_table_at, import_modules_at, 1,
        import_procedures_at, 0,
        data_pages_at, 0, 0, 0, 0, data_object + 1, 0, 0, 0,
        0, 0, STACK_BYTES)  # instance pages, the heap (16-bit only), the stack
    header = header.ljust(header_size, b"\0")
    out = (stub + header + b"".join(tables)).ljust(data_pages_at, b"\0") + b"".join(pages)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--imports", required=True, help="doscalls.h")
    parser.add_argument("elf")
    parser.add_argument("exe")
    args = parser.parse_args()
    try:
        with open(args.elf, "rb") as f:
            elf = Elf(f.read())
        image = Image(elf)
        fixups = import_fixups(elf, image, read_imports(args.imports))
        module = os.path.splitext(os.path.basename(args.exe))[0].upper()
        out = lx_file(elf, image, fixups, module)
    except (Failure, struct.error, ValueError) as e:
        sys.exit(f"lx_write: {args.elf}: {e}")
    with open(args.exe + ".new", "wb") as f:
        f.write(out)
    os.replace(args.exe + ".new", args.exe)
    code = sum(o[1] for o in image.objects if o[2] & OBJ_EXEC)
    data = sum(len(o[3]) for o in image.objects if o[2] & OBJ_WRITE)
    zero = sum(o[1] - len(o[3]) for o in image.objects[:-1] if o[2] & OBJ_WRITE)
    print(f"-- {os.path.basename(args.exe)}: {len(out)} bytes; code {code}, data {data}, "
          f"bss {zero}, stack {STACK_BYTES}; {len(fixups)} calls of DOSCALLS")


if __name__ == "__main__":
    main()
