| The music: waveforms and drums computed at start-up, and a sequencer run
| from the vertical blank that plays bass, arpeggio, lead and drums on the
| four Paula channels by DMA. Included by main.s; a6 = CUSTOM.

        .equ    SILENCE, SAMPLES+0x0000         | 8 bytes of nothing
        .equ    SAW64, SAMPLES+0x0010           | one cycle each
        .equ    PULSE32, SAMPLES+0x0050
        .equ    LEAD32, SAMPLES+0x0070
        .equ    KICK, SAMPLES+0x0100
        .equ    KICK_LEN, 3072
        .equ    SNARE, SAMPLES+0x0D00
        .equ    SNARE_LEN, 2560
        .equ    HAT, SAMPLES+0x1700
        .equ    HAT_LEN, 1024
        .equ    DRUM_PERIOD, 160                | 22.2 kHz
        .equ    CH_BASS, 0                      | left
        .equ    CH_ARP, 1                       | right
        .equ    CH_LEAD, 2                      | right
        .equ    CH_DRUMS, 3                     | left

init_samples:
        lea     SILENCE,a0
        clr.l   (a0)+
        clr.l   (a0)+
        lea     SAW64,a0                | saw: -128 .. 124
        moveq   #0,d0
1:      move.w  d0,d1
        lsl.w   #2,d1
        subi.w  #128,d1
        move.b  d1,(a0)+
        addq.w  #1,d0
        cmpi.w  #64,d0
        blo.s   1b
        lea     PULSE32,a0              | 25 % pulse, no DC
        moveq   #31,d0
2:      moveq   #-32,d1
        cmpi.w  #24,d0
        blo.s   3f
        moveq   #96,d1
3:      move.b  d1,(a0)+
        dbra    d0,2b
        lea     LEAD32,a0               | half saw, half square
        moveq   #0,d0
4:      move.w  d0,d1
        lsl.w   #3,d1
        subi.w  #128,d1
        moveq   #64,d2
        cmpi.w  #16,d0
        blo.s   5f
        moveq   #-64,d2
5:      add.w   d2,d1
        asr.w   #1,d1
        move.b  d1,(a0)+
        addq.w  #1,d0
        cmpi.w  #32,d0
        blo.s   4b

        | Kick: a sine falling from 180 Hz to 45 Hz, decaying. Phase and step
        | in 16.16 over the 1024-entry sine.
        lea     KICK,a0
        lea     SINE,a1
        moveq   #0,d3
        move.l  #544968,d4
        move.l  #127<<16,d5
        move.w  #KICK_LEN-1,d7
10:     move.l  d3,d0
        swap    d0
        andi.w  #1023,d0
        move.w  (a1,d0.w*2),d0
        move.l  d5,d2
        lsr.l   #8,d2
        muls.w  d2,d0
        moveq   #22,d1
        asr.l   d1,d0
        move.b  d0,(a0)+
        add.l   d4,d3
        move.l  d4,d0
        moveq   #10,d1
        lsr.l   d1,d0
        sub.l   d0,d4
        cmpi.l  #136242,d4
        bhs.s   11f
        move.l  #136242,d4
11:     move.l  d5,d0
        moveq   #10,d1
        lsr.l   d1,d0
        sub.l   d0,d5
        dbra    d7,10b

        | Snare: a 190 Hz tone and noise, each decaying.
        lea     SNARE,a0
        moveq   #0,d3
        move.l  #0x12345678,d6          | noise state
        move.l  #153<<16,d4             | tone level
        move.l  #204<<16,d5             | noise level
        move.w  #SNARE_LEN-1,d7
12:     move.l  d3,d0
        swap    d0
        andi.w  #1023,d0
        move.w  (a1,d0.w*2),d0
        asr.w   #7,d0                   | tone -128..128
        move.l  d4,d1
        swap    d1
        muls.w  d1,d0
        move.l  d0,a2
        bsr.w   noise                   | d0 = -128..127
        move.l  d5,d1
        swap    d1
        muls.w  d1,d0
        add.l   a2,d0
        asr.l   #8,d0
        bsr.w   clamp
        move.b  d0,(a0)+
        addi.l  #575244,d3
        move.l  d4,d0
        moveq   #9,d1
        lsr.l   d1,d0
        sub.l   d0,d4
        move.l  d5,d0
        moveq   #10,d1
        lsr.l   d1,d0
        sub.l   d0,d5
        dbra    d7,12b

        | Hi-hat: differenced noise, decaying fast.
        lea     HAT,a0
        moveq   #0,d3                   | previous noise
        move.l  #255<<16,d5
        move.w  #HAT_LEN-1,d7
