| Disassembler corpus: every 68020 integer instruction group and addressing
| mode. Assembled with `as -m68020`; objdump's listing of the raw bytes is the
| expected output for m68k_disassemble. Words the assembler will not produce
| (reserved extension-word combinations, undefined opcodes) are given as .short.

	.text
start:

| ---- addressing modes, as the source of move.l
	move.l	%d3,%d4
	move.l	%a5,%d4
	move.l	(%a0),%d1
	move.l	(%a7),%d1
	move.l	(%a6)+,%d1
	move.l	(%a7)+,%d1
	move.l	-(%a2),%d1
	move.l	-(%sp),%d1
	move.l	(0,%a3),%d1
	move.l	(16,%a3),%d1
	move.l	(-16,%a4),%d1
	move.l	(32767,%a5),%d1
	move.l	(-32768,%fp),%d1
	move.l	(0,%a0,%d0.w),%d1
	move.l	(127,%a1,%d2.l),%d1
	move.l	(-128,%a2,%a3.w*2),%d1
	move.l	(4,%a3,%sp.l*4),%d1
	move.l	(-4,%a4,%fp.w*8),%d1
	move.l	(%a5,%d7.l),%d1
	move.l	(0x1234).w,%d1
	move.l	(0x8000).w,%d1
	move.l	(0xfffe).w,%d1
	move.l	(0x12345678).l,%d1
	move.l	(0x00fc0000).l,%d1
	move.l	(0).l,%d1
	move.l	(.+0x40,%pc),%d1
	move.l	(.-0x40,%pc),%d1
	move.l	(.+2,%pc),%d1
	move.l	(.+0x20,%pc,%d0.w),%d1
	move.l	(.-0x20,%pc,%a1.l*4),%d1
	move.l	#0x12345678,%d1
	move.l	#-1,%d1
	move.l	#0,%d1
	move.w	#0x8000,%d1
	move.w	#0x7fff,%d1
	move.b	#0x80,%d1
	move.b	#0x7f,%d1

| ---- full-format extension words (68020)
	move.l	(0x1234.w,%a0,%d0.w),%d1
	move.l	(0x12345678.l,%a0,%d0.l*2),%d1
	move.l	(-0x1234.l,%a0,%d0.l*2),%d1
	move.l	(0x1234.w,%a1),%d1
	move.l	(0x12345678.l,%a1),%d1
	move.l	(%za0,%d0.l*8),%d1
	move.l	(0x100.w,%za0,%d3.w*4),%d1
	move.l	(0x100.l,%za0),%d1
	move.l	([%a0]),%d1
	move.l	([%a0],0x10),%d1
	move.l	([%a0],0x12345678),%d1
	move.l	([%a0],-2),%d1
	move.l	([0x10,%a0]),%d1
	move.l	([0x10,%a0],0x20),%d1
	move.l	([0x12345678,%a0],0x9abcdef0),%d1
	move.l	([8,%a0,%d0.w*2]),%d1
	move.l	([8,%a0,%d0.w*2],16),%d1
	move.l	([8,%a0,%d0.l*4],0x12345678),%d1
	move.l	([8,%a0],%d0.l*4),%d1
	move.l	([8,%a0],%d0.l*4,16),%d1
	move.l	([8,%a0],%d0.l*4,0x12345678),%d1
	move.l	([-8,%a0],%a2.w,-16),%d1
	move.l	([0x12345678,%za0]),%d1
	move.l	([0x12345678,%za0],4),%d1
	move.l	([0x12345678,%za0,%d1.l]),%d1
	move.l	([0x12345678,%za0],%d1.l,4),%d1
	move.l	([%sp,%d1.l*8],-4),%d1
	move.l	([%fp],%d1.l*8,-4),%d1
	move.l	(.+0x2000,%pc,%d0.l*2),%d1
	move.l	(.-0x2000,%pc,%d0.w),%d1
	move.l	(.+0x100000,%pc),%d1
	move.l	([.+0x40,%pc]),%d1
	move.l	([.+0x40,%pc],%d0.l),%d1
	move.l	([.+0x40,%pc],%d0.l,0x10),%d1
	move.l	([.+0x40,%pc,%d0.l*4],0x10),%d1
	move.l	([0x40,%zpc],%d0.l),%d1
	move.l	([0x40,%zpc]),%d1
	move.l	(0x40,%zpc,%d0.l),%d1
	| reserved or unusual combinations, as raw words
	.short	0x2230, 0x0104			| I/IS=100
	.short	0x2230, 0x0108			| bit 3 set
	.short	0x2230, 0x0100			| bd size 00, no memory indirect
	.short	0x2230, 0x01c0			| base and index suppressed
	.short	0x2230, 0x01d1			| ... with null outer displacement
	.short	0x2230, 0x01d5			| ... post-indexed with index suppressed
	.short	0x2230, 0x0150			| index suppressed, null bd
	.short	0x2230, 0x0e80			| brief format, scale 8, disp -128
	.short	0x223b, 0x01e3, 0x1234, 0x5678, 0x9abc	| zpc, word bd, long od
	.short	0x223b, 0x0121, 0x8000		| pc, negative word bd, null od
	.short	0x223b, 0x0130, 0xffff, 0xfff0	| pc, negative long bd

