; ret through a register that holds an int.
.class public v/RetNoAddress
.super java/lang/Object
.method public static m()V
  .limit stack 1
  .limit locals 1
  iconst_0
  istore_0
  ret 0
.end method
