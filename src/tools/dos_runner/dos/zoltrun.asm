; ZOLTRUN.COM: the DOS runner's helper inside the emulator, the DOS side of
; one DOS session.
;
;   ZOLTRUN.COM REQUESTFILE
;
; The helper runs the programs that the runner asks for, one after the other
; in the same machine, so that a resident program one of them leaves behind
; serves the next. It reads REQUESTFILE (on the runner's own drive of the
; emulator) over and over; each time the runner has put a new request there
; (atomically, by a rename), it carries it out and writes the result file;
; then it waits for the next. A request is
;
;   +0  "ZR"                  the mark
;   +2  word                  the request's number; a number not seen last
;                             time makes it new
;   +4  byte                  "R": run a program; "Q": end the helper
;   +5  byte                  0
;   +6  dword                 the BIOS tick count to set (ticks since
;                             midnight), FFFFFFFFh = leave the clock
;   +10 word, byte, byte      the date to set: year, day, month (year 0 =
;                             leave it)
;   +14 the current drive's letter (one byte), then for each drive a string
;       "X\FOLDER" (ASCIIZ, the drive's current folder) and an empty string;
;       then, each ASCIIZ unless said otherwise:
;       the program (a full DOS path); its command tail (a count byte, the
;       bytes, 0Dh); the file for standard input ("" = as the helper has
;       it); the file for standard output ("" = as the helper has it); the
;       file for standard error ("" = as the helper has it, "=" = the same
;       file as standard output, so that the two keep their order); the
;       result file; the environment file; the screen file ("" = no screen).
;
; The environment file holds the program's environment block as DOS keeps
; it ("NAME=VALUE" strings, each ended by a NUL, and one more NUL).
;
; For a request the helper sets the clock, changes to each drive's folder
; and then to the current drive, copies the environment into a memory block
; of its own, redirects the three standard handles (INT 21h 46h, as COMMAND
; does), clears the text screen when a screen file is named, starts the
; program with the tail exactly as given (INT 21h 4B00h), and puts
; everything back. When a screen file is named and the program wrote nothing
; to its standard output, the text screen it left is written there: a byte
; with the columns, a byte with the rows, then each cell's character and
; attribute. The result file holds, a line each: the request's number; the
; program's return code in decimal (or, when a step failed before the
; program ran, a letter and the DOS error number: "D 15" drive, "F 3"
; folder, "E 8" environment, "I 2" input, "O 5" output, "P 2" program); how
; it ended (INT 21h 4Dh: 0 normally, 1 by Ctrl+C, 2 by a critical error, 3
; resident); "1" when the screen file was written, else "0"; the current
; drive's letter; then each drive of the request with the folder it has now
; ("C:\WORK").
;
; Between requests the helper reads the request file without pause for
; about half a second, so that a request that follows at once is taken at
; once, and after that once per timer tick (HLT until the next interrupt).
; The runner holds the whole emulator still between requests, so neither
; costs the host anything then.
;
; Nothing of the program, its folder or its arguments passes through the
; emulator's command line, so every byte (Shift-JIS included) arrives as the
; runner wrote it. Without its request file the helper ends with 255.
        cpu     8086
        org     100h

BUFFER_SIZE     equ 4096
TEXT_SIZE       equ 2560
SPIN_TICKS      equ 9               ; about half a second of timer ticks

start:
        mov     sp, stack_top
        ; A .COM program owns all memory: keep only this image.
        mov     bx, (image_end - $$ + 100h + 15) / 16
        mov     ah, 4Ah
        int     21h

        ; The request file's name: the first word of our own tail.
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
        mov     [request_name], si
        mov     ax, 3D00h           ; it must be there at the start
        mov     dx, si
        int     21h
        jc      no_request
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
        call    ticks_now
        mov     [idle_since], ax

main_loop:
        call    read_request
        jc      .idle
        cmp     byte [buffer + 4], 'Q'
        je      .quit
        call    run_request
        call    ticks_now
        mov     [idle_since], ax
        jmp     main_loop
.idle:  call    ticks_now
        sub     ax, [idle_since]
        cmp     ax, SPIN_TICKS
        jb      main_loop
        sti
        hlt
        jmp     main_loop
.quit:  mov     ax, 4C00h
        int     21h
