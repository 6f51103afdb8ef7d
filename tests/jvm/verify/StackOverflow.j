; Two ints with room for one.
.class public v/StackOverflow
.super java/lang/Object
.method public static m()I
  .limit stack 1
  .limit locals 0
  iconst_1
  iconst_2
  iadd
  ireturn
.end method
