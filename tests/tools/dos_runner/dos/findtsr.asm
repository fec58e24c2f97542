; FINDTSR.COM: looks for TSR.COM on interrupt vector 61h (its mark just
; before the handler) and ends with ERRORLEVEL 1 when it is there, 0 when
; not.
        cpu     8086
        org     100h

        mov     ax, 3561h
        int     21h                     ; ES:BX = the handler
        sub     bx, mark_end - mark
        mov     di, bx
        mov     si, mark
        mov     cx, mark_end - mark
        cld
        repe    cmpsb
        jne     .absent
        mov     dx, found
        mov     ah, 09h
        int     21h
        mov     ax, 4C01h
        int     21h
.absent:
        mov     dx, absent
        mov     ah, 09h
        int     21h
        mov     ax, 4C00h
        int     21h

mark    db      'ZOLTTSR!'
mark_end:
found   db 'TSR.COM is resident', 13, 10, '$'
absent  db 'TSR.COM is not resident', 13, 10, '$'
