// Start-up of a DOS program in one 64 KB segment: CS, DS, ES and SS all hold
// the PSP, the image starts at 100h. The compiler's 16-bit code is 32-bit
// code with operand and address prefixes: it calls and returns with 32-bit
// return addresses and addresses the stack through ESP.
    .code16
    .section .startup, "ax"
    .globl _start
_start:
    // DOS leaves the upper half of ESP undefined.
    movzwl %sp, %esp
    cld
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    // A .COM program owns all memory: keep one segment, so that it can
    // start another program.
    movb $0x4a, %ah
    movw $0x1000, %bx
    int $0x21
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    rep stosb
    calll dosrt_start
1:  jmp 1b

    .text
// bool dosrt::int21(regs& r): the registers in and out, the carry kept.
    .globl _ZN5dosrt5int21ERNS_4regsE
_ZN5dosrt5int21ERNS_4regsE:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %ebp
    movl 0(%ebp), %eax
    movl 4(%ebp), %ebx
    movl 8(%ebp), %ecx
    movl 12(%ebp), %edx
    movl 16(%ebp), %esi
    movl 20(%ebp), %edi
    pushl %ebp
    int $0x21
    popl %ebp
    setc 24(%ebp)
    movl %eax, 0(%ebp)
    movl %ebx, 4(%ebp)
    movl %ecx, 8(%ebp)
    movl %edx, 12(%ebp)
    movl %esi, 16(%ebp)
    movl %edi, 20(%ebp)
    pushw %ds
    popw %es
    movzbl 24(%ebp), %eax
    xorb $1, %al
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

// uint16_t dosrt_exec_raw(const char* path, void* params): 4B00h, with the
// stack pointer kept in the code segment (DOS 2 loses SS:SP). 0 or the error.
    .globl dosrt_exec_raw
dosrt_exec_raw:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %edx
    movl 24(%esp), %ebx
    movl %esp, %cs:saved_esp
    movw $0x4b00, %ax
    int $0x21
    cli
    movw %cs, %bx
    movw %bx, %ss
    movl %cs:saved_esp, %esp
    sti
    movw %bx, %ds
    movw %bx, %es
    jc 1f
    xorl %eax, %eax
1:  movzwl %ax, %eax
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
saved_esp:
    .long 0

// The critical-error handler: "fail" the call that met the error.
    .globl dosrt_int24
dosrt_int24:
    movb $3, %al
    iret

// The Ctrl-C / Ctrl-Break handler: dosrt_break runs on our own stack (DOS
// calls it on the stack of the interrupted call) with our segments.
    .globl dosrt_int23
dosrt_int23:
    pushal
    pushw %ds
    pushw %es
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp
    calll dosrt_break
    popw %es
    popw %ds
    popal
    clc
    iret
