// The code every delayed import of one DLL jumps to at its first call: it
// binds the import and goes on into it. binutils' own copy keeps only the
// integer argument registers across the binding, so a float argument in
// XMM0-XMM3 (GdipCreateMatrix2's elements, GdipCreateFont's size) reached
// the DLL overwritten by the loader. This one keeps those four as well.
// RAX holds the import's address slot on entry. DELAY_LIBRARY names the
// delay-import library's symbols, as dlltool derives them from its file name.
#define JOIN_(a, b) a##b
#define JOIN(a, b) JOIN_(a, b)
#define TAIL_MERGE JOIN(__tailMerge_, DELAY_LIBRARY)
#define DESCRIPTOR JOIN(__DELAY_IMPORT_DESCRIPTOR_, DELAY_LIBRARY)

    .text
    .globl TAIL_MERGE
    .def TAIL_MERGE; .scl 2; .type 32; .endef
    .seh_proc TAIL_MERGE
TAIL_MERGE:
    subq $0x98, %rsp
    .seh_stackalloc 0x98
    .seh_endprologue
    movq %rcx, 0x60(%rsp)
    movq %rdx, 0x68(%rsp)
    movq %r8, 0x70(%rsp)
    movq %r9, 0x78(%rsp)
    movdqa %xmm0, 0x20(%rsp)
    movdqa %xmm1, 0x30(%rsp)
    movdqa %xmm2, 0x40(%rsp)
    movdqa %xmm3, 0x50(%rsp)
    movq %rax, %rdx
    leaq DESCRIPTOR(%rip), %rcx
    call __delayLoadHelper2
    movdqa 0x20(%rsp), %xmm0
    movdqa 0x30(%rsp), %xmm1
    movdqa 0x40(%rsp), %xmm2
    movdqa 0x50(%rsp), %xmm3
    movq 0x60(%rsp), %rcx
    movq 0x68(%rsp), %rdx
    movq 0x70(%rsp), %r8
    movq 0x78(%rsp), %r9
    addq $0x98, %rsp
    jmp *%rax
    .seh_endproc
