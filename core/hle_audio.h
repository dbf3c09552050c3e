// audio.device (library id 7): channel allocation by key and sample playback
// on Paula's four channels.
#pragma once

#include "hle.h"

// IOAudio (68 bytes): an IORequest, then the audio fields. io_Unit is a mask
// of channels, bit n = channel n.
inline constexpr uint32_t IOA_ALLOCKEY = 32;  // u16
inline constexpr uint32_t IOA_DATA = 34;      // the sample, or the allocation map
inline constexpr uint32_t IOA_LENGTH = 38;    // bytes of either
inline constexpr uint32_t IOA_PERIOD = 42;    // u16
inline constexpr uint32_t IOA_VOLUME = 44;    // u16
inline constexpr uint32_t IOA_CYCLES = 46;    // u16, 0 = for ever
inline constexpr uint32_t IOA_WRITEMSG = 48;  // a Message replied when the write starts
inline constexpr uint32_t IOA_SIZE = 68;

// io_Flags.
inline constexpr uint8_t ADIOF_PERVOL = 0x10;        // the write sets period and volume
inline constexpr uint8_t ADIOF_SYNCCYCLE = 0x20;     // act at the end of the current cycle
inline constexpr uint8_t ADIOF_NOWAIT = 0x40;        // an allocation fails instead of waiting
inline constexpr uint8_t ADIOF_WRITEMESSAGE = 0x80;  // reply ioa_WriteMsg when the write starts

// io_Error (besides exec's IOERR_ABORTED for a write that was ended early).
inline constexpr int8_t ADIOERR_NOALLOCATION = -10;  // the key does not own the channel
inline constexpr int8_t ADIOERR_ALLOCFAILED = -11;

// io_Command.
inline constexpr uint16_t AUD_CMD_RESET = 1;
inline constexpr uint16_t AUD_CMD_WRITE = 3;
inline constexpr uint16_t AUD_CMD_FLUSH = 8;
inline constexpr uint16_t ADCMD_FREE = 9;
inline constexpr uint16_t ADCMD_FINISH = 11;
inline constexpr uint16_t ADCMD_PERVOL = 12;
inline constexpr uint16_t ADCMD_ALLOCATE = 32;

// The device's vectors (handler convention of HleCall): BeginIO and AbortIO.
int hle_audio_call(Machine *m, uint32_t offset);
// The device base and its jump table, added to DeviceList.
void hle_audio_build(Machine *m);
// OpenDevice("audio.device"): the request is an allocation; the result is
// its io_Error.
int hle_audio_open(Machine *m, uint32_t ioreq);
// The command interpreter (HleDeviceIo): 1 = done, 0 = a CMD_WRITE queued
// (the device replies it when it has played), negative = the request stopped
// the machine.
int hle_audio_io(Machine *m, uint32_t ioreq);
// AbortIO: a queued write ends with IOERR_ABORTED; anything else is left alone.
void hle_audio_abort(Machine *m, uint32_t ioreq);
// HLE_ENTRY_AUDIO_INT: the block interrupt of a channel (0-3).
void hle_audio_interrupt(Machine *m, int channel);
