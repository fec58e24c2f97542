; ZOLTRUN.COM: the DOS runner's helper inside the emulator.
;
;   ZOLTRUN.COM PARAMETERFILE
;
; The runner writes PARAMETERFILE on its own drive of the emulator:
;   the drive letter of the current drive (one byte), the current folder
;   (ASCIIZ, "\" or "\WORK"), the program (ASCIIZ, a full DOS path), the
;   command tail (a count byte, the bytes, 0Dh), the result file (ASCIIZ)
;   and the environment file (ASCIIZ).
; The environment file holds the program's environment block as DOS keeps
; it ("NAME=VALUE" strings, each ended by a NUL, and one more NUL).
; The helper changes to that drive and folder, copies the environment into
; a memory block of its own, starts the program with the tail exactly as
; given (INT 21h 4B00h) and writes the program's return code as decimal
; text to the result file, then ends with that code. When a step fails
; before the program ran, the result is a letter and the DOS error number
; instead: "D 15" (drive), "F 3" (folder), "E 8" (environment), "P 2"
; (program); without its parameter file the helper ends with 255.
;
; Nothing of the program, its folder or its arguments passes through the
; emulator's command line, so every byte (Shift-JIS included) arrives as the
; runner wrote it.
        cpu     8086
        org     100h

start:
        mov     sp, stack_top
        ; A .COM program owns all memory: keep only this image.
        mov     bx, (image_end - $$ + 100h + 15) / 16
        mov     ah, 4Ah
        int     21h

        ; The parameter file's name: the first word of our own tail.
        mov     si, 81h
        mov     cl, [80h]
        xor     ch, ch
.skip:  jcxz    .named
        cmp     byte [si], ' '
        je      .next
        cmp     byte [si], 9
        jne     .word
.next:  inc     si
        dec     cx
        jmp     .skip
.word:  mov     di, si
.scan:  jcxz    .named
        cmp     byte [di], ' '
        je      .named
        cmp     byte [di], 9
        je      .named
        cmp     byte [di], 0Dh
        je      .named
        inc     di
        dec     cx
        jmp     .scan
.named: mov     byte [di], 0

        mov     ax, 3D00h
        mov     dx, si
        int     21h
        jc      fail_r
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, BUFFER_SIZE
        mov     dx, buffer
        int     21h
        pushf
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     ax
        popf
        jc      fail_r
        cmp     ax, 5
        jb      fail_r_short

        ; The fields, all taken apart before anything is done, so that a
        ; failing step can still write its result.
        mov     si, buffer
        lodsb
        and     al, 0DFh
        sub     al, 'A'
        mov     [drive], al
        mov     [folder], si
        call    skip_asciiz
        mov     [program], si
        call    skip_asciiz
        mov     [tail], si
        mov     [block_tail], si
        mov     al, [si]
        xor     ah, ah
        add     si, ax
        add     si, 2
        mov     [result], si
        call    skip_asciiz
        mov     [environment], si

        ; The current drive and folder.
        mov     dl, [drive]
        mov     ah, 0Eh
        int     21h
        mov     ah, 19h
        int     21h
        cmp     al, [drive]
        jne     fail_d
        mov     dx, [folder]
        mov     ah, 3Bh
        int     21h
        jc      fail_f

        ; The environment: read from its file into a block of its own size.
        mov     ax, 3D00h
        mov     dx, [environment]
        int     21h
        jc      fail_e
        mov     bx, ax
        mov     ax, 4202h          ; its size: seek to the end
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      fail_e_close
        or      dx, dx
        jnz     fail_e_big
        cmp     ax, 32768
        ja      fail_e_big
        mov     [env_size], ax
        mov     ax, 4200h
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      fail_e_close
        push    bx
        mov     bx, [env_size]
        add     bx, 15
        mov     cl, 4
        shr     bx, cl
        mov     ah, 48h
        int     21h
        pop     bx
        jc      fail_e_close
        mov     [block], ax
        push    ds
        mov     ds, ax
        mov     ah, 3Fh
        mov     cx, [cs:env_size]
        xor     dx, dx
        int     21h
        pop     ds
        jc      fail_e_close
        mov     ah, 3Eh
        int     21h

        ; The two file control blocks, parsed from the tail as COMMAND does.
        mov     si, [tail]
        inc     si
        mov     di, fcb1
        mov     ax, 2901h
        int     21h
        mov     di, fcb2
        mov     ax, 2901h
        int     21h

        mov     [block_tail + 2], cs
        mov     [block_fcb1 + 2], cs
        mov     [block_fcb2 + 2], cs
        mov     [saved_sp], sp
        mov     dx, [program]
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
        jc      fail_p

        mov     ah, 4Dh
        int     21h
        mov     [code], al
        mov     di, text
        call    put_decimal
        call    write_result
        mov     al, [code]
        mov     ah, 4Ch
        int     21h

fail_r_short:
        mov     ax, 30
fail_r: mov     bl, 'R'
        jmp     fail
fail_e_big:
        mov     ax, 8
fail_e_close:
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     ax
fail_e: mov     bl, 'E'
        jmp     fail
fail_d: mov     ax, 15
        mov     bl, 'D'
        jmp     fail
fail_f: mov     bl, 'F'
        jmp     fail
fail_p: mov     bl, 'P'
fail:   mov     di, text
        mov     [di], bl
        mov     byte [di + 1], ' '
        add     di, 2
        call    put_decimal
        cmp     bl, 'R'
        je      .quit              ; without parameters there is no result file
        call    write_result
.quit:  mov     ax, 4CFFh
        int     21h

; SI past the next NUL.
skip_asciiz:
        lodsb
        or      al, al
        jnz     skip_asciiz
        ret

; AL as decimal text at DI, then CR LF; DI after it.
put_decimal:
        xor     ah, ah
        mov     cl, 100
        div     cl
        mov     ch, ah
        or      al, al
        jz      .tens
        add     al, '0'
        stosb
        mov     byte [hundreds], 1
.tens:  mov     al, ch
        xor     ah, ah
        mov     cl, 10
        div     cl
        cmp     byte [hundreds], 0
        jne     .puttens
        or      al, al
        jz      .ones
.puttens:
        add     al, '0'
        stosb
.ones:  mov     al, ah
        add     al, '0'
        stosb
        mov     ax, 0A0Dh
        stosw
        ret

; Writes text (up to DI) to the result file.
write_result:
        mov     cx, di
        sub     cx, text
        push    cx
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, [result]
        int     21h
        pop     cx
        jc      .done
        mov     bx, ax
        mov     ah, 40h
        mov     dx, text
        int     21h
        mov     ah, 3Eh
        int     21h
.done:  ret

BUFFER_SIZE equ 1024

drive     db 0
code      db 0
hundreds  db 0
env_size  dw 0
folder    dw 0
environment dw 0
program   dw 0
tail      dw 0
result    dw 0
saved_sp  dw 0
block:
          dw 0                  ; the environment's segment
block_tail dw 0, 0
block_fcb1 dw fcb1, 0
block_fcb2 dw fcb2, 0
fcb1      times 37 db 0
fcb2      times 37 db 0
text      times 16 db 0

text_end:
; The parameter buffer and the stack lie past the file's end.
buffer    equ text_end + (text_end - $$) % 2
stack_top equ buffer + BUFFER_SIZE + 512
image_end equ stack_top
