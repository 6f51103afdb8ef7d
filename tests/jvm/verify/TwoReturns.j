; A subroutine left by two different ret instructions.
.class public v/TwoReturns
.super java/lang/Object
.method public static m(I)I
  .limit stack 1
  .limit locals 2
  jsr Sub
  iload_0
  ireturn
Sub:
  astore_1
  iload_0
  ifeq Other
  ret 1
Other:
  ret 1
.end method
