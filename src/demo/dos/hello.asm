; HELLO.COM: the demo's DOS program, run in the DOS emulator.
; It prints a line, writes the file C:\HELLO.TXT and ends with ERRORLEVEL 7
; (1 when the file cannot be written).
        cpu     8086
        org     100h

        mov     dx, greeting
        mov     ah, 09h                 ; print to standard output
        int     21h

        mov     ah, 3Ch                 ; create C:\HELLO.TXT
        xor     cx, cx
        mov     dx, file_name
        int     21h
        jc      failed
        mov     bx, ax
        mov     ah, 40h
        mov     cx, contents_length
        mov     dx, contents
        int     21h
        jc      failed
        mov     ah, 3Eh
        int     21h

        mov     ax, 4C07h               ; end with ERRORLEVEL 7
        int     21h

failed: mov     ax, 4C01h
        int     21h

greeting        db      'Hello from DOS: HELLO.COM runs in the DOS emulator.', 13, 10, '$'
file_name       db      'C:\HELLO.TXT', 0
contents        db      'HELLO.COM wrote this file on drive C.', 13, 10
contents_length equ     $ - contents
