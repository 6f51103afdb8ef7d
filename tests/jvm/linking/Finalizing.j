.class public k/Finalizing
.super k/Layout
.method protected finalize()V
  .limit stack 0
  .limit locals 1
  nop
  return
.end method
