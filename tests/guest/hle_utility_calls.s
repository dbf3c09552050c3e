| utility.library's multiply, divide, compare, case and tag-list vectors called by 68000 code from the test's table, with what each leaves in the registers (hle_res_calls.i).
        .include "hle_res_calls.i"
