| The potgo and CIA resource vectors called by 68000 code from the test's table, with what each leaves in the registers (hle_res_calls.i).
        .include "hle_res_calls.i"