no_request:
        mov     ax, 4CFFh
        int     21h

; AX = the low word of the BIOS tick count.
ticks_now:
        push    ds
        mov     ax, 40h
        mov     ds, ax
        mov     ax, [6Ch]
        pop     ds
        ret

; Reads the request file into the buffer. CF clear when it holds a request
; that was not carried out yet.
read_request:
        mov     ax, 3D00h
        mov     dx, [request_name]
        int     21h
        jc      .old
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
        jc      .old
        cmp     ax, 14
        jb      .old
        cmp     word [buffer], 'ZR'
        jne     .old
        mov     ax, [buffer + 2]
        cmp     ax, [last_number]
        je      .old
        mov     [last_number], ax
        clc
        ret
.old:   stc
        ret

run_request:
        ; The fields, all taken apart before anything is done, so that a
        ; failing step can still write its result.
        mov     si, buffer + 14
        lodsb
        and     al, 0DFh
        sub     al, 'A'
        mov     [drive], al
        mov     [drives], si
.drives:
        cmp     byte [si], 0
        je      .drives_end
        call    skip_asciiz
        jmp     .drives
.drives_end:
        inc     si
        mov     [program], si
        call    skip_asciiz
        mov     [tail], si
        mov     [block_tail], si
        mov     al, [si]
        xor     ah, ah
        add     si, ax
        add     si, 2
        mov     [input], si
        call    skip_asciiz
        mov     [output], si
        call    skip_asciiz
        mov     [error], si
        call    skip_asciiz
        mov     [result], si
        call    skip_asciiz
        mov     [environment], si
        call    skip_asciiz
        mov     [screen], si
        call    skip_asciiz

        mov     byte [failed], 0
        mov     byte [code], 0
        mov     byte [kind], 0
        mov     byte [wrote], 0
        mov     byte [screen_taken], '0'
        mov     word [block], 0
        mov     word [saved], -1
        mov     word [saved + 2], -1
        mov     word [saved + 4], -1

        ; The clock and the date.
        mov     ax, [buffer + 6]
        mov     dx, [buffer + 8]
        cmp     dx, 0FFFFh
        je      .date
        push    ds
        mov     bx, 40h
        mov     ds, bx
        cli
        mov     [6Ch], ax
        mov     [6Eh], dx
        mov     byte [70h], 0
        sti
        pop     ds
.date:  mov     cx, [buffer + 10]
        jcxz    .folders
        mov     dx, [buffer + 12]
        mov     ah, 2Bh
        int     21h

        ; Each drive's folder, then the current drive. Only the current
        ; drive's folder must be there.
.folders:
        mov     si, [drives]
.folder:
        cmp     byte [si], 0
        je      .current
        mov     dl, [si]
        and     dl, 0DFh
        sub     dl, 'A'
        push    dx
        mov     ah, 0Eh
        int     21h
        mov     dx, si
        inc     dx
        mov     ah, 3Bh
        int     21h
        pop     dx
        jnc     .folder_next
        cmp     dl, [drive]
        jne     .folder_next
        mov     bl, 'F'
        jmp     fail
.folder_next:
        call    skip_asciiz
        jmp     .folder
.current:
        mov     dl, [drive]
        mov     ah, 0Eh
        int     21h
        mov     ah, 19h
        int     21h
        cmp     al, [drive]
        je      .environment
        mov     ax, 15
        mov     bl, 'D'
        jmp     fail

        ; The environment: read from its file into a block of its own size.
.environment:
        mov     ax, 3D00h
        mov     dx, [environment]
        int     21h
        jc      .env_fail
        mov     bx, ax
        mov     ax, 4202h          ; its size: seek to the end
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      .env_close
        or      dx, dx
        jnz     .env_big
        cmp     ax, 32768
        ja      .env_big
        mov     [env_size], ax
        mov     ax, 4200h
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      .env_close
        push    bx
        mov     bx, [env_size]
        add     bx, 15
        mov     cl, 4
        shr     bx, cl
        mov     ah, 48h
        int     21h
        pop     bx
        jc      .env_close
        mov     [block], ax
        push    ds
        mov     ds, ax
        mov     ah, 3Fh
        mov     cx, [cs:env_size]
        xor     dx, dx
        int     21h
        pop     ds
        jc      .env_close
        mov     ah, 3Eh
        int     21h
        jmp     .redirect
