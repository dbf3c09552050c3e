# Guest-code kit: assembles 68k sources at build time. Filled in below.
