// Custom-chip register offsets (from 0xDFF000) and the bits of the system
// registers, under their hardware names. Every register access in the core
// uses these names instead of bare numbers.
#pragma once

#include <cstdint>

inline constexpr uint32_t CUSTOM_BASE = 0xDFF000;  // 256 word registers up to 0xDFF1FE
inline constexpr uint32_t CUSTOM_REG_MASK = 0x1FE;

// Read-only registers.
inline constexpr uint32_t BLTDDAT = 0x000;
inline constexpr uint32_t DMACONR = 0x002;
inline constexpr uint32_t VPOSR = 0x004;
inline constexpr uint32_t VHPOSR = 0x006;
inline constexpr uint32_t DSKDATR = 0x008;
inline constexpr uint32_t JOY0DAT = 0x00A;
inline constexpr uint32_t JOY1DAT = 0x00C;
inline constexpr uint32_t CLXDAT = 0x00E;
inline constexpr uint32_t ADKCONR = 0x010;
inline constexpr uint32_t POT0DAT = 0x012;
inline constexpr uint32_t POT1DAT = 0x014;
inline constexpr uint32_t POTGOR = 0x016;
inline constexpr uint32_t SERDATR = 0x018;
inline constexpr uint32_t DSKBYTR = 0x01A;
inline constexpr uint32_t INTENAR = 0x01C;
inline constexpr uint32_t INTREQR = 0x01E;

// Disk, refresh, beam, serial and pot registers.
inline constexpr uint32_t DSKPTH = 0x020;
inline constexpr uint32_t DSKPTL = 0x022;
inline constexpr uint32_t DSKLEN = 0x024;
inline constexpr uint32_t DSKDAT = 0x026;
inline constexpr uint32_t REFPTR = 0x028;
inline constexpr uint32_t VPOSW = 0x02A;
inline constexpr uint32_t VHPOSW = 0x02C;
inline constexpr uint32_t COPCON = 0x02E;
inline constexpr uint32_t SERDAT = 0x030;
inline constexpr uint32_t SERPER = 0x032;
inline constexpr uint32_t POTGO = 0x034;
inline constexpr uint32_t JOYTEST = 0x036;
inline constexpr uint32_t STREQU = 0x038;
inline constexpr uint32_t STRVBL = 0x03A;
inline constexpr uint32_t STRHOR = 0x03C;
inline constexpr uint32_t STRLONG = 0x03E;

// Blitter.
inline constexpr uint32_t BLTCON0 = 0x040;
inline constexpr uint32_t BLTCON1 = 0x042;
inline constexpr uint32_t BLTAFWM = 0x044;
inline constexpr uint32_t BLTALWM = 0x046;
inline constexpr uint32_t BLTCPTH = 0x048;
inline constexpr uint32_t BLTCPTL = 0x04A;
inline constexpr uint32_t BLTBPTH = 0x04C;
inline constexpr uint32_t BLTBPTL = 0x04E;
inline constexpr uint32_t BLTAPTH = 0x050;
inline constexpr uint32_t BLTAPTL = 0x052;
inline constexpr uint32_t BLTDPTH = 0x054;
inline constexpr uint32_t BLTDPTL = 0x056;
inline constexpr uint32_t BLTSIZE = 0x058;
inline constexpr uint32_t BLTCON0L = 0x05A;
inline constexpr uint32_t BLTSIZV = 0x05C;
inline constexpr uint32_t BLTSIZH = 0x05E;
inline constexpr uint32_t BLTCMOD = 0x060;
inline constexpr uint32_t BLTBMOD = 0x062;
inline constexpr uint32_t BLTAMOD = 0x064;
inline constexpr uint32_t BLTDMOD = 0x066;
inline constexpr uint32_t BLTCDAT = 0x070;
inline constexpr uint32_t BLTBDAT = 0x072;
inline constexpr uint32_t BLTADAT = 0x074;