| ---- addressing modes as destinations
	move.l	%d0,%d7
	move.l	%d0,(%a1)
	move.l	%d0,(%a1)+
	move.l	%d0,-(%a1)
	move.l	%d0,(100,%a1)
	move.l	%d0,(10,%a1,%d2.w*2)
	move.l	%d0,([4,%a1],%d2.l,8)
	move.l	%d0,(0x4000).w
	move.l	%d0,(0xdff180).l
	move.l	(0x10,%a0),(0x20,%a1)
	move.l	([8,%a0],%d0.l*4,16),([0x12345678,%a1,%d1.w],0x7ffe)
	move.l	(.+0x20,%pc,%d0.w),-(%sp)

| ---- data movement
	move.b	%d0,%d1
	move.b	(%a0)+,(%a1)+
	move.b	#1,(0x10,%a2)
	move.w	%a0,%d1
	move.w	(%a0),-(%a1)
	move.w	#-2,(0xbfe001).l
	movea.w	%d0,%a1
	movea.w	#-1,%a2
	movea.w	(0x10,%pc),%a3
	movea.l	%a0,%sp
	movea.l	(%a0)+,%a1
	movea.l	#0x12345678,%fp
	moveq	#0,%d0
	moveq	#127,%d1
	moveq	#-128,%d2
	moveq	#-1,%d7
	movem.w	%d0-%d3/%a0,-(%sp)
	movem.l	%d0-%d7/%a0-%a6,-(%sp)
	movem.l	%d2/%a3,-(%a7)
	movem.l	%d0,-(%a0)
	movem.l	%a7,-(%a0)
	movem.l	(%sp)+,%d0-%d7/%a0-%a6
	movem.l	(%sp)+,%d0/%d2/%d4/%d6/%a1/%a3
	movem.w	(%a0)+,%d7-%a1
	movem.l	%d1-%d2,(%a0)
	movem.l	%d0-%a7,(0x10,%a1)
	movem.l	%d3,(0x10,%a1,%d0.w)
	movem.w	%a0-%a1,(0x1234).w
	movem.l	%d0/%a0,(0x123456).l
	movem.l	(%a0),%d0-%d1
	movem.l	(0x10,%a0),%d5
	movem.w	(0x10,%a0,%d1.l*2),%a5
	movem.l	(.+0x20,%pc),%d0-%d2
	movem.l	(.+0x20,%pc,%d0.w),%a0-%a2
	movem.l	(0x1234).w,%d0/%a7
	.short	0x48e0, 0x0000			| empty register list
	.short	0x4cd8, 0xffff
	movep.w	(0x10,%a0),%d1
	movep.l	(-0x10,%a1),%d2
	movep.w	%d3,(0,%a2)
	movep.l	%d4,(0x7fff,%sp)
	moves.b	(%a0),%d0
	moves.w	%d1,(%a1)+
	moves.l	-(%a2),%a3
	moves.l	%a4,(0x10,%a5)
	moves.b	%d2,(0x12345678).l
	moves.w	(8,%a0,%d0.w),%d5
	movec	%sfc,%d0
	movec	%dfc,%a1
	movec	%cacr,%d2
	movec	%usp,%a3
	movec	%vbr,%d4
	movec	%caar,%d5
	movec	%msp,%a6
	movec	%isp,%sp
	movec	%d0,%sfc
	movec	%a1,%dfc
	movec	%d2,%cacr
	movec	%a3,%usp
	movec	%d4,%vbr
	movec	%d5,%caar
	movec	%a6,%msp
	movec	%sp,%isp
	.short	0x4e7a, 0x0755			| unknown control register
	.short	0x4e7b, 0xc123
	move.l	%a0,%usp
	move.l	%usp,%sp
	move.w	%sr,%d0
	move.w	%sr,(%a0)
	move.w	%sr,(0x10,%a0,%d0.w)
	move.w	%ccr,%d1
	move.w	%ccr,-(%sp)
	move.w	%d0,%ccr
	move.w	#0x1f,%ccr
	move.w	(%a0),%ccr
	move.w	%d0,%sr
	move.w	#0x2700,%sr
	move.w	(%sp)+,%sr
	lea	(%a0),%a1
	lea	(0x10,%a0),%a1
	lea	(-2,%a0,%d0.l*4),%sp
	lea	(0x1234).w,%a2
	lea	(0x123456).l,%a3
	lea	(.+0x100,%pc),%a4
	lea	(.+0x10,%pc,%d0.w),%a5
	lea	([0x10,%a0],%d0.l,4),%a6
	pea	(%a0)
	pea	(0x10,%sp)
	pea	(0x1234).w
	pea	(.+8,%pc)
	pea	(%a1,%d1.l*8)
	exg	%d0,%d1
	exg	%a0,%a1
	exg	%d2,%a3
	exg	%d7,%sp
	swap	%d0
	swap	%d7
	link.w	%a6,#-8
	link.w	%a5,#0x7fff
	link.l	%a6,#-0x10000
	link.l	%a0,#0x12345678
	unlk	%a6
	unlk	%sp
	clr.b	%d0
	clr.w	(%a0)+
	clr.l	-(%a1)
	clr.l	(0x10,%a2,%d0.w)
	clr.b	(0x1234).l
	ext.w	%d0
	ext.l	%d1
	extb.l	%d2

