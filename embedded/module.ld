/* The order of the sections in the relocatable module. The loader gives them their addresses. */
SECTIONS {
  lm_configuration 0 : { KEEP(*(lm_configuration)) }
  algo_signature 0 : { KEEP(*(algo_signature)) }

  .text 0 : { *(.text .text.*) }
  .rodata 0 : { *(.rodata .rodata.*) }
  .eh_frame 0 : { *(.eh_frame) }
  .gcc_except_table 0 : { *(.gcc_except_table .gcc_except_table.*) }
  .data 0 : { *(.data .data.*) }
  .bss 0 : { *(.bss .bss.* COMMON) }

  /* A module is killed and never exits, so no global object is destroyed. */
  /DISCARD/ : { *(.fini_array* .dtors* .comment) }
}
