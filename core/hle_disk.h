// trackdisk.device (library id 2): the floppies as ADF images, and the
// insertion and ejection of disks.
#pragma once

#include "hle.h"

// trackdisk commands (io_Command & 0x7FFF); bit 15 marks the extended ETD_
// form, which carries the disk-change count it expects in iotd_Count.
inline constexpr uint16_t TD_CMD_READ = 2;
inline constexpr uint16_t TD_CMD_WRITE = 3;
inline constexpr uint16_t TD_CMD_UPDATE = 4;
inline constexpr uint16_t TD_CMD_CLEAR = 5;
inline constexpr uint16_t TD_MOTOR = 9;
inline constexpr uint16_t TD_SEEK = 10;
inline constexpr uint16_t TD_FORMAT = 11;
inline constexpr uint16_t TD_CHANGENUM = 13;
inline constexpr uint16_t TD_CHANGESTATE = 14;
inline constexpr uint16_t TD_PROTSTATUS = 15;
inline constexpr uint16_t TD_GETDRIVETYPE = 18;
inline constexpr uint16_t TD_GETNUMTRACKS = 19;
inline constexpr uint16_t TD_ADDCHANGEINT = 20;
inline constexpr uint16_t TD_REMCHANGEINT = 21;
inline constexpr uint16_t TDF_EXTCOM = 0x8000;

// io_Error values.
inline constexpr uint8_t TDERR_NOT_SPECIFIED = 20;
inline constexpr uint8_t TDERR_WRITE_PROT = 28;
inline constexpr uint8_t TDERR_DISK_CHANGED = 29;

// The device's vectors (handler convention of HleCall): BeginIO and AbortIO.
int hle_td_call(Machine *m, uint32_t offset);
// The command interpreter for an IOExtTD (HleDeviceIo): 1 = done, negative =
// the request stopped the machine.
int hle_td_io(Machine *m, uint32_t ioreq);

// Puts role `role` (>= 0) into drive 0-3, or empties it (role -1). On a
// booted machine the change is counted for trackdisk and the system hears of
// it; before boot the disk is simply there.
void amiga_insert(Machine *m, int drive, int role);