inline constexpr uint32_t SPRHDAT = 0x078;
inline constexpr uint32_t BPLHDAT = 0x07A;
inline constexpr uint32_t DENISEID = 0x07C;  // LISAID on AGA
inline constexpr uint32_t DSKSYNC = 0x07E;

// Copper.
inline constexpr uint32_t COP1LCH = 0x080;
inline constexpr uint32_t COP1LCL = 0x082;
inline constexpr uint32_t COP2LCH = 0x084;
inline constexpr uint32_t COP2LCL = 0x086;
inline constexpr uint32_t COPJMP1 = 0x088;
inline constexpr uint32_t COPJMP2 = 0x08A;
inline constexpr uint32_t COPINS = 0x08C;

// Display window and fetch.
inline constexpr uint32_t DIWSTRT = 0x08E;
inline constexpr uint32_t DIWSTOP = 0x090;
inline constexpr uint32_t DDFSTRT = 0x092;
inline constexpr uint32_t DDFSTOP = 0x094;

// System control.
inline constexpr uint32_t DMACON = 0x096;
inline constexpr uint32_t CLXCON = 0x098;
inline constexpr uint32_t INTENA = 0x09A;
inline constexpr uint32_t INTREQ = 0x09C;
inline constexpr uint32_t ADKCON = 0x09E;

// Audio: four channels of 16 bytes from AUD0LCH; the sub-registers repeat.
inline constexpr uint32_t AUD0LCH = 0x0A0;
inline constexpr uint32_t AUD_STRIDE = 0x010;
inline constexpr uint32_t AUD_LCH = 0x0;
inline constexpr uint32_t AUD_LCL = 0x2;
inline constexpr uint32_t AUD_LEN = 0x4;
inline constexpr uint32_t AUD_PER = 0x6;
inline constexpr uint32_t AUD_VOL = 0x8;
inline constexpr uint32_t AUD_DAT = 0xA;
inline constexpr uint32_t AUD3DAT = AUD0LCH + 3 * AUD_STRIDE + AUD_DAT;  // 0x0DA, the last one

// Bitplane pointers: BPLxPTH at BPL1PTH + 4(x-1), BPLxPTL two bytes on.
inline constexpr uint32_t BPL1PTH = 0x0E0;
inline constexpr uint32_t BPL1PTL = 0x0E2;
inline constexpr uint32_t BPL2PTH = 0x0E4;
inline constexpr uint32_t BPL2PTL = 0x0E6;
inline constexpr uint32_t BPL8PTL = 0x0FE;

inline constexpr uint32_t BPLCON0 = 0x100;
inline constexpr uint32_t BPLCON1 = 0x102;
inline constexpr uint32_t BPLCON2 = 0x104;
inline constexpr uint32_t BPLCON3 = 0x106;
inline constexpr uint32_t BPL1MOD = 0x108;
inline constexpr uint32_t BPL2MOD = 0x10A;
inline constexpr uint32_t BPLCON4 = 0x10C;
inline constexpr uint32_t CLXCON2 = 0x10E;
inline constexpr uint32_t BPL1DAT = 0x110;  // BPL1DAT-BPL8DAT, one word apart
inline constexpr uint32_t BPL8DAT = 0x11E;

// Sprites: SPRxPTH at SPR0PTH + 4x; SPRxPOS, CTL, DATA, DATB at SPR0POS + 8x.
inline constexpr uint32_t SPR0PTH = 0x120;
inline constexpr uint32_t SPR0PTL = 0x122;
inline constexpr uint32_t SPR1PTH = 0x124;
inline constexpr uint32_t SPR1PTL = 0x126;
inline constexpr uint32_t SPR7PTL = 0x13E;
inline constexpr uint32_t SPR0POS = 0x140;
inline constexpr uint32_t SPR0CTL = 0x142;
inline constexpr uint32_t SPR0DATA = 0x144;
inline constexpr uint32_t SPR0DATB = 0x146;
inline constexpr uint32_t SPR_STRIDE = 0x008;
inline constexpr uint32_t SPR7DATB = 0x17E;