13:     bsr.w   noise
        move.w  d0,d2
        sub.w   d3,d0
        move.w  d2,d3
        asr.w   #1,d0
        move.l  d5,d1
        swap    d1
        muls.w  d1,d0
        asr.l   #8,d0
        bsr.w   clamp
        move.b  d0,(a0)+
        move.l  d5,d0
        lsr.l   #8,d0
        sub.l   d0,d5
        dbra    d7,13b
        rts

| Xorshift noise in d6; d0 = its top byte, signed. Trashes d1.
noise:  move.l  d6,d0
        moveq   #13,d1
        lsl.l   d1,d0
        eor.l   d0,d6
        move.l  d6,d0
        moveq   #17,d1
        lsr.l   d1,d0
        eor.l   d0,d6
        move.l  d6,d0
        lsl.l   #5,d0
        eor.l   d0,d6
        move.l  d6,d0
        rol.l   #8,d0
        ext.w   d0
        ext.l   d0
        rts

clamp:  cmpi.l  #127,d0
        ble.s   1f
        moveq   #127,d0
1:      cmpi.l  #-127,d0
        bge.s   2f
        moveq   #-127,d0
2:      rts

| ---------------------------------------------------------------------------
| The sequencer.
init_music:
        move.l  #tune_a,mus_tune
        bra.s   restart_tune

| M: the other tune, when TW2 brought one.
switch_tune:
        tst.l   tune_b
        beq.s   9f
        move.w  #0x000F,DMACON(a6)
        bchg    #0,STATUS+ST_TUNE
        move.l  #tune_a,mus_tune
        btst    #0,STATUS+ST_TUNE
        beq.s   restart_tune
        move.l  tune_b,mus_tune
restart_tune:
        movea.l mus_tune,a0
        move.w  TUNE_SPEED(a0),d0
        subq.w  #1,d0
        move.w  d0,mus_tick             | the first tick plays row 0
        clr.w   mus_row
        clr.w   mus_bar
        clr.w   mus_wait
        move.l  TUNE_MELODY(a0),mus_mel
        lea     ch_vol,a0
        clr.l   (a0)+
        clr.l   (a0)+
9:      rts

music_tick:
        movea.l mus_tune,a5
        tst.w   fix_drums
        beq.s   1f
        clr.w   fix_drums               | the drum plays once: silence after it
        move.l  #SILENCE,AUD0LC+CH_DRUMS*16(a6)
        move.w  #4,AUD0LC+CH_DRUMS*16+AUDLEN(a6)
1:      clr.w   trig
        addq.w  #1,mus_tick
        move.w  mus_tick,d0
        cmp.w   TUNE_SPEED(a5),d0
        blo.s   2f
        clr.w   mus_tick
        bsr.w   do_row
2:      bsr.w   update_channels
        move.w  trig,d0
        beq.s   9f
        move.w  d0,DMACON(a6)           | the triggered channels stop
        lea     AUD0LC(a6),a0
        lea     ch_start,a1
        lea     ch_len,a2
        moveq   #0,d1
3:      btst    d1,d0
        beq.s   4f
        move.l  (a1),(a0)
        move.w  (a2),AUDLEN(a0)
4:      lea     16(a0),a0
        addq.l  #4,a1
        addq.l  #2,a2
        addq.w  #1,d1
        cmpi.w  #4,d1
        blo.s   3b
        | Paula needs a moment to see the channel stopped: two lines.
        move.b  VHPOSR(a6),d1
        moveq   #1,d2
5:      cmp.b   VHPOSR(a6),d1
        beq.s   5b
        move.b  VHPOSR(a6),d1
        dbra    d2,5b
        ori.w   #0x8000,d0
        move.w  d0,DMACON(a6)
        btst    #CH_DRUMS,d0
        beq.s   9f
        st      fix_drums
9:      rts

| One row of the tune at a5.
do_row: addq.l  #1,STATUS+ST_ROWS
        move.w  mus_row,d0
        bne.s   1f
        move.w  mus_bar,d1              | a new bar: its chord
        add.w   d1,d1
        movea.l TUNE_CHORDS(a5),a0
        moveq   #0,d2
        move.b  (a0,d1.w),d2
        move.w  d2,mus_root
        move.b  1(a0,d1.w),d2
        move.w  d2,mus_kind
1:      moveq   #15,d7
        sub.w   d0,d7                   | the row's bit in the masks

        move.w  TUNE_BASSMASK(a5),d1
        btst    d7,d1
        beq.s   2f
        move.w  mus_root,d0
        move.w  TUNE_BASSOCT(a5),d1
        btst    d7,d1
        beq.s   3f
        addi.w  #12,d0
