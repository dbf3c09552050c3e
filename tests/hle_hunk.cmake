# The hunk loader's tests also load the kit's hunk executable.
if(TARGET hle_hunk_test)
  embercove_guest_embed(TARGET hle_hunk_test NAMES kit_hunks)
endif()