// Colour registers COLOR00-COLOR31, one word apart.
inline constexpr uint32_t COLOR00 = 0x180;
inline constexpr uint32_t COLOR01 = 0x182;
inline constexpr uint32_t COLOR02 = 0x184;
inline constexpr uint32_t COLOR03 = 0x186;
inline constexpr uint32_t COLOR17 = 0x1A2;
inline constexpr uint32_t COLOR19 = 0x1A6;
inline constexpr uint32_t COLOR31 = 0x1BE;

// ECS/AGA beam counter and sync registers (not modelled; writes ignored).
inline constexpr uint32_t HTOTAL = 0x1C0;
inline constexpr uint32_t HSSTOP = 0x1C2;
inline constexpr uint32_t HBSTRT = 0x1C4;
inline constexpr uint32_t HBSTOP = 0x1C6;
inline constexpr uint32_t VTOTAL = 0x1C8;
inline constexpr uint32_t VSSTOP = 0x1CA;
inline constexpr uint32_t VBSTRT = 0x1CC;
inline constexpr uint32_t VBSTOP = 0x1CE;
inline constexpr uint32_t SPRHSTRT = 0x1D0;
inline constexpr uint32_t SPRHSTOP = 0x1D2;
inline constexpr uint32_t BPLHSTRT = 0x1D4;
inline constexpr uint32_t BPLHSTOP = 0x1D6;
inline constexpr uint32_t HHPOSW = 0x1D8;
inline constexpr uint32_t HHPOSR = 0x1DA;
inline constexpr uint32_t BEAMCON0 = 0x1DC;
inline constexpr uint32_t HSSTRT = 0x1DE;
inline constexpr uint32_t VSSTRT = 0x1E0;
inline constexpr uint32_t HCENTER = 0x1E2;
inline constexpr uint32_t DIWHIGH = 0x1E4;
inline constexpr uint32_t BPLHMOD = 0x1E6;
inline constexpr uint32_t SPRHPTH = 0x1E8;
inline constexpr uint32_t SPRHPTL = 0x1EA;
inline constexpr uint32_t BPLHPTH = 0x1EC;
inline constexpr uint32_t BPLHPTL = 0x1EE;
inline constexpr uint32_t FMODE = 0x1FC;
inline constexpr uint32_t NO_OP = 0x1FE;

// Register address of an audio sub-register, bitplane or sprite register.
constexpr uint32_t aud_reg(int channel, uint32_t sub) { return AUD0LCH + AUD_STRIDE * (uint32_t)channel + sub; }
constexpr uint32_t bplpth(int plane) { return BPL1PTH + 4 * (uint32_t)plane; }   // plane 0-7
constexpr uint32_t sprpth(int sprite) { return SPR0PTH + 4 * (uint32_t)sprite; }
constexpr uint32_t sprpos(int sprite) { return SPR0POS + SPR_STRIDE * (uint32_t)sprite; }

// A write to one half of a chip-DMA pointer pair (xxxPTH/xxxPTL, AUDxLCH/LCL):
// `reg` has bit 1 set for the low half. The high half keeps 5 bits (2 MB of
// chip RAM) and the low half is even; the other half stays as it was.
inline void custom_set_pointer_half(uint32_t *pointer, uint32_t reg, uint16_t value)
{
    if (reg & 2) *pointer = (*pointer & 0x1F0000) | (value & 0xFFFE);
    else *pointer = (*pointer & 0xFFFF) | (uint32_t)(value & 0x1F) << 16;
}

// SET/CLR: a write with bit 15 set sets the written bits, otherwise clears them
// (DMACON, INTENA, INTREQ, ADKCON).
inline constexpr uint16_t SETCLR = 1 << 15;
inline constexpr uint16_t SETCLR_BITS = 0x7FFF;  // the bits such a write sets or clears