3:      moveq   #CH_BASS,d1
        move.l  #SAW64,d2
        moveq   #32,d3
        move.l  #(44<<24)+(26<<8),d4    | start volume, sustain
        move.w  #0x0180,d5              | decay per frame
        bsr.w   trigger

2:      move.w  TUNE_ARPMASK(a5),d1
        btst    d7,d1
        beq.s   4f
        move.w  mus_root,d0
        addi.w  #12,d0
        move.w  d0,arp_note
        clr.w   arp_step
        moveq   #CH_ARP,d1
        move.l  #PULSE32,d2
        moveq   #16,d3
        move.l  #(42<<24)+(20<<8),d4
        move.w  #0x0100,d5
        bsr.w   trigger

4:      tst.w   mus_wait                | lead
        bne.s   7f
        movea.l mus_mel,a0
        cmpi.b  #SONG_END,(a0)
        bne.s   5f
        movea.l TUNE_MELODY(a5),a0
5:      moveq   #0,d0
        move.b  (a0)+,d0
        move.b  (a0)+,mus_wait+1
        move.l  a0,mus_mel
        tst.w   d0
        beq.s   6f
        clr.w   vib
        moveq   #CH_LEAD,d1
        move.l  #LEAD32,d2
        moveq   #16,d3
        move.l  #(60<<24)+(44<<8),d4
        moveq   #0x40,d5
        bsr.w   trigger
        bra.s   7f
6:      clr.w   ch_sus+CH_LEAD*2        | a rest: the note fades
        move.w  #0x0300,ch_decay+CH_LEAD*2
7:      subq.w  #1,mus_wait

        movea.l TUNE_DRUMS(a5),a0       | drums
        move.w  mus_bar,d0
        andi.w  #3,d0
        cmpi.w  #3,d0
        bne.s   8f
        movea.l TUNE_FILL(a5),a0
8:      adda.w  mus_row,a0
        move.b  (a0),d0
        moveq   #CH_DRUMS,d1
        move.w  #DRUM_PERIOD,drum_period
        cmpi.b  #0x4B,d0                | K
        bne.s   10f
        move.l  #KICK,d2
        move.w  #KICK_LEN/2,d3
        move.l  #(58<<24)+(58<<8),d4
        bra.s   12f
10:     cmpi.b  #0x53,d0                | S
        bne.s   11f
        move.l  #SNARE,d2
        move.w  #SNARE_LEN/2,d3
        move.l  #(44<<24)+(44<<8),d4
        bra.s   12f
11:     cmpi.b  #0x48,d0                | H
        bne.s   13f
        move.l  #HAT,d2
        move.w  #HAT_LEN/2,d3
        move.l  #(22<<24)+(22<<8),d4
12:     moveq   #0,d5
        moveq   #0,d0
        bsr.w   trigger

13:     move.w  mus_row,d0              | next row
        addq.w  #1,d0
        andi.w  #15,d0
        move.w  d0,mus_row
        bne.s   14f
        move.w  mus_bar,d0
        addq.w  #1,d0
        cmp.w   TUNE_BARS(a5),d0
        blo.s   15f
        moveq   #0,d0
15:     move.w  d0,mus_bar
14:     rts

| Starts note d0 on channel d1: sample d2 of d3 words, volume d4 (start in
| bits 31-24, sustain in bits 15-8), decay d5 per frame.
trigger:
        move.w  d1,d6
        add.w   d6,d6
        lea     ch_note,a1
        move.w  d0,(a1,d6.w)
        lea     ch_len,a1
        move.w  d3,(a1,d6.w)
        lea     ch_decay,a1
        move.w  d5,(a1,d6.w)
        lea     ch_sus,a1
        move.w  d4,(a1,d6.w)
        swap    d4
        lea     ch_vol,a1
        move.w  d4,(a1,d6.w)
        lea     ch_start,a1
        move.l  d2,(a1,d6.w*2)
        move.w  trig,d6
        bset    d1,d6
        move.w  d6,trig
        rts

| Every frame: volume envelopes, the arpeggio, the lead's vibrato, and the
| periods and volumes into Paula (0 for muted channels).
update_channels:
        lea     ch_vol,a0
        lea     ch_decay,a1
        lea     ch_sus,a2
        moveq   #3,d7
1:      move.w  (a0),d0
        sub.w   (a1)+,d0
        bcs.s   2f
        cmp.w   (a2),d0
        bhs.s   3f
