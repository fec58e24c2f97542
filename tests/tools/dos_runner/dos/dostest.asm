; DOSTEST.COM: small DOS behaviours for the tests of the DOS runner, one
; letter as the first word of its tail:
;   E        writes "out one" to standard output, "err two" to standard
;            error, then "out three" to standard output
;   F        copies standard input to standard output until its end (at
;            most 64 KB), then writes "[end of input]" (or "[no end]"
;            when 64 KB came and the input went on)
;   S        writes "Straight to the screen 日本" into the text screen
;            (row 3) and nothing through DOS
;   B        writes 128 KB of text lines to standard output
;   W        waits about five seconds (91 timer ticks), then writes "waited"
;   C PATH   changes to PATH's drive and folder ("D:\BIN") and ends
        cpu     8086
        org     100h

        mov     al, [82h]
        and     al, 0DFh
        cmp     al, 'E'
        je      both_outputs
        cmp     al, 'F'
        je      filter
        cmp     al, 'S'
        je      screen
        cmp     al, 'B'
        je      big
        cmp     al, 'W'
        je      wait_ticks
        cmp     al, 'C'
        je      change
        mov     ax, 4C02h
        int     21h

both_outputs:
        mov     bx, 1
        mov     dx, out_one
        mov     cx, err_two - out_one
        call    write
        mov     bx, 2
        mov     dx, err_two
        mov     cx, out_three - err_two
        call    write
        mov     bx, 1
        mov     dx, out_three
        mov     cx, out_end - out_three
        call    write
        jmp     done

filter: xor     bp, bp                  ; 512-byte blocks read so far
.read:  cmp     bp, 128
        jae     .no_end
        xor     bx, bx
        mov     ah, 3Fh
        mov     cx, 512
        mov     dx, buffer
        int     21h
        jc      .end
        or      ax, ax
        jz      .end
        mov     cx, ax
        mov     bx, 1
        call    write
        inc     bp
        jmp     .read
.end:   mov     dx, end_text
        mov     cx, no_end_text - end_text
        jmp     .say
.no_end:
        mov     dx, no_end_text
        mov     cx, texts_end - no_end_text
.say:   mov     bx, 1
        call    write
        jmp     done

screen: mov     ax, 0B800h
        mov     es, ax
        mov     di, 3 * 160
        mov     si, screen_text
        mov     ah, 07h
.cell:  lodsb
        or      al, al
        jz      done
        stosw
        jmp     .cell

big:    mov     bp, 2048
.line:  mov     bx, 1
        mov     dx, big_line
        mov     cx, big_line_end - big_line
        call    write
        dec     bp
        jnz     .line
        jmp     done

wait_ticks:
        xor     ah, ah
        int     1Ah
        mov     bx, dx
.tick:  xor     ah, ah
        int     1Ah
        sub     dx, bx
        cmp     dx, 91
        jb      .tick
        mov     bx, 1
        mov     dx, waited
        mov     cx, waited_end - waited
        call    write
        jmp     done

change: mov     si, 83h                 ; past " C"
.blank: lodsb
        cmp     al, ' '
        je      .blank
        cmp     al, 0Dh
        je      done
        dec     si
        mov     dl, [si]
        and     dl, 0DFh
        sub     dl, 'A'
        mov     ah, 0Eh
        int     21h
        mov     dx, si
        add     dx, 2
        mov     di, dx
.end_of_path:
        cmp     byte [di], 0Dh
        je      .cut
        cmp     byte [di], ' '
        je      .cut
        inc     di
        jmp     .end_of_path
.cut:   mov     byte [di], 0
        mov     ah, 3Bh
        int     21h
        jmp     done

; Writes CX bytes at DX to handle BX.
write:  mov     ah, 40h
        int     21h
        ret

done:   mov     ax, 4C00h
        int     21h

out_one         db 'out one', 13, 10
err_two         db 'err two', 13, 10
out_three       db 'out three', 13, 10
out_end:
end_text        db '[end of input]', 13, 10
no_end_text     db '[no end]', 13, 10
texts_end:
screen_text     db 'Straight to the screen ', 93h, 0FAh, 96h, 7Bh, 0
big_line        db 'A line of the big output: sixty-four bytes long with its CR LF', 13, 10
big_line_end:
waited          db 'waited', 13, 10
waited_end:
buffer          times 512 db 0
