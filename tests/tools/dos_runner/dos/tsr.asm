; TSR.COM: stays resident on interrupt vector 61h (one of those left to user
; programs), its handler preceded by a mark that FINDTSR.COM looks for.
        cpu     8086
        org     100h

        jmp     install
mark    db      'ZOLTTSR!'
handler:
        iret
resident_end:

install:
        mov     ax, 2561h
        mov     dx, handler
        int     21h
        mov     dx, installed
        mov     ah, 09h
        int     21h
        mov     dx, (resident_end - $$ + 100h + 15) / 16
        mov     ax, 3100h
        int     21h

installed db 'TSR.COM stays resident on INT 61h', 13, 10, '$'