2:      move.w  (a2),d0
3:      move.w  d0,(a0)+
        addq.l  #2,a2
        dbra    d7,1b

        lea     periods-2(pc),a1        | note 1 is the first entry
        move.w  ch_note+CH_BASS*2,d0
        move.w  (a1,d0.w*2),AUD0LC+CH_BASS*16+AUDPER(a6)

        move.w  mus_kind,d0             | arpeggio: a chord tone per frame
        mulu.w  #3,d0
        add.w   arp_step,d0
        lea     arp_offsets(pc),a0
        move.b  (a0,d0.w),d0
        ext.w   d0
        add.w   arp_note,d0
        move.w  (a1,d0.w*2),AUD0LC+CH_ARP*16+AUDPER(a6)
        move.w  arp_step,d0
        addq.w  #1,d0
        cmpi.w  #3,d0
        blo.s   4f
        moveq   #0,d0
4:      move.w  d0,arp_step

        move.w  ch_note+CH_LEAD*2,d0    | lead: vibrato after ten frames
        move.w  (a1,d0.w*2),d1
        addq.w  #1,vib
        cmpi.w  #10,vib
        blo.s   5f
        move.w  vib,d0
        mulu.w  #40,d0
        andi.w  #1023,d0
        lea     SINE,a0
        move.w  (a0,d0.w*2),d0
        muls.w  d1,d0
        moveq   #20,d2
        asr.l   d2,d0
        add.w   d0,d1
5:      move.w  d1,AUD0LC+CH_LEAD*16+AUDPER(a6)
        move.w  drum_period,AUD0LC+CH_DRUMS*16+AUDPER(a6)

        lea     ch_vol,a0
        lea     AUD0LC+AUDVOL(a6),a1
        move.b  STATUS+ST_MUTE,d1
        moveq   #0,d2
6:      move.w  (a0)+,d0
        lsr.w   #8,d0
        btst    d2,d1
        beq.s   7f
        moveq   #0,d0
7:      move.w  d0,(a1)
        lea     16(a1),a1
        addq.w  #1,d2
        cmpi.w  #4,d2
        blo.s   6b
        rts

periods:                                | C-1 .. B-3
        .word   856,808,762,720,678,640,604,570,538,508,480,453
        .word   428,404,381,360,339,320,302,285,269,254,240,226
        .word   214,202,190,180,170,160,151,143,135,127,120,113
arp_offsets:                            | minor, major, sus4, minor 7
        .byte   0,3,7, 0,4,7, 0,5,7, 0,3,10
        .balign 2

| ---------------------------------------------------------------------------
| Tune A, "Ember": A minor, Am F C G Am F G E.
        .balign 2
tune_a: .word   6, 8
        .long   tune_a_chords
        .word   0xABAB, 0x2222          | bass rows, octave-up rows
        .word   0x8888                  | arpeggio restarts
        .long   tune_a_melody
        .long   tune_a_drums
        .long   tune_a_fill
tune_a_chords:
        .byte   A1,MINOR, F1,MAJOR, C1,MAJOR, G1,MAJOR
        .byte   A1,MINOR, F1,MAJOR, G1,MAJOR, E1,MAJOR
tune_a_melody:
        .byte   E3,4, C3,2, A2,2, B2,4, C3,4
        .byte   A2,2, C3,2, F3,4, E3,4, C3,4
        .byte   G2,4, C3,2, E3,2, G3,4, E3,4
        .byte   D3,6, B2,2, G2,4, REST,4
        .byte   A3,4, G3,2, E3,2, C3,4, E3,4
        .byte   F3,4, E3,2, C3,2, A2,4, C3,4
        .byte   D3,4, B2,2, G2,2, B2,4, D3,4
        .byte   E3,4, Gs2,4, B2,4, E3,2, REST,2
        .byte   SONG_END
tune_a_drums:
        .ascii  "K.H.S.H.K.K.S.HH"
tune_a_fill:
        .ascii  "K.H.S.H.K.S.SSSS"
        .balign 2

        .data
        .balign 4
mus_tune:       .long   0
mus_mel:        .long   0
ch_start:       .space  16
mus_tick:       .word   0
mus_row:        .word   0
mus_bar:        .word   0
mus_wait:       .word   0
mus_root:       .word   0
mus_kind:       .word   0
arp_note:       .word   13
arp_step:       .word   0
vib:            .word   0
trig:           .word   0
fix_drums:      .word   0
drum_period:    .word   DRUM_PERIOD
ch_note:        .word   1,1,1,1
ch_len:         .space  8
ch_vol:         .space  8               | 8.8
ch_decay:       .space  8
ch_sus:         .space  8
        .text