| ---- integer arithmetic
	add.b	%d0,%d1
	add.b	(%a0),%d1
	add.b	#5,%d1
	add.w	%a0,%d1
	add.w	(0x10,%pc),%d2
	add.l	(%a1)+,%d3
	add.l	#0x10000,%d4
	add.b	%d0,(%a0)
	add.w	%d1,-(%a1)
	add.l	%d2,(0x10,%a2,%d3.l*2)
	adda.w	%d0,%a1
	adda.w	#0x8000,%a1
	adda.l	%a2,%a3
	adda.l	(%a0)+,%sp
	adda.l	#0x10000,%a0
	addi.b	#0x7f,%d0
	addi.w	#0x1234,(%a0)
	addi.l	#0x12345678,(0x10,%a0)
	addi.l	#-1,(0x1234).w
	addq.b	#1,%d0
	addq.w	#8,%a0
	addq.l	#4,%sp
	addq.l	#3,(%a0)+
	addq.w	#7,(0x12345678).l
	addx.b	%d0,%d1
	addx.w	%d2,%d3
	addx.l	%d4,%d5
	addx.b	-(%a0),-(%a1)
	addx.l	-(%sp),-(%a6)
	sub.b	%d0,%d1
	sub.w	(%a0)+,%d2
	sub.l	%a0,%d3
	sub.l	%d3,(%a0)
	sub.w	#0x1234,%d0
	suba.w	%d0,%a0
	suba.l	#1,%sp
	subi.b	#1,(%a0)
	subi.w	#0x100,%d1
	subi.l	#0x10000,-(%sp)
	subq.b	#1,%d0
	subq.w	#2,%a1
	subq.l	#8,(%a0)
	subx.b	%d0,%d1
	subx.w	-(%a0),-(%a1)
	subx.l	%d6,%d7
	cmp.b	%d0,%d1
	cmp.w	%a0,%d1
	cmp.l	(%a0)+,%d1
	cmp.l	#0x12345678,%d1
	cmp.w	(.+0x10,%pc),%d0
	cmpa.w	%d0,%a1
	cmpa.l	(%a0),%a1
	cmpa.l	#0,%a0
	cmpi.b	#1,%d0
	cmpi.w	#0x1234,(%a0)
	cmpi.l	#-1,(0x10,%a0)
	cmpi.w	#1,(.+0x10,%pc)
	cmpi.b	#1,(.+0x10,%pc,%d0.w)
	cmpm.b	(%a0)+,(%a1)+
	cmpm.w	(%a2)+,(%a3)+
	cmpm.l	(%sp)+,(%a7)+
	cmp2.b	(%a0),%d0
	cmp2.w	(0x10,%a1),%a2
	cmp2.l	(.+0x10,%pc),%d3
	chk2.b	(%a0),%d0
	chk2.w	(0x1234).w,%a1
	chk2.l	(0x10,%a0,%d0.w),%d7
	chk.w	%d0,%d1
	chk.w	(%a0),%d1
	chk.w	#100,%d1
	chk.l	%d0,%d1
	chk.l	(0x10,%a0),%d2
	chk.l	#0x10000,%d3
	neg.b	%d0
	neg.w	(%a0)
	neg.l	(0x10,%a0)
	negx.b	%d0
	negx.w	-(%a0)
	negx.l	(0x1234).w
	muls.w	%d0,%d1
	muls.w	#-3,%d1
	mulu.w	(%a0),%d2
	mulu.w	(.+0x10,%pc),%d3
	muls.l	%d0,%d1
	mulu.l	(%a0),%d2
	muls.l	%d0,%d1:%d2
	mulu.l	#0x10000,%d3:%d4
	mulu.l	(0x10,%a0,%d0.w),%d7
	divs.w	%d0,%d1
	divu.w	#10,%d2
	divs.w	(%a0)+,%d3
	divs.l	%d0,%d1
	divu.l	(%a0),%d2
	divs.l	%d0,%d1:%d2
	divu.l	#10,%d3:%d4
	divsl.l	%d0,%d1:%d2
	divul.l	(%a0),%d3:%d4
	divul.l	#7,%d5:%d6
	tst.b	%d0
	tst.w	%a0
	tst.l	%a1
	tst.b	(%a0)
	tst.w	(.+0x10,%pc)
	tst.l	(.+0x10,%pc,%d0.w)
	tst.b	#1
	tst.w	#0x1234
	tst.l	#0x12345678
	tas	%d0
	tas	(%a0)
	tas	(0x10,%a0,%d0.l)

