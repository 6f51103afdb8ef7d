; A float where iadd needs an int.
.class public v/StackWrongType
.super java/lang/Object
.method public static m()I
  .limit stack 2
  .limit locals 0
  fconst_1
  iconst_1
  iadd
  ireturn
.end method
