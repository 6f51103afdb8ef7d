; A load beyond the method's locals.
.class public v/BadLocalIndex
.super java/lang/Object
.method public static m()I
  .limit stack 1
  .limit locals 2
  iload 5
  ireturn
.end method