| ---- logic
	and.b	%d0,%d1
	and.w	(%a0),%d1
	and.l	#0xff00ff00,%d1
	and.b	%d1,(%a0)+
	and.l	%d1,(0x10,%a0)
	andi.b	#0x0f,%d0
	andi.w	#0xf0f0,(%a0)
	andi.l	#0x12345678,-(%a0)
	andi.b	#0xfe,%ccr
	andi.w	#0xf8ff,%sr
	or.b	%d0,%d1
	or.w	(%a0)+,%d1
	or.l	%d1,(%a0)
	ori.b	#1,%d0
	ori.w	#0x8000,(0x10,%a0)
	ori.l	#0x80000000,(0x1234).w
	ori.b	#0x10,%ccr
	ori.w	#0x0700,%sr
	eor.b	%d0,%d1
	eor.w	%d0,(%a0)
	eor.l	%d7,(0x12345678).l
	eori.b	#0xff,%d0
	eori.w	#1,(%a0)+
	eori.l	#0xaaaaaaaa,%d7
	eori.b	#4,%ccr
	eori.w	#0x2000,%sr
	not.b	%d0
	not.w	(%a0)
	not.l	(0x10,%a0,%d1.w)

| ---- shifts and rotates
	asl.b	#1,%d0
	asl.w	#8,%d1
	asl.l	%d2,%d3
	asr.b	%d4,%d5
	asr.w	#3,%d6
	asr.l	#8,%d7
	lsl.b	#2,%d0
	lsl.w	%d1,%d2
	lsl.l	#5,%d3
	lsr.b	#8,%d4
	lsr.w	%d5,%d6
	lsr.l	#1,%d7
	rol.b	#1,%d0
	rol.w	%d1,%d2
	rol.l	#7,%d3
	ror.b	%d4,%d5
	ror.w	#8,%d6
	ror.l	%d7,%d0
	roxl.b	#1,%d0
	roxl.w	%d1,%d2
	roxl.l	#8,%d3
	roxr.b	%d4,%d5
	roxr.w	#2,%d6
	roxr.l	%d7,%d0
	asl.w	(%a0)
	asr.w	(%a0)+
	lsl.w	-(%a0)
	lsr.w	(0x10,%a0)
	rol.w	(0x10,%a0,%d0.w)
	ror.w	(0x1234).w
	roxl.w	(0x12345678).l
	roxr.w	([4,%a0])

