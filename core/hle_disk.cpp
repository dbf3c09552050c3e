// trackdisk.device. The base and its four units are part of the boot image;
// the device's vectors are not implemented yet and every call reports
// itself as not implemented.
#include "hle_disk.h"

int hle_td_call(Machine *, uint32_t)
{
    return -1;
}
