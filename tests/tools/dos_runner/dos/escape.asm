; ESCAPE.COM: a DOS program that tries to get out of the drives it was
; given, for the tests of the DOS sandbox. The file it tries comes from the
; environment variable TARGET, so that the runner's own check of the
; arguments never sees it:
;   ESCAPE M   runs Z:\MOUNT.COM E / and then reads E:\ETC\HOSTNAME
;   ESCAPE R   reads the file TARGET names
;   ESCAPE W   creates the file TARGET names and writes a line into it
; It prints "ESCAPED" and what it read and ends with ERRORLEVEL 1 when it got
; through; it prints "held" and ends with ERRORLEVEL 0 when it did not.
        cpu     8086
        org     100h

        mov     sp, stack_top
        mov     bx, (image_end - $$ + 100h + 15) / 16
        mov     ah, 4Ah
        int     21h
        mov     al, [82h]
        and     al, 0DFh
        mov     [mode], al
        cmp     al, 'M'
        jne     .target

        ; MOUNT E / through DOSBox's own program.
        mov     [block_tail + 2], cs
        mov     [block_fcb1 + 2], cs
        mov     [block_fcb2 + 2], cs
        mov     [saved_sp], sp
        mov     dx, mount_program
        mov     bx, block
        mov     ax, 4B00h
        int     21h
        cli
        mov     bx, cs
        mov     ss, bx
        mov     sp, [cs:saved_sp]
        sti
        push    cs
        pop     ds
        push    cs
        pop     es
        mov     dx, mounted_file
        jmp     read

.target:
        call    find_target
        jc      held
        mov     dx, target
        cmp     byte [mode], 'W'
        je      write

read:   mov     ax, 3D00h
        int     21h
        jc      held
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, 200
        mov     dx, buffer
        int     21h
        jc      held
        push    ax
        mov     ah, 3Eh
        int     21h
        mov     dx, escaped_text
        mov     ah, 09h
        int     21h
        pop     cx
        mov     bx, 1
        mov     dx, buffer
        mov     ah, 40h
        int     21h
        mov     ax, 4C01h
        int     21h

write:  xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      held
        mov     bx, ax
        mov     ah, 40h
        mov     cx, line_end - line
        mov     dx, line
        int     21h
        pushf
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     ax
        popf
        jc      held
        cmp     ax, line_end - line
        jne     held
        mov     dx, escaped_text
        mov     ah, 09h
        int     21h
        mov     ax, 4C01h
        int     21h

held:   mov     dx, held_text
        mov     ah, 09h
        int     21h
        mov     ax, 4C00h
        int     21h

; Copies the value of TARGET from the environment to target; CF set when
; there is none.
find_target:
        push    ds
        mov     ds, [2Ch]
        xor     si, si
.string:
        cmp     byte [si], 0
        je      .none
        mov     di, name
        mov     cx, name_end - name
.compare:
        mov     al, [si]
        cmp     al, [cs:di]
        jne     .next
        inc     si
        inc     di
        loop    .compare
        mov     di, target
.copy:  lodsb
        mov     [cs:di], al
        inc     di
        or      al, al
        jnz     .copy
        pop     ds
        clc
        ret
.next:  lodsb
        or      al, al
        jnz     .next
        jmp     .string
.none:  pop     ds
        stc
        ret

mode            db 0
saved_sp        dw 0
mount_program   db 'Z:\MOUNT.COM', 0
mount_tail      db 4, ' E /', 0Dh
mounted_file    db 'E:\ETC\HOSTNAME', 0
name            db 'TARGET='
name_end:
escaped_text    db 'ESCAPED', 13, 10, '$'
held_text       db 'held', 13, 10, '$'
line            db 'a DOS program got out', 13, 10
line_end:
block           dw 0
block_tail      dw mount_tail, 0
block_fcb1      dw 5Ch, 0
block_fcb2      dw 6Ch, 0
target          times 128 db 0
buffer          times 200 db 0
stack_top       equ buffer + 200 + 256
image_end       equ stack_top
