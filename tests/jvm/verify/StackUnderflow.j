; iadd with one int on the stack.
.class public v/StackUnderflow
.super java/lang/Object
.method public static m()I
  .limit stack 2
  .limit locals 0
  iconst_1
  iadd
  ireturn
.end method
