#!/usr/bin/env python3
"""Writes a C++ source of call stubs that load shared libraries on first use.

For every function a library exports (its default version, names matching
the pattern), the stub is a hidden function of that name: the first call
asks zvr_lazy_resolve (src/platform/lazy_library.cpp) to dlopen the library
by its SONAME and look the name up, keeps the address in the stub's slot and
jumps there with the caller's arguments untouched; later calls jump through
the slot at once. Only x86-64 System V. What the stubs hold of each library
is the hidden object zvr_lazy_<GROUP>_<n>_descriptor (a t_lazy_library; n
counts the libraries from 0), through which the program also finds the
library's objects; zvr_lazy_<GROUP>_libraries lists the group's descriptors,
ended by a null.

  lazy_library_stubs.py OUT.cpp GROUP PATTERN NM READELF LIBRARY.so...
"""
import re
import subprocess
import sys


def soname_of(readelf, library):
    text = subprocess.run([readelf, "-d", library], check=True, capture_output=True, text=True).stdout
    m = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", text)
    if not m:
        sys.exit(f"lazy_library_stubs: {library} has no SONAME")
    return m.group(1)


def functions_of(nm, library, pattern):
    text = subprocess.run([nm, "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    names = []
    for line in text.splitlines():
        fields = line.split()
        if len(fields) != 3 or fields[1] not in ("T", "i"):
            continue
        name, at, version = fields[2].partition("@")
        # An older version of a name ("name@V1") beside its default ("name@@V2").
        if at and not version.startswith("@"):
            continue
        if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name) and re.match(pattern, name):
            names.append(name)
    return sorted(set(names))


def stubs(group, index, soname, names):
    lib = f"zvr_lazy_{group}_{index}"
    out = []
    offsets, blob = [], ""
    for name in names:
        offsets.append(len(blob.encode()))
        blob += name + "\0"
    out.append(f'  .section .rodata\n{lib}_soname: .asciz "{soname}"\n')
    out.append(f"{lib}_names:\n")
    for name in names:
        out.append(f'  .asciz "{name}"\n')
    out.append(f"  .p2align 2\n{lib}_offsets:\n")
    for offset in offsets:
        out.append(f"  .long {offset}\n")
    out.append(f"  .bss\n  .p2align 3\n{lib}_slots: .zero {8 * len(names)}\n")
    out.append(f"  .section .data.rel.ro.local,\"aw\"\n  .p2align 3\n"
               f"  .globl {lib}_descriptor\n  .hidden {lib}_descriptor\n{lib}_descriptor:\n"
               f"  .quad {lib}_soname, {lib}_names, {lib}_offsets, {lib}_slots\n")
    out.append("  .text\n")
    for i, name in enumerate(names):
        out.append(
            f"  .p2align 4\n  .globl {name}\n  .hidden {name}\n  .type {name}, @function\n{name}:\n"
            f"  movq {lib}_slots+{8 * i}(%rip), %r11\n  testq %r11, %r11\n  jz 1f\n  jmpq *%r11\n"
            f"1:\n  pushq ${i}\n  leaq {lib}_descriptor(%rip), %r11\n  jmp zvr_lazy_{group}_enter\n"
            f"  .size {name}, .-{name}\n")
    return "".join(out)


# Stack on entry: the slot index, then the caller's return address. Every
# argument register is kept across the resolver, which returns the address.
ENTER = r"""
  .text
  .p2align 4
  .type zvr_lazy_GROUP_enter, @function
zvr_lazy_GROUP_enter:
  pushq %rdi
  pushq %rsi
  pushq %rdx
  pushq %rcx
  pushq %r8
  pushq %r9
  pushq %rax
  subq $136, %rsp
  movdqu %xmm0, 0(%rsp)
  movdqu %xmm1, 16(%rsp)
  movdqu %xmm2, 32(%rsp)
  movdqu %xmm3, 48(%rsp)
  movdqu %xmm4, 64(%rsp)
  movdqu %xmm5, 80(%rsp)
  movdqu %xmm6, 96(%rsp)
  movdqu %xmm7, 112(%rsp)
  movq %r11, %rdi
  movq 192(%rsp), %rsi
  call zvr_lazy_resolve@PLT
  movq %rax, %r11
  movdqu 0(%rsp), %xmm0
  movdqu 16(%rsp), %xmm1
  movdqu 32(%rsp), %xmm2
  movdqu 48(%rsp), %xmm3
  movdqu 64(%rsp), %xmm4
  movdqu 80(%rsp), %xmm5
  movdqu 96(%rsp), %xmm6
  movdqu 112(%rsp), %xmm7
  addq $136, %rsp
  popq %rax
  popq %r9
  popq %r8
  popq %rcx
  popq %rdx
  popq %rsi
  popq %rdi
  addq $8, %rsp
  jmpq *%r11
  .size zvr_lazy_GROUP_enter, .-zvr_lazy_GROUP_enter
"""


def main():
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    out_path, group, pattern, nm, readelf = sys.argv[1:6]
    seen = set()
    parts = [ENTER.replace("GROUP", group)]
    for index, library in enumerate(sys.argv[6:]):
        names = [n for n in functions_of(nm, library, pattern) if n not in seen]
        seen.update(names)
        parts.append(stubs(group, index, soname_of(readelf, library), names))
    count = len(sys.argv) - 6
    parts.append(f"  .section .data.rel.ro.local,\"aw\"\n  .p2align 3\n"
                 f"  .globl zvr_lazy_{group}_libraries\n  .hidden zvr_lazy_{group}_libraries\n"
                 f"zvr_lazy_{group}_libraries:\n" +
                 "".join(f"  .quad zvr_lazy_{group}_{i}_descriptor\n" for i in range(count)) + "  .quad 0\n")
    text = "".join(parts)
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("// Generated by cmake/lazy_library_stubs.py: call stubs of " +
                  ", ".join(sys.argv[6:]) + ".\n")
        out.write("#if !defined(__x86_64__)\n#error lazy library stubs are written for x86-64\n#endif\n")
        out.write('asm(R"zvr(\n' + text + '\n  .section .note.GNU-stack,"",@progbits\n  .text\n)zvr");\n')


if __name__ == "__main__":
    main()
