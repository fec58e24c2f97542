; PROBE.COM: a DOS program for the tests of the DOS runner. It prints its
; command tail between "[" and "]", the current drive and folder, then each
; string of its environment on a line of its own, and ends with ERRORLEVEL 3.
; With "K" as the first byte of its tail (" K") it first waits for a key from
; the BIOS (which never comes without a display).
        cpu     8086
        org     100h

        cmp     byte [82h], 'K'
        jne     .tail
        mov     ah, 00h
        int     16h
.tail:  mov     dl, '['
        call    put
        mov     cl, [80h]
        xor     ch, ch
        mov     si, 81h
.each:  jcxz    .closed
        lodsb
        mov     dl, al
        call    put
        dec     cx
        jmp     .each
.closed:
        mov     dl, ']'
        call    put
        call    newline

        mov     ah, 19h                 ; the current drive and folder
        int     21h
        add     al, 'A'
        mov     dl, al
        call    put
        mov     dl, ':'
        call    put
        mov     dl, '\'
        call    put
        mov     si, folder
        xor     dl, dl
        mov     ah, 47h
        int     21h
.fold:  lodsb
        or      al, al
        jz      .env
        mov     dl, al
        call    put
        jmp     .fold

.env:   call    newline
        mov     es, [2Ch]
        xor     si, si
.str:   cmp     byte [es:si], 0
        je      .done
.chr:   mov     dl, [es:si]
        inc     si
        or      dl, dl
        jz      .eol
        call    put
        jmp     .chr
.eol:   call    newline
        jmp     .str
.done:  mov     ax, 4C03h
        int     21h

newline:
        mov     dl, 13
        call    put
        mov     dl, 10
put:    mov     ah, 02h
        int     21h
        ret

folder  times 68 db 0