.env_big:
        mov     ax, 8
.env_close:
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     ax
.env_fail:
        mov     bl, 'E'
        jmp     fail

        ; The standard handles: the helper's own kept, then redirected.
.redirect:
        xor     bx, bx
        mov     di, saved
.save:  mov     ah, 45h
        int     21h
        jc      .save_next
        mov     [di], ax
.save_next:
        inc     di
        inc     di
        inc     bx
        cmp     bx, 3
        jb      .save

        mov     si, [input]
        cmp     byte [si], 0
        je      .output
        mov     dx, si
        mov     ax, 3D00h
        int     21h
        jnc     .input_open
        mov     bl, 'I'
        jmp     fail
.input_open:
        mov     bx, ax
        xor     cx, cx
        mov     ah, 46h
        int     21h
        mov     ah, 3Eh
        int     21h

.output:
        mov     si, [output]
        cmp     byte [si], 0
        je      .error
        mov     dx, si
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jnc     .output_open
        mov     bl, 'O'
        jmp     fail
.output_open:
        mov     bx, ax
        mov     cx, 1
        mov     ah, 46h
        int     21h
        mov     si, [error]
        cmp     word [si], '='     ; "=" and its NUL
        jne     .output_close
        mov     cx, 2
        mov     ah, 46h
        int     21h
.output_close:
        mov     ah, 3Eh
        int     21h

.error:
        mov     si, [error]
        cmp     byte [si], 0
        je      .screen
        cmp     word [si], '='
        je      .screen
        mov     dx, si
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jnc     .error_open
        mov     bl, 'O'
        jmp     fail
.error_open:
        mov     bx, ax
        mov     cx, 2
        mov     ah, 46h
        int     21h
        mov     ah, 3Eh
        int     21h

        ; A clear text screen, so that what is left on it is the program's.
.screen:
        mov     si, [screen]
        cmp     byte [si], 0
        je      .start
        mov     ax, 0003h
        int     10h

        ; The two file control blocks, parsed from the tail as COMMAND does.
.start: mov     si, [tail]
        inc     si
        mov     di, fcb1
        mov     ax, 2901h
        int     21h
        mov     di, fcb2
        mov     ax, 2901h
        int     21h

        mov     ax, [block]
        mov     [block_env], ax
        mov     [block_tail + 2], cs
        mov     [block_fcb1 + 2], cs
        mov     [block_fcb2 + 2], cs
        mov     [saved_sp], sp
        mov     dx, [program]
        mov     bx, block_env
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
        jnc     .ran
        mov     bl, 'P'
        jmp     fail
.ran:   mov     ah, 4Dh
        int     21h
        mov     [code], al
        mov     [kind], ah

        ; Whether the program wrote anything to its standard output: where
        ; the redirected handle 1 stands now.
        mov     si, [output]
        cmp     byte [si], 0
        je      finish
        mov     ax, 4201h
        mov     bx, 1
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      finish
        or      ax, dx
        jz      finish
        mov     byte [wrote], 1
        jmp     finish

; A step failed before the program ran: BL the step's letter, AX the DOS
; error number.
fail:   mov     [failed], bl
        mov     [fail_error], ax

finish:
        ; The helper's own handles back.
        xor     cx, cx
        mov     si, saved
.restore:
        mov     bx, [si]
        cmp     bx, -1
        je      .restore_next
        push    cx
        mov     ah, 46h
        int     21h
        mov     ah, 3Eh
        int     21h
        pop     cx
.restore_next:
        inc     si
        inc     si
        inc     cx
        cmp     cx, 3
        jb      .restore

        mov     ax, [block]
        or      ax, ax
        jz      .screen
        mov     es, ax
        mov     ah, 49h
        int     21h
        push    cs
        pop     es

        ; The text screen, for a program that wrote nothing through DOS.
.screen:
        cmp     byte [failed], 0
        jne     .result
        cmp     byte [wrote], 0
        jne     .result
        mov     si, [screen]
        cmp     byte [si], 0
        je      .result
        call    save_screen

        ; The result.
.result:
        mov     di, text
        mov     ax, [last_number]
        call    put_number
        call    put_newline
        mov     al, [failed]
        or      al, al
        jz      .code
        stosb
        mov     al, ' '
        stosb
        mov     ax, [fail_error]
        call    put_number
        jmp     .kind
