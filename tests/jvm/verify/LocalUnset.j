; A register no path has written.
.class public v/LocalUnset
.super java/lang/Object
.method public static m(I)I
  .limit stack 1
  .limit locals 2
  iload_1
  ireturn
.end method
