; dup of a long splits it.
.class public v/DupLong
.super java/lang/Object
.method public static m()V
  .limit stack 4
  .limit locals 0
  lconst_1
  dup
  return
.end method
