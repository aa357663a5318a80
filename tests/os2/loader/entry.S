/* uint32_t os2run_call_entry(uint32_t eip, uint32_t esp, uint32_t module,
 *                            uint32_t environment, uint32_t command_line):
 * calls the program's entry point on its own stack as OS/2 does (the module
 * handle, a reserved 0, the environment and the command line on the stack)
 * and gives what it returns in EAX, its exit status. */
    .text
    .globl os2run_call_entry
os2run_call_entry:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 8(%ebp), %eax
    movl 12(%ebp), %ecx
    movl 16(%ebp), %edx
    movl 20(%ebp), %esi
    movl 24(%ebp), %edi
    movl %esp, %ebx
    movl %ecx, %esp
    pushl %edi
    pushl %esi
    pushl $0
    pushl %edx
    cld
    call *%eax
    movl %ebx, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .section .note.GNU-stack, "", @progbits
