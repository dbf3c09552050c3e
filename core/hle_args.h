// dos.library's argument parser: ReadArgs and FreeArgs. A template such as
// "FROM/A,TO/K,QUIET/S" names the arguments a command takes; ReadArgs splits
// the command's argument line into words, gives each template item its
// words, and returns the values in one block of emulated memory that
// FreeArgs hands back. The template and the line are outside input: only
// fixed host arrays hold them, and they are read from guest memory up to the
// limits below and no further.
#pragma once

#include "hle.h"

// RDArgs (32 bytes): a CSource (the line to parse instead of the command's
// own), the block of values (RDA_DAList), and fields this system leaves alone.
inline constexpr uint32_t RDA_SOURCE = 0;
inline constexpr uint32_t CS_BUFFER = 0;
inline constexpr uint32_t CS_LENGTH = 4;
inline constexpr uint32_t CS_CURCHR = 8;
inline constexpr uint32_t RDA_DALIST = 12;
inline constexpr uint32_t RDA_BUFFER = 16;
inline constexpr uint32_t RDA_BUFSIZ = 20;
inline constexpr uint32_t RDA_EXTHELP = 24;
inline constexpr uint32_t RDA_FLAGS = 28;
inline constexpr uint32_t RDARGS_SIZE = 32;

// The block of values: its size in its first longword; without an RDArgs of
// the caller's, the block carries its own right after that, and the values
// follow.
inline constexpr uint32_t ARGS_BLOCK_RDARGS = 4;
inline constexpr uint32_t ARGS_BLOCK_VALUES = ARGS_BLOCK_RDARGS + RDARGS_SIZE;  // 36
inline constexpr uint32_t ARGS_BLOCK_VALUES_D3 = 4;  // with the caller's RDArgs

// Limits of one call. A template is read up to ARGS_TEMPLATE_MAX characters;
// an item's name (with its "=" aliases) has at most ARGS_NAME_MAX; a line of
// ARGS_LINE_MAX characters or more, or of more than ARGS_WORDS_MAX words, is
// too long (ERROR_LINE_TOO_LONG).
inline constexpr uint32_t ARGS_TEMPLATE_MAX = 255;
inline constexpr int ARGS_ITEMS_MAX = 32;
inline constexpr uint32_t ARGS_NAME_MAX = 63;
inline constexpr uint32_t ARGS_LINE_MAX = 511;
inline constexpr int ARGS_WORDS_MAX = 64;

// ReadArgs: D1 = the template, D2 = the array of longwords (one per item),
// D3 = an RDArgs or 0. The line is the RDArgs's CS_Buffer + CS_CurChr when
// CS_Buffer is set, else `argline`, the running command's argument string
// (0 = none). D0 = the RDArgs, or 0 with the error code in the running
// Process's pr_Result2. A line that is only "?" asks for help on a console
// this system does not have: fatal. Returns 0 (return to the caller).
int hle_dos_readargs(Machine *m, uint32_t argline);
// FreeArgs: D1 = the RDArgs (or 0); its block of values goes back to the
// free memory and RDA_DAList is cleared. Returns 0.
int hle_dos_freeargs(Machine *m);
