; A subroutine that calls itself.
.class public v/RecursiveJsr
.super java/lang/Object
.method public static m()V
  .limit stack 1
  .limit locals 1
  jsr Sub
  return
Sub:
  astore_0
  jsr Sub
  ret 0
.end method