.code:  mov     al, [code]
        xor     ah, ah
        call    put_number
.kind:  call    put_newline
        mov     al, [kind]
        xor     ah, ah
        call    put_number
        call    put_newline
        mov     al, [screen_taken]
        stosb
        call    put_newline
        mov     ah, 19h
        int     21h
        add     al, 'A'
        stosb
        call    put_newline
        ; Each drive of the request with its folder now.
        mov     si, [drives]
.where: cmp     byte [si], 0
        je      .write
        mov     dl, [si]
        and     dl, 0DFh
        push    si
        mov     al, dl
        stosb
        mov     ax, '\' * 256 + ':'
        stosw
        mov     si, di
        sub     dl, 'A' - 1
        mov     ah, 47h
        int     21h
        jnc     .where_end
        mov     byte [di - 1], '?'     ; "X:?": not known
        mov     byte [di], 0
.where_end:
        cmp     byte [di], 0
        je      .where_next
        inc     di
        jmp     .where_end
.where_next:
        call    put_newline
        pop     si
        call    skip_asciiz
        jmp     .where
.write: mov     cx, di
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

; Writes the text screen to the screen file when the screen is in a text
; mode (0-3, 7); sets screen_taken.
save_screen:
        mov     ah, 0Fh
        int     10h
        cmp     al, 3
        jbe     .text
        cmp     al, 7
        jne     .done
.text:  mov     [screen_columns], ah
        mov     cx, 0B800h
        cmp     al, 7
        jne     .segment
        mov     cx, 0B000h
.segment:
        mov     [screen_segment], cx
        push    ds
        mov     ax, 40h
        mov     ds, ax
        mov     al, [84h]           ; rows - 1 (0 on an old BIOS)
        mov     dx, [4Eh]           ; the shown page's start
        pop     ds
        inc     al
        cmp     al, 1
        ja      .rows
        mov     al, 25
.rows:  mov     [screen_rows], al
        mov     [screen_offset], dx
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, [screen]
        int     21h
        jc      .done
        mov     bx, ax
        mov     ah, 40h
        mov     cx, 2
        mov     dx, screen_columns
        int     21h
        mov     al, [screen_columns]
        mul     byte [screen_rows]
        shl     ax, 1
        mov     cx, ax
        mov     dx, [screen_offset]
        push    ds
        mov     ds, [screen_segment]
        mov     ah, 40h
        int     21h
        pop     ds
        mov     ah, 3Eh
        int     21h
        mov     byte [screen_taken], '1'
.done:  ret

; SI past the next NUL.
skip_asciiz:
        lodsb
        or      al, al
        jnz     skip_asciiz
        ret

; AX as decimal text at DI; DI after it.
put_number:
        mov     bx, 10
        xor     cx, cx
.divide:
        xor     dx, dx
        div     bx
        push    dx
        inc     cx
        or      ax, ax
        jnz     .divide
.digit: pop     ax
        add     al, '0'
        stosb
        loop    .digit
        ret

put_newline:
        mov     ax, 0A0Dh
        stosw
        ret

request_name    dw 0
last_number     dw 0
idle_since      dw 0
drive           db 0
failed          db 0
fail_error      dw 0
code            db 0
kind            db 0
wrote           db 0
screen_taken    db '0'
screen_columns  db 0
screen_rows     db 0
screen_segment  dw 0
screen_offset   dw 0
env_size        dw 0
block           dw 0
drives          dw 0
program         dw 0
tail            dw 0
input           dw 0
output          dw 0
error           dw 0
result          dw 0
environment     dw 0
screen          dw 0
saved           dw -1, -1, -1
saved_sp        dw 0
block_env       dw 0                ; the environment's segment
block_tail      dw 0, 0
block_fcb1      dw fcb1, 0
block_fcb2      dw fcb2, 0
fcb1            times 37 db 0
fcb2            times 37 db 0

file_end:
; The request buffer, the result text and the stack lie past the file's end.
buffer    equ file_end + (file_end - $$) % 2
text      equ buffer + BUFFER_SIZE
stack_top equ text + TEXT_SIZE + 512
image_end equ stack_top
