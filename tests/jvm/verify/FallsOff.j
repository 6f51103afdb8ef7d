; The last instruction is iadd.
.class public v/FallsOff
.super java/lang/Object
.method public static m()I
  .limit stack 2
  .limit locals 0
  iconst_1
  iconst_2
  iadd
.end method
