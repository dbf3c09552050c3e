| timer.device's time arithmetic, and the fatal calls and commands, called by 68000 code from the test's table (hle_res_calls.i).
        .include "hle_res_calls.i"
