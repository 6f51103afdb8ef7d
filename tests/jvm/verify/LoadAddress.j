; A return address loaded back onto the stack.
.class public v/LoadAddress
.super java/lang/Object
.method public static m()V
  .limit stack 1
  .limit locals 1
  jsr Sub
  return
Sub:
  astore_0
  aload_0
  pop
  ret 0
.end method