| ---- bit manipulation
	btst	%d0,%d1
	btst	%d0,(%a0)
	btst	%d1,(.+0x10,%pc)
	btst	%d2,#0x55
	bchg	%d0,%d1
	bchg	%d0,(%a0)+
	bclr	%d1,-(%a0)
	bset	%d2,(0x10,%a0)
	btst	#0,%d0
	btst	#31,%d1
	btst	#7,(%a0)
	btst	#3,(.+0x10,%pc,%d0.w)
	bchg	#1,%d0
	bchg	#7,(0x1234).w
	bclr	#2,%d0
	bclr	#6,(0x10,%a0,%d1.l*2)
	bset	#3,%d0
	bset	#5,(0x12345678).l
	.short	0x0800, 0x00ff			| btst with bit number 0xff
	bftst	%d0{#0:#32}
	bftst	(%a0){%d1:%d2}
	bftst	(.+0x10,%pc){#4:#8}
	bfextu	%d0{%d1:%d2},%d3
	bfextu	(%a0){#31:#1},%d4
	bfextu	(0x10,%a0,%d0.w){%d5:#16},%d6
	bfexts	%d1{#8:%d2},%d7
	bfexts	(0x1234).w{#0:#8},%d0
	bfexts	(.+0x20,%pc,%d1.l){%d0:%d1},%d2
	bfffo	%d2{#0:#0},%d3
	bfffo	(%a2){%d4:%d5},%d6
	bfchg	%d3{#1:#2}
	bfchg	(%a3){%d0:#32}
	bfclr	%d4{%d6:%d7}
	bfclr	([8,%a0]){#5:#5}
	bfset	%d5{#10:#20}
	bfset	(0x12345678).l{%d1:#3}
	bfins	%d0,%d6{#4:#12}
	bfins	%d7,(%a0){%d1:%d2}
	bfins	%d1,(0x10,%a6){#0:#32}

| ---- BCD
	abcd	%d0,%d1
	abcd	-(%a0),-(%a1)
	sbcd	%d2,%d3
	sbcd	-(%a2),-(%sp)
	nbcd	%d0
	nbcd	(%a0)
	nbcd	(0x10,%a0,%d0.w)
	pack	%d0,%d1,#0
	pack	-(%a0),-(%a1),#0x3030
	unpk	%d2,%d3,#0x3030
	unpk	-(%a2),-(%a3),#-1

| ---- program control
branches:
	bra.s	branches
	bra.w	start
	bra.l	.+0x12340
	bsr.s	.+0x20
	bsr.w	.-0x100
	bsr.l	.+0x100000
	bhi.s	.+4
	bls.s	.+6
	bcc.s	.-2
	bcs.w	.+0x100
	bne.w	.-0x1000
	beq.w	.+4
	bvc.l	.+0x10
	bvs.l	.-0x10
	bpl.s	.+0x80
	bmi.s	.-0x7e
	bge.w	.+0x7ffe
	blt.w	.-0x7ffe
	bgt.l	.+0x01000000
	ble.l	.-0x01000000
	dbt	%d0,.
	dbf	%d1,.-0x10
	dbhi	%d2,.+0x100
	dbls	%d3,.
	dbcc	%d4,.
	dbcs	%d5,.
	dbne	%d6,.
	dbeq	%d7,.
	dbvc	%d0,.
	dbvs	%d1,.
	dbpl	%d2,.
	dbmi	%d3,.
	dbge	%d4,.
	dblt	%d5,.
	dbgt	%d6,.
	dble	%d7,.+0x7ffe
	st	%d0
	sf	(%a0)
	shi	(%a0)+
	sls	-(%a0)
	scc	(0x10,%a0)
	scs	(0x10,%a0,%d0.w)
	sne	(0x1234).w
	seq	(0x12345678).l
	svc	%d1
	svs	%d2
	spl	%d3
	smi	%d4
	sge	%d5
	slt	%d6
	sgt	%d7
	sle	([4,%a0],%d0.l)
	jmp	(%a0)
	jmp	(0x10,%a0)
	jmp	(%a0,%d0.l*4)
	jmp	(0x1234).w
	jmp	(0x123456).l
	jmp	(.+0x10,%pc)
	jmp	(.+0x10,%pc,%d0.w*2)
	jmp	([.+0x20,%pc,%d0.w*4])
	jsr	(%a6)
	jsr	(-0x1e,%a6)
	jsr	(0x10,%a0,%d1.w)
	jsr	(0xfc0000).l
	jsr	(.+0x100,%pc)
	rts
	rtr
	rte
	rtd	#8
	rtd	#-4
	trap	#0
	trap	#15
	trapv
	trapt
	trapf
	traphi
	trapls
	trapcc
	trapcs
	trapne
	trapeq
	trapvc
	trapvs
	trappl
	trapmi
	trapge
	traplt
	trapgt
	traple
	trapeq.w	#5
	trapne.w	#-1
	trapcc.l	#0x12345678
	trapcs.l	#-1
	nop
	illegal
	stop	#0x2700
	stop	#0xffff
	reset
	bkpt	#0
	bkpt	#7
	callm	#0,(%a0)
	callm	#5,(0x10,%a1)
	callm	#255,(.+0x10,%pc)
	rtm	%d0
	rtm	%a7
	cas.b	%d0,%d1,(%a0)
	cas.w	%d2,%d3,(0x10,%a1)
	cas.l	%d4,%d5,(0x1234).w
	cas.l	%d6,%d7,-(%a2)
	cas2.w	%d0:%d1,%d2:%d3,(%a0):(%a1)
	cas2.l	%d4:%d5,%d6:%d7,(%d0):(%sp)

| ---- words that are not 68020 integer instructions
	.short	0xa000
	.short	0xa9ff
	.short	0x4afc				| illegal itself is defined
	.short	0x7100				| moveq with bit 8 set
	.short	0x0c3c, 0x0012			| cmpi to immediate
	.short	0x4e7c
	.short	0x4e7d
	.short	0x4ec0				| jmp %d0
	.short	0x41c0				| lea %d0
	.short	0x00fc, 0x0000			| cmp2 with immediate
	.short	0x06c0 + 0x3c			| callm #
	.short	0xe8c0, 0x8000			| bftst with reserved bit 15
	.short	0xeac0, 0x1000			| bfchg with a register field
	.short	0x4c3c, 0x0800, 0x0000, 0x0001	| mulsl #1 (long immediate)
	.short	0x4c00, 0x0808			| mul.l with reserved bits
	.short	0x0ed0, 0x1001			| cas.l with reserved bits
	.short	0x5108				| subq.b #8,%a0 (objdump accepts it)
	.short	0x5008				| addq.b #8,%a0
	.short	0x4afd, 0x0000, 0x0001		| objdump's swbegl
	nop
