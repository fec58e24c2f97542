; MOUSE.COM: the demo's mouse driver, a resident DOS program: ADDDRV records it
; from the device list, and the DOS session runs it before the next DOS
; program of the batch. It says so, and stays resident.
        cpu     8086
        org     100h

        mov     dx, loaded
        mov     ah, 09h
        int     21h
        mov     dx, (resident_end - $$ + 100h + 15) / 16
        mov     ax, 3100h
        int     21h
resident_end:

loaded  db      'MOUSE.COM: the demo mouse driver stays resident.', 13, 10, '$'