// VPOSR: the long-frame bit, the chip's id (Alice, PAL) and line bit 8.
inline constexpr uint16_t VPOSR_LOF = 1 << 15;
inline constexpr uint16_t VPOSR_ALICE_PAL = 0x23 << 8;
inline constexpr uint16_t VPOSR_V8 = 1 << 0;

inline constexpr uint16_t CLXDAT_BIT15 = 1 << 15;    // unused; reads as 1
inline constexpr uint16_t COPCON_CDANG = 1 << 1;     // the copper may write 0x040-0x07E
inline constexpr uint16_t SERDATR_TBE = 1 << 13;     // transmit buffer empty
inline constexpr uint16_t SERDATR_TSRE = 1 << 12;    // transmit shift register empty
inline constexpr uint16_t DENISEID_LISA = 0x00F8;

// POTGO / POTGOR: the data lines of the right and left ports' pot pins (Y, X);
// a second button pulls its line low.
inline constexpr uint16_t POTGOF_DATRY = 1 << 14;
inline constexpr uint16_t POTGOF_DATRX = 1 << 12;
inline constexpr uint16_t POTGOF_DATLY = 1 << 10;
inline constexpr uint16_t POTGOF_DATLX = 1 << 8;

// DMACON / DMACONR.
inline constexpr uint16_t DMAF_AUD0EN = 1 << 0;
inline constexpr uint16_t DMAF_AUD1EN = 1 << 1;
inline constexpr uint16_t DMAF_AUD2EN = 1 << 2;
inline constexpr uint16_t DMAF_AUD3EN = 1 << 3;
inline constexpr uint16_t DMAF_DSKEN = 1 << 4;
inline constexpr uint16_t DMAF_SPREN = 1 << 5;
inline constexpr uint16_t DMAF_BLTEN = 1 << 6;
inline constexpr uint16_t DMAF_COPEN = 1 << 7;
inline constexpr uint16_t DMAF_BPLEN = 1 << 8;
inline constexpr uint16_t DMAF_DMAEN = 1 << 9;
inline constexpr uint16_t DMAF_BLTPRI = 1 << 10;
inline constexpr uint16_t DMAF_BZERO = 1 << 13;  // read only
inline constexpr uint16_t DMAF_BBUSY = 1 << 14;  // read only
inline constexpr uint16_t DMAF_STORED = 0x07FF;  // the bits DMACON keeps

// INTENA / INTREQ.
inline constexpr uint16_t INTF_TBE = 1 << 0;
inline constexpr uint16_t INTF_DSKBLK = 1 << 1;
inline constexpr uint16_t INTF_SOFT = 1 << 2;
inline constexpr uint16_t INTF_PORTS = 1 << 3;
inline constexpr uint16_t INTF_COPER = 1 << 4;
inline constexpr uint16_t INTF_VERTB = 1 << 5;
inline constexpr uint16_t INTF_BLIT = 1 << 6;
inline constexpr uint16_t INTF_AUD0 = 1 << 7;
inline constexpr uint16_t INTF_AUD1 = 1 << 8;
inline constexpr uint16_t INTF_AUD2 = 1 << 9;
inline constexpr uint16_t INTF_AUD3 = 1 << 10;
inline constexpr uint16_t INTF_RBF = 1 << 11;
inline constexpr uint16_t INTF_DSKSYNC = 1 << 12;
inline constexpr uint16_t INTF_EXTER = 1 << 13;
inline constexpr uint16_t INTF_INTEN = 1 << 14;  // INTENA only: master enable
inline constexpr uint16_t INTF_REQUESTS = 0x3FFF;  // the fourteen request bits

// ADKCON / ADKCONR (the audio modulation bits 0-7 are stored only).
inline constexpr uint16_t ADKF_FAST = 1 << 8;
inline constexpr uint16_t ADKF_MSBSYNC = 1 << 9;
inline constexpr uint16_t ADKF_WORDSYNC = 1 << 10;
inline constexpr uint16_t ADKF_UARTBRK = 1 << 11;
inline constexpr uint16_t ADKF_MFMPREC = 1 << 12;
