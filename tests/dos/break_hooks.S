// The launcher's Ctrl-C: a timer hook counts the ticks of the run and, at
// the tick asked for, types Ctrl-C into the BIOS keyboard buffer (ASCII 03h,
// scan code 2Eh) and arms the break; the int 21h hook then does at the next
// call of the program what DOS does with BREAK ON when it finds Ctrl-C at
// the entry of a call: it issues int 23h with the caller's registers and
// stack, and goes on with the call if the handler returns. DOSBox's own DOS
// checks for no Ctrl-C. Before the break the hook looks for a staged file
// (SX??????.TMP) in the current directory, on a DTA of its own.
//
// The launcher's faults: the int 21h hook also fails, once it has let skip
// of them pass, every call of one function (AH) on one handle (BX): with the
// carry set and the DOS error in AX, or, for the error 0, as a call that
// moved no byte (a write to a full disk), without the carry.
    .code16
    .data
    .globl launch_old21, launch_old1c, launch_ticks, launch_hit, launch_hit_ah
    .globl launch_hit_staged
    .globl launch_fault_on, launch_fault_ah, launch_fault_bx, launch_fault_skip, launch_fault_err
launch_fault_on:
    .byte 0
launch_fault_ah:
    .byte 0
launch_fault_bx:
    .word 0
launch_fault_skip:
    .word 0
launch_fault_err:
    .word 0
launch_old21:
    .long 0
launch_old1c:
    .long 0
launch_ticks:
    .word 0
launch_armed:
    .byte 0
launch_hit:
    .byte 0
launch_hit_ah:
    .byte 0
launch_hit_staged:
    .byte 0
launch_pattern:
    .asciz "SX??????.TMP"
launch_dta:
    .space 64

    .text
    .globl launch_int1c
launch_int1c:
    cmpw $0, %cs:launch_ticks
    je 1f
    decw %cs:launch_ticks
    jnz 1f
    pushw %ds
    pushw %ax
    pushw %bx
    movw $0x40, %ax
    movw %ax, %ds
    movw 0x1c, %bx
    leaw 2(%bx), %ax
    cmpw 0x82, %ax
    jb 2f
    movw 0x80, %ax
2:  cmpw 0x1a, %ax
    je 3f
    movw $0x2e03, (%bx)
    movw %ax, 0x1c
3:  popw %bx
    popw %ax
    popw %ds
    movb $1, %cs:launch_armed
1:  ljmp *%cs:launch_old1c

// Calls the int 21h behind the hook.
#define DOS pushfw; lcall *%cs:launch_old21

    .globl launch_int21
launch_int21:
    cmpb $0, %cs:launch_fault_on
    je 4f
    cmpb %cs:launch_fault_ah, %ah
    jne 4f
    cmpw %cs:launch_fault_bx, %bx
    jne 4f
    cmpw $0, %cs:launch_fault_skip
    je 5f
    decw %cs:launch_fault_skip
    jmp 4f
    // The caller's flags lie above its return address: IP, CS, FLAGS.
5:  pushw %bp
    movw %sp, %bp
    movw %cs:launch_fault_err, %ax
    cmpw $0, %ax
    je 6f
    orw $1, 6(%bp)
    jmp 7f
6:  andw $0xfffe, 6(%bp)
7:  popw %bp
    iret
4:  cmpb $0, %cs:launch_armed
    jne 2f
1:  ljmp *%cs:launch_old21
2:  cmpb $0x4c, %ah
    je 1b
    // The launcher's own calls take no break: only the program's.
    pushw %ax
    pushw %bx
    movb $0x62, %ah
    DOS
    movw %cs, %ax
    cmpw %ax, %bx
    popw %bx
    popw %ax
    je 1b
    movb $0, %cs:launch_armed
    movb $1, %cs:launch_hit
    movb %ah, %cs:launch_hit_ah
    pushal
    pushw %ds
    pushw %es
    movb $0x2f, %ah
    DOS
    pushw %es
    pushw %bx
    movw %cs, %ax
    movw %ax, %ds
    movw $launch_dta, %dx
    movb $0x1a, %ah
    DOS
    movw $launch_pattern, %dx
    xorw %cx, %cx
    movb $0x4e, %ah
    DOS
    setnc %cs:launch_hit_staged
    popw %dx
    popw %ds
    movb $0x1a, %ah
    DOS
    popw %es
    popw %ds
    popal
    int $0x23
    jmp 1b
